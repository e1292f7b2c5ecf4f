/*
 * Gives the PostgreSQL side of TestDatabase: the connection settings for a named database, the
 * statements that create and drop it, and one setting on each new connection. TestDatabase calls
 * these through Engine:: names, so PgSettings's own Prepare hides the empty one from
 * ServerSettings.
 */
#pragma once
// A PostgreSQL database of one test's own (SCR_PG_HOST, SCR_PG_PORT, SCR_PG_USER,
// SCR_PG_PASSWORD, SCR_PG_DB, SCR_PG_REQUIRED; see TestDatabase.h).
#include "tests/support/TestDatabase.h"

namespace scr::test {

struct PgSettings : ServerSettings<PgSettings> {
  static constexpr const char* kEnvPrefix = "SCR_PG_";
  static constexpr const char* kDefaultPort = "5432";
  static constexpr const char* kName = "PostgreSQL";

  static DbConnectionInfo Connection(const std::string& database) {
    DbConnectionInfo info;
    info.backend = DbBackend::kPostgres;
    info.host = Host();
    // A port that is not a number turns into 0 here, through atoi.
    info.port = std::atoi(Port().c_str());
    info.database = database;
    info.user = User();
    info.password = Password();
    info.connectTimeoutSeconds = 5;
    return info;
  }
  static std::string CreateStatement(const std::string& name) { return "create database " + name; }
  static std::string DropStatement(const std::string& name) {
    // With (force), the drop still succeeds while other sessions are connected to the database.
    return "drop database if exists " + name + " with (force)";
  }
  static void Prepare(DbConnection& connection) {
    // This hides notices such as the one that "drop database if exists" gives for a database that
    // is not there.
    connection.Execute("set client_min_messages = warning");
  }
};

using TestPgDatabase = TestDatabase<PgSettings>;

}  // namespace scr::test
