#pragma once
// A database of one test's own on a server the tests are given: made fresh at the
// start and dropped again at the end. The server's settings come from variables of
// the environment that share one prefix (SCR_PG_, SCR_MARIADB_): HOST, PORT, USER,
// PASSWORD, DB (the database to connect to for creating the test's own) and
// REQUIRED; REQUIRED=1 (set by scripts/test) makes an unreachable server a failure
// of the test instead of a reason to skip it. Free of any test framework.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/DbConnection.h"

namespace scr::test {

// The settings every server shares; Engine names its variables' prefix
// (kEnvPrefix), its default port (kDefaultPort) and its name in messages (kName),
// and gives its connection and its statements for making and dropping a database.
template <class Engine>
struct ServerSettings {
  static std::string Env(const char* key, const char* fallback) {
    const std::string name = std::string(Engine::kEnvPrefix) + key;
    const char* value = std::getenv(name.c_str());
    return value != nullptr && *value != '\0' ? value : fallback;
  }
  static std::string Host() { return Env("HOST", "127.0.0.1"); }
  static std::string Port() { return Env("PORT", Engine::kDefaultPort); }
  static std::string User() { return Env("USER", "scrivane"); }
  static std::string Password() { return Env("PASSWORD", "scrivane"); }
  static std::string AdminDatabase() { return Env("DB", "scrivane_test"); }
  static bool Required() { return Env("REQUIRED", "0") == "1"; }
  // "host:port", as an instance's dbserver names it.
  static std::string Server() { return Host() + ":" + Port(); }
  // Settings of each new connection; none by default.
  static void Prepare(DbConnection&) {}
};

template <class Engine>
class TestDatabase {
 public:
  // tag begins the database's name: <tag>_<pid>_<n>.
  explicit TestDatabase(std::string tag = "scr_test") : tag_(std::move(tag)) {}
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  ~TestDatabase() {
    direct_.reset();
    if (admin_ && !name_.empty()) admin_->Execute(Engine::DropStatement(name_));
  }

  // Creates the database and connects to it. On false, Error() says why and
  // ShouldSkip() tells whether the server was merely unreachable while not required.
  bool Create() {
    static std::atomic<int> counter{0};
    admin_ = DbConnection::Open(Engine::Connection(Engine::AdminDatabase()));
    if (!admin_->IsConnected()) {
      error_ = std::string(Engine::kName) + " unreachable: " + admin_->LastError();
      skip_ = !Engine::Required();
      return false;
    }
    Engine::Prepare(*admin_);
    const std::string name =
        tag_ + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    admin_->Execute(Engine::DropStatement(name));
    if (!admin_->Execute(Engine::CreateStatement(name))) {
      error_ = admin_->LastError();
      return false;
    }
    name_ = name;
    direct_ = DbConnection::Open(Info());
    if (!direct_->IsConnected()) {
      error_ = direct_->LastError();
      return false;
    }
    Engine::Prepare(*direct_);
    return true;
  }

  const std::string& Name() const { return name_; }
  DbConnectionInfo Info() const { return Engine::Connection(name_); }
  static std::string Server() { return Engine::Server(); }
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
