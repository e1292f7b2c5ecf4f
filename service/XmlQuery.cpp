#include "service/XmlQuery.h"

#include "protocol/ResultInfo.h"

namespace scr::srv {

TXmlQuery::TXmlQuery(TInstanceCollection& instances, TUserInfoHandler& users,
                     const DispatcherContext& context)
    : executor_(instances, users, context.statementTimeout) {
  executor_.SetStatus(context.mainMessage, context.slotText);
}

TXmlQuery::~TXmlQuery() = default;

void TXmlQuery::Reset() {
  executor_.Reset();
  request_ = TRequest();
  transferFactor_ = 0;
  handshakeDone_ = false;
  lastOperation_ = kOpInsert;
}

// The factor and the handshake come from the SHAKEHAND's text: a text that is no
// number sets the factor to 0 and leaves the handshake as it was.
void TXmlQuery::TakeHandshake(const TRequest& request) {
  if (request.operation != kOpShakehand) return;
  if (request.transferFactorRead) {
    transferFactor_ = request.transferFactor;
    handshakeDone_ = true;
  } else if (!request.statements.empty()) {
    transferFactor_ = 0;
  }
}

std::string TXmlQuery::ProcessPackage(std::string_view text) {
  request_ = parser_.Parse(text);
  TakeHandshake(request_);
  std::unique_ptr<TResultInfo> result = executor_.ExecuteRequest(request_);
  if (!result->Built()) result->BuildFull();
  lastOperation_ = request_.operation;
  return result->TakeBody();
}

// The follow-ups go out back to back; when the client is gone the series ends, so
// that its package file does not wait for the next request.
void TXmlQuery::Dispatch(std::string_view requestText, const BodySink& send) {
  if (!send(ProcessPackage(requestText))) {
    executor_.AbandonChunks();
    return;
  }
  while (executor_.HasMoreChunks()) {
    std::unique_ptr<TResultInfo> chunk = executor_.NextChunk();
    if (!send(chunk->TakeBody())) {
      executor_.AbandonChunks();
      return;
    }
  }
}

}  // namespace scr::srv
