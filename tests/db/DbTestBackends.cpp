/*
 * Describes the five back-end cases the shared database tests run over and turns each into
 * connection settings, with hosts, credentials and data source names read from environment
 * variables or from built-in defaults. AllDbBackends supplies the cases, MakeConnectionInfo builds
 * a DbConnectionInfo for one of them, and ServerRequired reads the environment to decide whether
 * an unreachable server fails a test instead of skipping it.
 */
#include "tests/db/DbTestBackends.h"

#include <cstdlib>

namespace scr::test {

namespace {

// An unset variable and one set to an empty string are treated alike: both return the fallback.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

const std::vector<DbBackendCase>& AllDbBackends() {
  // Built once on the first call and shared after that. The three ODBC entries pair the ODBC layer
  // with each dialect, and two of those dialects also have a native entry.
  static const std::vector<DbBackendCase> cases = {
      {"Sqlite", DbBackend::kSqlite, SqlDialect::kSqlite, TestServer::kNone},
      {"Postgres", DbBackend::kPostgres, SqlDialect::kPostgres, TestServer::kPostgres},
      {"OdbcSqlite", DbBackend::kOdbc, SqlDialect::kSqlite, TestServer::kNone},
      {"OdbcPostgres", DbBackend::kOdbc, SqlDialect::kPostgres, TestServer::kPostgres},
      {"OdbcMariaDb", DbBackend::kOdbc, SqlDialect::kMariaDb, TestServer::kMariaDb},
  };
  return cases;
}

DbConnectionInfo MakeConnectionInfo(const DbBackendCase& c, const std::string& sqliteFile) {
  DbConnectionInfo info;
  info.backend = c.backend;
  // The PostgreSQL settings are read for every case because two cases use them: the native
  // PostgreSQL case and the ODBC PostgreSQL connection string.
  const std::string host = Env("SCR_PG_HOST", "127.0.0.1");
  const std::string port = Env("SCR_PG_PORT", "5432");
  const std::string user = Env("SCR_PG_USER", "scrivane");
  const std::string password = Env("SCR_PG_PASSWORD", "scrivane");
  const std::string database = Env("SCR_PG_DB", "scrivane_test");
  info.connectTimeoutSeconds = 5;
  if (c.backend == DbBackend::kSqlite) {
    info.path = sqliteFile;
    info.createIfMissing = true;
  } else if (c.backend == DbBackend::kPostgres) {
    info.host = host;
    // std::atoi yields 0 for a port that is not a number.
    info.port = std::atoi(port.c_str());
    info.user = user;
    info.password = password;
    info.database = database;
  } else if (c.dialect == SqlDialect::kMariaDb) {
    // The data source scripts/mariadb-setup registers in the user's odbc.ini.
    info.dsn = Env("SCR_MARIADB_DSN", "scrivane_mariadb");
    info.user = Env("SCR_MARIADB_USER", "scrivane");
    info.password = Env("SCR_MARIADB_PASSWORD", "scrivane");
  } else if (c.dialect == SqlDialect::kSqlite) {
    info.connectionString = "DRIVER={SQLite3};Database=" + sqliteFile;
  } else {
    info.connectionString = "DRIVER={PostgreSQL Unicode};SERVER=" + host + ";PORT=" + port +
                            ";DATABASE=" + database + ";UID=" + user + ";PWD=" + password +
                            ";BoolsAsChar=0";
  }
  return info;
}

bool ServerRequired(TestServer server) {
  switch (server) {
    case TestServer::kPostgres:
      return Env("SCR_PG_REQUIRED", "0") == "1";
    case TestServer::kMariaDb:
      return Env("SCR_MARIADB_REQUIRED", "0") == "1";
    case TestServer::kNone:
      break;
  }
  // Only kNone reaches this line. A file database has no server that could be missing, so the
  // answer is true.
  return true;
}

bool PostgresRequired() {
  return ServerRequired(TestServer::kPostgres);
}

}  // namespace scr::test
