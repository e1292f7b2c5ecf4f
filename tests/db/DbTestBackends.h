#pragma once
// The back ends the shared database cases run on, and how to reach them.
#include <ostream>
#include <string>
#include <vector>

#include "platform/db/DbConnectionInfo.h"

namespace scr::test {

// Whose DDL and literals a case writes.
enum class SqlDialect { kSqlite, kPostgres, kMariaDb };

// The database server a case needs; kNone for a file database.
enum class TestServer { kNone, kPostgres, kMariaDb };

struct DbBackendCase {
  std::string name;    // test name suffix
  DbBackend backend;   // the layer's back end
  SqlDialect dialect;  // DDL and literals of this engine
  TestServer server;   // the server that must be reachable
};

const std::vector<DbBackendCase>& AllDbBackends();

// Test names show the back end's name rather than the bytes of the case.
inline void PrintTo(const DbBackendCase& c, std::ostream* os) {
  *os << c.name;
}

// A connection description for the case; sqliteFile is the database file of the
// SQLite cases (created by the connection).
DbConnectionInfo MakeConnectionInfo(const DbBackendCase& c, const std::string& sqliteFile);

// SCR_PG_REQUIRED=1 (PostgreSQL) or SCR_MARIADB_REQUIRED=1 (MariaDB, which
// scripts/mariadb-setup starts): an unreachable server fails the test instead of
// skipping it.
bool ServerRequired(TestServer server);
bool PostgresRequired();

}  // namespace scr::test
