#pragma once
// A PostgreSQL database of one test's own: made fresh on the server the tests are
// given (SCR_PG_HOST, SCR_PG_PORT, SCR_PG_USER, SCR_PG_PASSWORD, SCR_PG_DB as the
// database to connect to for creating it) and dropped again at the end.
// SCR_PG_REQUIRED=1 (set by scripts/test) makes an unreachable server a failure of
// the test instead of a reason to skip it. Free of any test framework.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/DbConnection.h"

namespace scr::test {

struct PgSettings {
  static std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
  }
  static std::string Host() { return Env("SCR_PG_HOST", "127.0.0.1"); }
  static std::string Port() { return Env("SCR_PG_PORT", "5432"); }
  static std::string User() { return Env("SCR_PG_USER", "scrivane"); }
  static std::string Password() { return Env("SCR_PG_PASSWORD", "scrivane"); }
  static std::string AdminDatabase() { return Env("SCR_PG_DB", "scrivane_test"); }
  static bool Required() { return Env("SCR_PG_REQUIRED", "0") == "1"; }

  static DbConnectionInfo Connection(const std::string& database) {
    DbConnectionInfo info;
    info.backend = DbBackend::kPostgres;
    info.host = Host();
    info.port = std::atoi(Port().c_str());
    info.database = database;
    info.user = User();
    info.password = Password();
    info.connectTimeoutSeconds = 5;
    return info;
  }
};

class TestPgDatabase {
 public:
  // tag begins the database's name: <tag>_<pid>_<n>.
  explicit TestPgDatabase(std::string tag = "scr_test") : tag_(std::move(tag)) {}
  TestPgDatabase(const TestPgDatabase&) = delete;
  TestPgDatabase& operator=(const TestPgDatabase&) = delete;

  ~TestPgDatabase() {
    direct_.reset();
    if (admin_ && !name_.empty())
      admin_->Execute("drop database if exists " + name_ + " with (force)");
  }

  // Creates the database and connects to it. On false, Error() says why and
  // ShouldSkip() tells whether the server was merely unreachable while not required.
  bool Create() {
    static std::atomic<int> counter{0};
    admin_ = DbConnection::Open(PgSettings::Connection(PgSettings::AdminDatabase()));
    if (!admin_->IsConnected()) {
      error_ = "PostgreSQL unreachable: " + admin_->LastError();
      skip_ = !PgSettings::Required();
      return false;
    }
    admin_->Execute("set client_min_messages = warning");
    const std::string name =
        tag_ + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    admin_->Execute("drop database if exists " + name + " with (force)");
    if (!admin_->Execute("create database " + name)) {
      error_ = admin_->LastError();
      return false;
    }
    name_ = name;
    direct_ = DbConnection::Open(Info());
    if (!direct_->IsConnected()) {
      error_ = direct_->LastError();
      return false;
    }
    direct_->Execute("set client_min_messages = warning");
    return true;
  }

  const std::string& Name() const { return name_; }
  DbConnectionInfo Info() const { return PgSettings::Connection(name_); }
  // "host:port", as an instance's dbserver names it.
  static std::string Server() { return PgSettings::Host() + ":" + PgSettings::Port(); }
  DbConnection& Direct() { return *direct_; }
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
