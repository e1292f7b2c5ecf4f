#pragma once
// The report runner's way to a data service: every request runs on the request
// thread of the connection it belongs to, and its answer comes back to the
// window's thread. The runner never waits for an answer on the window's thread.
#include <QObject>
#include <functional>
#include <string>

#include "client/ResultTable.h"

namespace scr {

enum class TReportRequest {
  kSelect,         // rows of a drop-down list
  kSelectPackage,  // rows of the lookup grid, of a report run
  kExecSql,        // a statement without rows (after-script, command statements)
};

struct TQueryAnswer {
  int code = 0;       // 0: success
  std::string error;  // the service's error text on failure
  ResultTable table;  // the rows of a successful select
};

class TReportQuery {
 public:
  using Done = std::function<void(TQueryAnswer& answer)>;

  virtual ~TReportQuery() = default;
  // Sends sql as the request on the request thread; then done on the thread of
  // context, unless context is gone by then. Requests run in the order given.
  virtual void Request(TReportRequest request, std::string sql, QObject* context, Done done) = 0;
  // Drops this query's waiting requests and aborts its running one.
  virtual void Cancel() = 0;
};

}  // namespace scr
