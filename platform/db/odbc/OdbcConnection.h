#pragma once
// ODBC back end on unixODBC. Text crosses the driver manager as UTF-16 (the wide
// functions), so drivers convert nothing by the machine's locale; results are read
// with SQLGetData per cell into the result set's buffer.
#include <memory>
#include <string>

#include "platform/db/DbConnection.h"

namespace scr {

class OdbcConnection final : public DbConnection {
 public:
  OdbcConnection();
  ~OdbcConnection() override;

 protected:
  bool DoConnect(const DbConnectionInfo& info) override;
  void DoDisconnect() override;
  bool DoIsConnected() override;
  bool DoRun(std::string_view sql, const DbParams* params, DbResultSet* result,
             int64_t* rowsAffected) override;
  bool DoBegin() override;
  bool DoCommit() override;
  bool DoRollback() override;
  void DoCancel() override;

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
};

}  // namespace scr
