/*
 * Keeps the query-window records, each with a fresh id counting up from 1 and its own query object
 * on its server's bridge, and at teardown cancels their pending requests and queues a disconnect
 * for each window that has a query.
 */
#include "workbench/core/ExecutorHandler.h"

#include <algorithm>

#include "workbench/reports/ReportDefine.h"

TExecutorHandler::~TExecutorHandler() {
  SayGoodbye();
}

TExecutorHandler::Face TExecutorHandler::AddFace(const std::shared_ptr<TServerInfo>& server) {
  auto face = std::make_shared<TExecuteFace>();
  face->id = nextId_++;
  face->server = server;
  face->query = std::make_shared<scr::TXmlQuery>(server->Bridge());
  face->ownSettings = std::make_shared<scr::TReportDefine>();
  faces_.push_back(face);
  return face;
}

void TExecutorHandler::RemoveFace(const Face& face) {
  std::erase(faces_, face);
}

std::vector<TExecutorHandler::Face> TExecutorHandler::FacesOf(const TServerInfo* server) const {
  std::vector<Face> result;
  for (const Face& face : faces_)
    if (face->server.get() == server) result.push_back(face);
  return result;
}

void TExecutorHandler::SayGoodbye() {
  if (saidGoodbye_) return;
  saidGoodbye_ = true;
  // All cancels run before any goodbye is posted, so a second window on the same server cannot
  // cancel a goodbye already queued.
  for (const Face& face : faces_) face->server->Thread().CancelAll();
  for (const Face& face : faces_) {
    if (!face->query) continue;
    face->server->Thread().Post(face->id, [query = face->query] {
      // The connection is checked when the task runs on the request thread, not when it is posted.
      if (query->Bridge().IsConnected()) query->SendDisconnect();
    });
  }
}
