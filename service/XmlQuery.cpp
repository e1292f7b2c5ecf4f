/*
 * Runs the packages of one connection. Process parses the text into request_, takes a SHAKEHAND's
 * factor, has the executor build the answer and remembers the operation. Dispatch times and counts
 * Serve, which sends the answer and then each follow-up chunk through the sink. ProcessPackage
 * returns only the first body. request_ stays set after each call, so the counting reads the
 * operation and fields of the package just served.
 */
#include "service/XmlQuery.h"

#include <chrono>

#include "common/StringUtil.h"
#include "protocol/ResultInfo.h"

namespace scr::srv {
namespace {

using Result = TServiceMetrics::Result;

Result ResultOf(const TResultInfo& result) {
  // Only "FAIL" is a failure; any other non-empty code counts as success.
  if (result.resultCode == "FAIL") return Result::kFail;
  return result.resultCode.empty() ? Result::kNone : Result::kSuccess;
}

}  // namespace

TXmlQuery::TXmlQuery(TInstanceCollection& instances, TUserInfoHandler& users,
                     const DispatcherContext& context)
    : executor_(instances, users, context.statementTimeout), metrics_(context.metrics) {
  // The executor gets the status texts and counters before it runs any request.
  executor_.SetStatus(context.mainMessage, context.slotText);
  executor_.SetMetrics(context.metrics);
}

TXmlQuery::~TXmlQuery() = default;

void TXmlQuery::Reset() {
  executor_.Reset();
  // Puts the worker back to its initial state so it can serve another connection.
  request_ = TRequest();
  transferFactor_ = 0;
  handshakeDone_ = false;
  lastOperation_ = kOpInsert;
}

// The factor and the handshake come from the SHAKEHAND's text: a text that is no
// number sets the factor to 0 and leaves the handshake as it was.
void TXmlQuery::TakeHandshake(const TRequest& request) {
  if (request.operation != kOpShakehand) return;
  // A SHAKEHAND with a factor sets it and marks the handshake done; one with statements but no
  // factor sets 0; one with neither changes nothing.
  if (request.transferFactorRead) {
    transferFactor_ = request.transferFactor;
    handshakeDone_ = true;
  } else if (!request.statements.empty()) {
    transferFactor_ = 0;
  }
}

std::string TXmlQuery::ProcessPackage(std::string_view text) {
  // Follow-up chunks are not sent from here; only the first body comes back.
  return Process(text)->TakeBody();
}

std::unique_ptr<TResultInfo> TXmlQuery::Process(std::string_view text) {
  request_ = parser_.Parse(text);
  TakeHandshake(request_);
  std::unique_ptr<TResultInfo> result = executor_.ExecuteRequest(request_);
  // Builds the full answer when the executor has not built it.
  if (!result->Built()) result->BuildFull();
  lastOperation_ = request_.operation;
  return result;
}

// The follow-ups go out back to back; when the client is gone the series ends, so
// that its package file does not wait for the next request.
void TXmlQuery::Dispatch(std::string_view requestText, const BodySink& send) {
  if (!metrics_) {
    // Without metrics there is no timing and no exception handling.
    Serve(requestText, send);
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  Served served;
  try {
    served = Serve(requestText, send);
  } catch (...) {
    metrics_->CountRequest(request_.operation, Result::kError,
                           std::chrono::steady_clock::now() - started);
    throw;
  }
  metrics_->CountRequest(request_.operation, served.result,
                         std::chrono::steady_clock::now() - started);
  // Counted per instance only when the executor has one.
  if (TServiceMetrics::InstanceCounters* instance = executor_.InstanceMetrics())
    instance->requests.fetch_add(1, std::memory_order_relaxed);
  CountArchive(served);
}

TXmlQuery::Served TXmlQuery::Serve(std::string_view requestText, const BodySink& send) {
  Served served;
  const std::unique_ptr<TResultInfo> answer = Process(requestText);
  // The result and the file size come from the first answer; the chunks do not change them.
  served.result = ResultOf(*answer);
  served.fileSize = answer->fileSize;
  if (!SendCounted(*answer, send)) {
    // On a failed send the remaining chunks are dropped and complete stays false.
    executor_.AbandonChunks();
    return served;
  }
  while (executor_.HasMoreChunks()) {
    std::unique_ptr<TResultInfo> chunk = executor_.NextChunk();
    if (!SendCounted(*chunk, send)) {
      executor_.AbandonChunks();
      return served;
    }
  }
  served.complete = true;
  return served;
}

bool TXmlQuery::SendCounted(TResultInfo& answer, const BodySink& send) {
  // Each package, follow-ups included, adds both its compressed and its text size to the sent
  // totals.
  const size_t textSize = answer.TextSize();
  const std::string body = answer.TakeBody();
  if (metrics_) metrics_->CountSent(body.size(), textSize);
  return send(body);
}

void TXmlQuery::CountArchive(const Served& served) {
  // kNone and kError count as failures here, just as kFail does.
  const bool failed = served.result != Result::kSuccess;
  switch (request_.operation) {
    case kOpFileSendBegin:
      metrics_->UploadStarted();
      if (failed) metrics_->UploadFailed();
      break;
    case kOpFileSendData:
      if (failed)
        metrics_->UploadFailed();
      else
        metrics_->UploadBytes(TrimView(request_.recordData).size() / 2);
      break;
    case kOpFileSendFinish:
      if (failed) {
        metrics_->UploadFailed();
      } else {
        metrics_->UploadFinished();
        // Only a finish with a nonzero loadMode counts as a filed document.
        if (request_.loadMode != 0) metrics_->DocumentFiled();
      }
      break;
    case kOpFileLoadBegin:
      metrics_->DownloadStarted();
      // A download counts as finished only when every package went out; its byte count is the file
      // size taken from the first answer.
      if (failed || !served.complete) {
        metrics_->DownloadFailed();
      } else {
        metrics_->DownloadFinished();
        metrics_->DownloadBytes(uint64_t(served.fileSize));
      }
      break;
    default:
      break;
  }
}

}  // namespace scr::srv
