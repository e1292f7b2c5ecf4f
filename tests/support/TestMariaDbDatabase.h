#pragma once
// A MariaDB database of one test's own, reached through the MariaDB ODBC driver:
// made fresh on the server scripts/mariadb-setup started (SCR_MARIADB_HOST,
// SCR_MARIADB_PORT, SCR_MARIADB_USER, SCR_MARIADB_PASSWORD) and dropped again at
// the end. SCR_MARIADB_REQUIRED=1 (set by that script) makes an unreachable server
// a failure of the test instead of a reason to skip it. Free of any test framework.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/DbConnection.h"

namespace scr::test {

struct MariaDbSettings {
  static std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
  }
  static std::string Host() { return Env("SCR_MARIADB_HOST", "127.0.0.1"); }
  static std::string Port() { return Env("SCR_MARIADB_PORT", "3306"); }
  static std::string User() { return Env("SCR_MARIADB_USER", "scrivane"); }
  static std::string Password() { return Env("SCR_MARIADB_PASSWORD", "scrivane"); }
  static std::string AdminDatabase() { return Env("SCR_MARIADB_DB", "scrivane_test"); }
  static bool Required() { return Env("SCR_MARIADB_REQUIRED", "0") == "1"; }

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
};

class TestMariaDbDatabase {
 public:
  // tag begins the database's name: <tag>_<pid>_<n>; it starts with "scr_", the
  // names the test user may create.
  explicit TestMariaDbDatabase(std::string tag = "scr_test") : tag_(std::move(tag)) {}
  TestMariaDbDatabase(const TestMariaDbDatabase&) = delete;
  TestMariaDbDatabase& operator=(const TestMariaDbDatabase&) = delete;

  ~TestMariaDbDatabase() {
    direct_.reset();
    if (admin_ && !name_.empty()) admin_->Execute("drop database if exists " + name_);
  }

  // Creates the database and connects to it. On false, Error() says why and
  // ShouldSkip() tells whether the server was merely unreachable while not required.
  bool Create() {
    static std::atomic<int> counter{0};
    admin_ = DbConnection::Open(MariaDbSettings::Connection(MariaDbSettings::AdminDatabase()));
    if (!admin_->IsConnected()) {
      error_ = "MariaDB unreachable: " + admin_->LastError();
      skip_ = !MariaDbSettings::Required();
      return false;
    }
    const std::string name =
        tag_ + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    admin_->Execute("drop database if exists " + name);
    if (!admin_->Execute("create database " + name + " character set utf8mb4")) {
      error_ = admin_->LastError();
      return false;
    }
    name_ = name;
    direct_ = DbConnection::Open(Info());
    if (!direct_->IsConnected()) {
      error_ = direct_->LastError();
      return false;
    }
    return true;
  }

  const std::string& Name() const { return name_; }
  DbConnectionInfo Info() const { return MariaDbSettings::Connection(name_); }
  std::unique_ptr<DbConnection>& DirectPtr() { return direct_; }
  const std::string& Error() const { return error_; }
  bool ShouldSkip() const { return skip_; }

 private:
  std::string tag_;
  std::string name_;
  std::string error_;
  bool skip_ = false;
  std::unique_ptr<DbConnection> admin_;
  std::unique_ptr<DbConnection> direct_;
};

}  // namespace scr::test
