#pragma once
// The client's request-level interface to the data service: every operation builds
// one request package, sends it over the shared bridge, receives the answer and
// reads it. Package texts are UTF-8 here and GB18030 on the wire.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "client/ResultTable.h"

namespace scr {

class TXmlQuery {
 public:
  // Results of the integer operations besides the service's own error codes.
  static constexpr int kFailed = -1;
  static constexpr int kFillFailed = -3;
  static constexpr int kCheckCodeMismatch = -10;
  static constexpr int kNotConnected = -10054;
  static constexpr int kMaxRequestNumber = 1000000;

  // The bridge is shared with the other query objects of the same server and must
  // outlive this object.
  explicit TXmlQuery(TdbProxySvBridge& bridge);

  bool ShakeHand();
  // The instance names separated by ","; empty when the exchange failed.
  void GetInstanceList(std::string& list);
  bool OpenInstance(std::string_view instance, std::string_view user, std::string_view password);
  // SELECT: 0 and ResultSet() filled, or a code.
  int Select(std::string_view sql);
  // Statements that return no rows (sent as INSERT).
  int ExecSql(std::string_view sql);
  // DISCONNECT; no answer is awaited.
  void SendDisconnect();
  const std::string& CurrentInstance() const { return bridge_.InstanceName(); }

  TdbProxySvBridge& Bridge() { return bridge_; }
  // The reading of the last response (result text, error code and text, rows).
  TPaxRec& Result() { return reader_.Rec(); }
  const ResponseReader& Reader() const { return reader_; }
  ResultTable& ResultSet() { return resultSet_; }
  const ResultTable& ResultSet() const { return resultSet_; }
  int RequestCounter() const { return requestCounter_; }
  // For callers that continue a numbering (and for tests).
  void SetRequestCounter(int value) { requestCounter_ = value; }

 private:
  void NextVerifyCode();
  // Sends one package; notes a failure.
  bool Send(const std::string& package);
  // Clears the reading, receives one package; 0 and the UTF-8 text, or the code.
  int Receive(std::string& text);
  bool CheckCodeMatches();
  void Note(std::string_view text) const { bridge_.Note(text); }

  TdbProxySvBridge& bridge_;
  TPackage package_;
  ResponseReader reader_;
  ResultTable resultSet_;
  int requestCounter_ = 0;
};

}  // namespace scr
