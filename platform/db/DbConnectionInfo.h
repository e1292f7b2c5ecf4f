#pragma once
// What a back end needs to open a database. The server configuration maps each
// instance kind onto one of these; the database layer knows nothing of kinds.
//
//   SQLite      backend = kSqlite, path = database file. The file must exist
//               unless createIfMissing is set (so a mistyped path fails instead of
//               silently creating an empty database). user/password are ignored.
//   PostgreSQL  backend = kPostgres. Either the separate fields host (name, address
//               or a Unix socket folder), port (0 = 5432), database, user, password,
//               or conninfo ("host=... dbname=..." or a "postgresql://" URI); fields
//               that are set override the same keys of conninfo. Values are passed
//               to libpq as keyword/value pairs, so they need no quoting.
//   ODBC        backend = kOdbc. Either connectionString, handed to the driver
//               manager as it is ("DRIVER={PostgreSQL Unicode};SERVER=...;" or
//               "DSN=name;UID=...;PWD=..."), or dsn with user and password, from
//               which "DSN=...;UID=...;PWD=..." is built (values braced when needed).
//               When both are set, connectionString wins.
//
// connectTimeoutSeconds bounds opening the connection (0 = the library's default).
#include <string>

namespace scr {

enum class DbBackend { kNone, kSqlite, kPostgres, kOdbc };

// "none", "sqlite", "postgresql", "odbc".
const char* DbBackendName(DbBackend backend);

struct DbConnectionInfo {
  DbBackend backend = DbBackend::kNone;

  // SQLite
  std::string path;
  bool createIfMissing = false;

  // PostgreSQL
  std::string host;
  int port = 0;
  std::string database;
  std::string conninfo;

  // ODBC
  std::string connectionString;
  std::string dsn;

  // PostgreSQL and ODBC (with dsn)
  std::string user;
  std::string password;

  int connectTimeoutSeconds = 15;

  // A one-line description for logs and messages; never contains the password.
  std::string Describe() const;
};

}  // namespace scr
