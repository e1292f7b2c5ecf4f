#pragma once
// The back ends the shared database cases run on, and how to reach them.
#include <ostream>
#include <string>
#include <vector>

#include "platform/db/DbConnectionInfo.h"

namespace scr::test {

struct DbBackendCase {
  std::string name;    // test name suffix
  DbBackend backend;   // the layer's back end
  bool sqliteDialect;  // DDL and literals of SQLite (else PostgreSQL)
  bool needsPostgres;  // the local PostgreSQL server must be reachable
};

const std::vector<DbBackendCase>& AllDbBackends();

// Test names show the back end's name rather than the bytes of the case.
inline void PrintTo(const DbBackendCase& c, std::ostream* os) {
  *os << c.name;
}

// A connection description for the case; sqliteFile is the database file of the
// SQLite cases (created by the connection).
DbConnectionInfo MakeConnectionInfo(const DbBackendCase& c, const std::string& sqliteFile);

// SCR_PG_REQUIRED=1: an unreachable PostgreSQL fails the test instead of skipping it.
bool PostgresRequired();

}  // namespace scr::test
