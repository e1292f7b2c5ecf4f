#pragma once
// The client's request-level interface to the data service: every operation builds
// one request package, sends it over the shared bridge, receives the answer and
// reads it. Package texts are UTF-8 here and GB18030 on the wire.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/DatasetLoader.h"
#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "client/ResultTable.h"
#include "client/RowStreamReader.h"

namespace scr {

class TXmlQuery {
 public:
  // Results of the integer operations besides the service's own error codes.
  static constexpr int kFailed = -1;
  static constexpr int kFillFailed = -3;
  static constexpr int kSizeMismatch = -5;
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
  // SELECT with the rows read while the answer arrives: each batch of rows goes to
  // rows as soon as it is read, and nothing is kept. For a large answer rows is
  // called on a thread of the call's own (RowReaderThread), never after the call
  // has returned. 0 or a code as Select gives (-3 when reading the rows or rows
  // itself failed).
  // The answer's sum is checked only at its end: a caller shows nothing of the rows
  // unless 0 comes back.
  int SelectRows(std::string_view sql, const RowStreamReader::BatchSink& rows);
  // Statements that return no rows (sent as INSERT).
  int ExecSql(std::string_view sql);
  // SELECT_PACKAGE: 0 and PackageSet() filled with the result, or a code: -5 when
  // the bytes the follow-ups carried do not add up to the announced size, -3 when
  // they are no dataset file (client/XmlQueryPackages.cpp).
  int SelectPackage(std::string_view sql);
  // SELECT_PRD: the scheme slnId of the open instance with the root query sql; 0
  // and PrdSet() holding the root table with its detail tables, or a code as above.
  int SelectPrd(std::string_view slnId, std::string_view sql);
  // Progress of a document transfer: bytes done of the total.
  using TransferProgress = std::function<void(int64_t done, int64_t total)>;
  // Uploads localFile; the name sent is localFile without the first
  // baseFolder.size() characters. 0, the service's code, -1 (no such file), -2 (no
  // answer to BEGIN or to a block), -3 (reading the file failed) or -5 (no answer
  // to FINISH). Result().docId is then the id the document was filed under
  // (client/XmlQueryFiles.cpp).
  int SendFile(const std::string& localFile, std::string_view baseFolder, std::string_view docId,
               int loadMode, bool createDir, const TransferProgress& progress = {});
  // Downloads a document into targetFolder as the name the service gives it plus its
  // extension; 0 and localPath, or a code: -5 when the bytes received do not add up
  // to the announced size (at once after an error answer), -3 when the local file
  // cannot be written, -10 on a check-code mismatch.
  int LoadFile(std::string_view docId, int verNo, int loadMode, const std::string& targetFolder,
               std::string& localPath, const TransferProgress& progress = {});
  // DISCONNECT; no answer is awaited.
  void SendDisconnect();
  const std::string& CurrentInstance() const { return bridge_.InstanceName(); }

  TdbProxySvBridge& Bridge() { return bridge_; }
  // The reading of the last response (result text, error code and text, rows).
  TPaxRec& Result() { return reader_.Rec(); }
  const ResponseReader& Reader() const { return reader_; }
  ResultTable& ResultSet() { return resultSet_; }
  const ResultTable& ResultSet() const { return resultSet_; }
  ResultTable& PackageSet() { return packageSet_; }
  const DatasetNode& PrdSet() const { return prdSet_; }
  int RequestCounter() const { return requestCounter_; }
  // For callers that continue a numbering (and for tests).
  void SetRequestCounter(int value) { requestCounter_ = value; }

 private:
  void NextVerifyCode();
  // The request number NextVerifyCode moves to.
  int FollowingRequestNumber() const;
  // Sends one package; notes a failure.
  bool Send(const std::string& package);
  // The body Send makes of a package (a block of a file: coded for the wire as
  // it was measured, WireCoding), and the sending of such a body.
  std::string CompressBlockPackage(const std::string& package) const;
  bool SendCompressed(const std::string& body);
  // Clears the reading, receives one package; 0 and the UTF-8 text, or the code.
  int Receive(std::string& text);
  // The check code the answer to the last request must carry.
  std::string VerifyNumber() const;
  bool CheckCodeMatches();
  // Sends a packaged request and collects the dataset file its follow-ups carry.
  int ReceivePackaged(std::string_view operation, std::string_view text, std::string& bytes);
  void Note(std::string_view text) const { bridge_.Note(text); }

  TdbProxySvBridge& bridge_;
  TPackage package_;
  ResponseReader reader_;
  ResultTable resultSet_;
  ResultTable packageSet_;
  DatasetNode prdSet_;
  int requestCounter_ = 0;
};

}  // namespace scr
