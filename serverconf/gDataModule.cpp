/*
 * Owns the manager's single database connection and reopens it from an instance's connection
 * values, recording the connection text and the last error.
 */
#include "serverconf/gDataModule.h"

#include "serverconf/InstanceConnection.h"

namespace scr {

TgDataModule& TgDataModule::Global() {
  static TgDataModule module;
  return module;
}

int TgDataModule::Connect(int kind, const std::string& server, const std::string& database,
                          const std::string& user, const std::string& password,
                          const std::filesystem::path& instancesFolder) {
  // Closing first means a failed attempt never leaves an earlier connection open; the object
  // itself is kept for reuse.
  Disconnect();
  lastError_.clear();
  DbTarget target = MapConnection(ConnectionPurpose::kManager, kind, server, database, user,
                                  password, instancesFolder);
  // Stored before the ok check, so ConnectionText shows what was attempted even when mapping
  // fails.
  text_ = target.text;
  if (!target.ok) {
    lastError_ = target.error;
    return kConnectFailed;
  }
  target.info.connectTimeoutSeconds = connectTimeout_;
  // The object is reused when its back end matches and replaced otherwise, e.g. switching kinds
  // creates a new one.
  if (!connection_ || connection_->Backend() != target.info.backend) {
    connection_ = DbConnection::Create(target.info.backend);
  }
  if (!connection_ || !connection_->Connect(target.info)) {
    // Create can yield null for a back end it cannot make, which is reported in place of a
    // database message.
    lastError_ = connection_ ? connection_->LastError() : "no database back end";
    return kConnectFailed;
  }
  connection_->SetCommandTimeout(kDefaultCommandTimeoutSeconds);
  return kConnected;
}

void TgDataModule::Disconnect() {
  if (connection_) connection_->Disconnect();
}

bool TgDataModule::IsConnected() const {
  return connection_ && connection_->IsConnected();
}

}  // namespace scr
