#pragma once
// The report runner's way to a data service: every request runs on the request
// thread of the connection it belongs to, and its answer comes back to the
// window's thread. The runner never waits for an answer on the window's thread.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace scr {

class TXmlQuery;

class TReportQuery {
 public:
  using Job = std::function<void(TXmlQuery& query)>;

  virtual ~TReportQuery() = default;
  // Runs job with this runner's query object on the request thread; then done on
  // the thread of context, unless context is gone by then.
  virtual void Run(Job job, QObject* context, std::function<void()> done) = 0;
  // Drops this runner's waiting requests and aborts its running one.
  virtual void Cancel() = 0;
};

}  // namespace scr
