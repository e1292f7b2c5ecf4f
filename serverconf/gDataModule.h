#pragma once
// The manager's one database connection (test connection, document tables, scheme
// rows), opened from an instance's connection values with the manager's builder.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/DbConnection.h"

namespace scr {

class TgDataModule {
 public:
  static constexpr int kConnected = 0;
  static constexpr int kConnectFailed = -2;

  // The process-wide module, created on first use.
  static TgDataModule& Global();

  // Disconnects, then connects with the values of an instance (kind, server S,
  // database D, user U, password P; relative database files resolve against
  // instancesFolder). 0 when the connection opens, -2 when anything fails
  // (LastError tells why: an unsupported kind or the database's message).
  int Connect(int kind, const std::string& server, const std::string& database,
              const std::string& user, const std::string& password,
              const std::filesystem::path& instancesFolder);
  void Disconnect();
  // Bounds opening a connection (seconds; 0 = the database library's default).
  void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
  int ConnectTimeout() const { return connectTimeout_; }
  bool IsConnected() const;
  // The connection text of the last Connect (shown to the administrator).
  const std::string& ConnectionText() const { return text_; }
  const std::string& LastError() const { return lastError_; }
  // The open connection (command time-out 300 s); null before the first Connect.
  DbConnection* Connection() const { return connection_.get(); }

 private:
  std::unique_ptr<DbConnection> connection_;
  std::string text_;
  std::string lastError_;
  int connectTimeout_ = DbConnectionInfo{}.connectTimeoutSeconds;
};

}  // namespace scr
