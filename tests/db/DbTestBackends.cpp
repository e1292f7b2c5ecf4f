#include "tests/db/DbTestBackends.h"

#include <cstdlib>

namespace scr::test {

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

const std::vector<DbBackendCase>& AllDbBackends() {
  static const std::vector<DbBackendCase> cases = {
      {"Sqlite", DbBackend::kSqlite, true, false},
      {"Postgres", DbBackend::kPostgres, false, true},
      {"OdbcSqlite", DbBackend::kOdbc, true, false},
      {"OdbcPostgres", DbBackend::kOdbc, false, true},
  };
  return cases;
}

DbConnectionInfo MakeConnectionInfo(const DbBackendCase& c, const std::string& sqliteFile) {
  DbConnectionInfo info;
  info.backend = c.backend;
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
    info.port = std::atoi(port.c_str());
    info.user = user;
    info.password = password;
    info.database = database;
  } else if (c.sqliteDialect) {
    info.connectionString = "DRIVER={SQLite3};Database=" + sqliteFile;
  } else {
    info.connectionString = "DRIVER={PostgreSQL Unicode};SERVER=" + host + ";PORT=" + port +
                            ";DATABASE=" + database + ";UID=" + user + ";PWD=" + password +
                            ";BoolsAsChar=0";
  }
  return info;
}

bool PostgresRequired() {
  return Env("SCR_PG_REQUIRED", "0") == "1";
}

}  // namespace scr::test
