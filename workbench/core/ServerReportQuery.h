#pragma once
// The report runner's requests on a connected data service: a query object of its
// own on the server's connection, its requests queued on the server's request
// thread under an owner of their own, so cancelling them leaves the query
// windows' requests alone. Answers come back on the thread of their context.
#include <atomic>
#include <cstdint>
#include <memory>

#include "workbench/core/ReportQuery.h"

class TServerInfo;
namespace scr {
class TXmlQuery;
}

class TServerReportQuery : public scr::TReportQuery {
 public:
  explicit TServerReportQuery(std::shared_ptr<TServerInfo> server);
  ~TServerReportQuery() override;

  void Request(scr::TReportRequest request, std::string sql, QObject* context, Done done) override;
  // The running request's wait is aborted and the connection dropped; the next
  // request connects again (the instance then has to be opened again).
  void Cancel() override;

  const std::shared_ptr<TServerInfo>& Server() const { return server_; }
  uint64_t Owner() const { return owner_; }

 private:
  std::shared_ptr<TServerInfo> server_;
  // Shared with the requests still on their way.
  std::shared_ptr<scr::TXmlQuery> query_;
  uint64_t owner_;
};
