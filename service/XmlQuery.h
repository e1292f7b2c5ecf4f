#pragma once
// The request processor of one connection worker: it parses each received package
// into a fresh TRequest, lets its executor run it and hands back the compressed
// response, followed by the follow-up packages of a chunked answer.
#include <memory>
#include <string>
#include <string_view>

#include "protocol/Operation.h"
#include "protocol/Request.h"
#include "protocol/RequestParser.h"
#include "service/QueryProxy.h"
#include "service/RequestDispatcher.h"
#include "service/ServiceMetrics.h"

namespace scr {

class TInstanceCollection;
class TUserInfoHandler;

// The service side of the query object; the client layer has its own TXmlQuery.
namespace srv {

class TXmlQuery : public RequestDispatcher {
 public:
  TXmlQuery(TInstanceCollection& instances, TUserInfoHandler& users,
            const DispatcherContext& context);
  ~TXmlQuery() override;

  // Parses and runs one package text; returns the compressed response body.
  std::string ProcessPackage(std::string_view text);

  // RequestDispatcher
  void Reset() override;
  void Dispatch(std::string_view requestText, const BodySink& send) override;
  void ClientGone() override { executor_.DropUnfinished(); }
  void CancelRunning() override { executor_.CancelRunning(); }
  void SetWireRate(WireRate rate) override { executor_.SetWireRate(std::move(rate)); }
  bool HandshakeDone() const override { return handshakeDone_; }
  std::string LocalId() const override { return executor_.LocalId(); }
  double TransferFactor() const override { return transferFactor_; }
  bool DisconnectRequested() const override { return executor_.DisconnectRequested(); }
  std::string InstanceName() const override { return executor_.InstanceName(); }

  Operation LastOperationCode() const { return lastOperation_; }
  const TRequest& CurrentRequest() const { return request_; }
  TQueryProxy& Executor() { return executor_; }

 private:
  // What a served request came to, for the counters.
  struct Served {
    TServiceMetrics::Result result = TServiceMetrics::Result::kError;
    int64_t fileSize = 0;   // FILE_LOAD_BEGIN: the file's size
    bool complete = false;  // every package of the answer went out
  };

  void TakeHandshake(const TRequest& request);
  std::unique_ptr<TResultInfo> Process(std::string_view text);
  Served Serve(std::string_view requestText, const BodySink& send);
  bool SendCounted(TResultInfo& answer, const BodySink& send);
  void CountArchive(const Served& served);

  RequestParser parser_;
  TQueryProxy executor_;
  TRequest request_;
  double transferFactor_ = 0;
  bool handshakeDone_ = false;
  Operation lastOperation_ = kOpInsert;
  TServiceMetrics* metrics_;  // null: nothing is counted
};

}  // namespace srv
}  // namespace scr
