#pragma once
// A MariaDB database of one test's own, reached through the MariaDB ODBC driver on
// the server scripts/mariadb-setup started (SCR_MARIADB_HOST, SCR_MARIADB_PORT,
// SCR_MARIADB_USER, SCR_MARIADB_PASSWORD, SCR_MARIADB_DB, SCR_MARIADB_REQUIRED; see
// TestDatabase.h). Its name begins with the tag, which starts with "scr_": the names
// the test user may create.
#include "tests/support/TestDatabase.h"

namespace scr::test {

struct MariaDbSettings : ServerSettings<MariaDbSettings> {
  static constexpr const char* kEnvPrefix = "SCR_MARIADB_";
  static constexpr const char* kDefaultPort = "3306";
  static constexpr const char* kName = "MariaDB";

  // An odbc.ini section of a data source on the database, without user and password.
  static std::string DataSource(const std::string& dsn, const std::string& database) {
    return "[" + dsn + "]\nDriver=MariaDB Unicode\nSERVER=" + Host() + "\nPORT=" + Port() +
           "\nDATABASE=" + database + "\nCHARSET=utf8mb4\n";
  }

  static DbConnectionInfo Connection(const std::string& database) {
    DbConnectionInfo info;
    info.backend = DbBackend::kOdbc;
    info.connectionString = "DRIVER={MariaDB Unicode};SERVER=" + Host() + ";PORT=" + Port() +
                            ";DATABASE=" + database + ";UID=" + User() + ";PWD=" + Password() +
                            ";CHARSET=utf8mb4";
    info.connectTimeoutSeconds = 5;
    return info;
  }
  static std::string CreateStatement(const std::string& name) {
    return "create database " + name + " character set utf8mb4";
  }
  static std::string DropStatement(const std::string& name) {
    return "drop database if exists " + name;
  }
};

using TestMariaDbDatabase = TestDatabase<MariaDbSettings>;

}  // namespace scr::test
