#include "workbench/core/ServerReportQuery.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "client/XmlQuery.h"
#include "workbench/core/FailureText.h"
#include "workbench/core/ServerInfo.h"

namespace {

// Owners of the runner's requests, apart from the query windows' numbers.
std::atomic<uint64_t> nextOwner{uint64_t{1} << 48};

scr::TQueryAnswer Send(TServerInfo& server, scr::TXmlQuery& query, scr::TReportRequest request,
                       const std::string& sql) {
  scr::TQueryAnswer answer;
  if (!server.Bridge().IsConnected()) {
    answer.code = scr::TXmlQuery::kNotConnected;
    answer.error = scr::TFailureText::Of(server).Query(answer.code).toStdString();
    return answer;
  }
  query.Result().errorText.clear();
  switch (request) {
    case scr::TReportRequest::kSelect:
      answer.code = query.Select(sql);
      if (answer.code == 0) answer.table = std::move(query.ResultSet());
      break;
    case scr::TReportRequest::kSelectPackage:
      answer.code = query.SelectPackage(sql);
      if (answer.code == 0) answer.table = std::move(query.PackageSet());
      break;
    case scr::TReportRequest::kExecSql:
      answer.code = query.ExecSql(sql);
      break;
  }
  query.ResultSet().Reset();
  query.PackageSet().Reset();
  // An aborted wait leaves the stream out of step.
  if (server.Bridge().AbortRequested()) server.Bridge().Disconnect();
  if (answer.code != 0) {
    const std::string& text = query.Result().errorText;
    answer.error =
        text.empty() ? scr::TFailureText::Of(server).Query(answer.code).toStdString() : text;
  }
  return answer;
}

}  // namespace

TServerReportQuery::TServerReportQuery(std::shared_ptr<TServerInfo> server)
    : server_(std::move(server)),
      query_(std::make_shared<scr::TXmlQuery>(server_->Bridge())),
      owner_(nextOwner++) {}

TServerReportQuery::~TServerReportQuery() {
  // What is still queued needs nobody to answer to; what runs ends by itself.
  server_->Thread().DropQueued(owner_);
}

void TServerReportQuery::Request(scr::TReportRequest request, std::string sql, QObject* context,
                                 Done done) {
  QPointer<QObject> target(context);
  auto deliver = [target](std::shared_ptr<scr::TQueryAnswer> answer, Done done) {
    // Delivered through the application object: the context may go meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, answer, done = std::move(done)] {
          if (!target.isNull()) done(*answer);
        },
        Qt::QueuedConnection);
  };
  // The job holds no share of the server: the server's thread ends, with its jobs,
  // before the server goes.
  auto job = [server = server_.get(), query = query_, request, sql = std::move(sql), deliver,
              done]() mutable {
    deliver(std::make_shared<scr::TQueryAnswer>(Send(*server, *query, request, sql)),
            std::move(done));
  };
  if (server_->Thread().Post(owner_, std::move(job))) return;
  // The server was disconnected and its thread has ended.
  auto answer = std::make_shared<scr::TQueryAnswer>();
  answer->code = scr::TXmlQuery::kNotConnected;
  answer->error = scr::TFailureText::Of(*server_).Query(answer->code).toStdString();
  deliver(answer, std::move(done));
}

void TServerReportQuery::Cancel() {
  server_->Thread().DropQueued(owner_);
  server_->Thread().CancelRunning(owner_);
}
