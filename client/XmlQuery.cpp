/*
 * Sends query packages through the bridge and reads their answers. Each request first advances the
 * verify code, and the package goes out unchanged when it is ASCII, otherwise converted to
 * GB18030. The answer is converted back to UTF-8 and read by the ResponseReader. Select reads the
 * whole answer into resultSet_. SelectRows reads the rows as the pieces arrive and hands them to
 * the caller's sink. An answer is accepted only when its check code equals the current request
 * number.
 */
#include "client/XmlQuery.h"

#include <optional>

#include "client/RowReaderThread.h"
#include "common/Gb18030PieceDecoder.h"
#include "common/TextCodec.h"
#include "protocol/WireCoding.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

// ASCII text is the same in both encodings, so the conversion is skipped.
std::string ToWire(const std::string& text) {
  return IsAscii(text) ? text : Utf8ToGb18030(text);
}

}  // namespace

// The reader's notes go out through the query's own Note.
TXmlQuery::TXmlQuery(TdbProxySvBridge& bridge) : bridge_(bridge) {
  reader_.SetNoteSink([this](std::string_view note) { Note(note); });
}

int TXmlQuery::FollowingRequestNumber() const {
  // Wraps around: at kMaxRequestNumber or above the next number is 0, otherwise it is the counter
  // plus one.
  return requestCounter_ >= kMaxRequestNumber ? 0 : requestCounter_ + 1;
}

void TXmlQuery::NextVerifyCode() {
  // Must run before each package is built, because CheckCodeMatches compares against
  // requestCounter_.
  requestCounter_ = FollowingRequestNumber();
  package_.SetVerifyCode(std::to_string(requestCounter_));
  Note("verify code " + package_.VerifyCode());
}

bool TXmlQuery::Send(const std::string& package) {
  const bool sent = bridge_.SendPackage(ToWire(package));
  if (!sent) Note("发送数据失败！");
  return sent;
}

std::string TXmlQuery::CompressBlockPackage(const std::string& package) const {
  return ZlibCompress(ToWire(package),
                      WireCoding::ForBody(bridge_.Compression(), bridge_.DeliveryRate()));
}

bool TXmlQuery::SendCompressed(const std::string& body) {
  const bool sent = bridge_.SendCompressedPackage(body);
  if (!sent) Note("发送数据失败！");
  return sent;
}

int TXmlQuery::Receive(std::string& text) {
  // Cleared first, so a failed receive leaves no fields of an earlier answer in the record.
  reader_.Rec().Clear();
  // The text is converted straight out of the inflated buffer.
  const int code = bridge_.ReceivePackage(text, [](std::string_view raw, std::string& out) {
    if (IsAscii(raw))
      out.assign(raw);
    else
      out = Gb18030ToUtf8(raw);
  });
  if (code != 0) {
    Note("error code :" + std::to_string(code));
    return code;
  }
  return 0;
}

std::string TXmlQuery::VerifyNumber() const {
  return std::to_string(requestCounter_);
}

bool TXmlQuery::CheckCodeMatches() {
  if (reader_.CheckCode() == VerifyNumber()) return true;
  Note("与数据传输服务器进行通讯时出现了严重的包错误，通讯被迫终止。");
  return false;
}

bool TXmlQuery::ShakeHand() {
  NextVerifyCode();
  // The result of Send is not checked; success rests only on a receive code of 0.
  Send(package_.BuildSql("SHAKEHAND", TPackage::FloatText(bridge_.TransferRate())));
  std::string text;
  return Receive(text) == 0;
}

void TXmlQuery::GetInstanceList(std::string& list) {
  list.clear();
  NextVerifyCode();
  if (!Send(package_.BuildSql("INSTANCE_LIST", " "))) return;
  std::string text;
  if (Receive(text) != 0) return;
  Note(text);
  reader_.ReadResponse(text);
  list = reader_.Rec().resultText;
}

bool TXmlQuery::OpenInstance(std::string_view instance, std::string_view user,
                             std::string_view password) {
  NextVerifyCode();
  Send(package_.BuildOpenInstance("OPEN_INSTANCE", instance, user, password));
  std::string text;
  if (Receive(text) != 0) return false;
  reader_.ReadResponse(text);
  // The instance name is stored only when the answer reports error code 0.
  if (reader_.Rec().errorCode != 0) return false;
  bridge_.SetInstanceName(std::string(instance));
  return true;
}

int TXmlQuery::Select(std::string_view sql) {
  if (!bridge_.IsConnected()) return kNotConnected;
  NextVerifyCode();
  if (!Send(package_.BuildSql("SELECT", sql))) return kFailed;
  std::string text;
  if (const int code = Receive(text); code != 0) return code;
  reader_.ReadResponse(text);
  int code = reader_.Rec().errorCode;
  // A mismatched check code replaces the answer's error code, and the result set is then not
  // filled.
  if (!CheckCodeMatches()) code = kCheckCodeMismatch;
  if (code == 0 && !reader_.FillResultSet(reader_.Rec(), resultSet_)) code = kFillFailed;
  return code;
}

int TXmlQuery::SelectRows(std::string_view sql, const RowStreamReader::BatchSink& rows) {
  if (!bridge_.IsConnected()) return kNotConnected;
  NextVerifyCode();
  if (!Send(package_.BuildSql("SELECT", sql))) return kFailed;
  reader_.Rec().Clear();
  // Rows are handed on only from an answer to this request that reports no error.
  std::optional<bool> accepted;
  RowStreamReader stream(reader_, [&](const ResultTable& batch) {
    if (!accepted) accepted = reader_.Rec().errorCode == 0 && reader_.CheckCode() == VerifyNumber();
    if (*accepted) rows(batch);
  });
  // This thread receives, inflates and converts the text; the rows are read on another.
  RowReaderThread rowReading(stream);
  Gb18030PieceDecoder decoder([&rowReading](std::string_view utf8) { rowReading.Feed(utf8); });
  const int received =
      bridge_.ReceivePackageStreamed([&decoder](std::string_view raw) { decoder.Feed(raw); });
  if (received != 0) {
    Note("error code :" + std::to_string(received));
    return received;
  }
  decoder.Finish();
  // False when the reader or the row sink threw.
  if (!rowReading.Finish()) return kFillFailed;
  int code = reader_.Rec().errorCode;
  if (!CheckCodeMatches()) code = kCheckCodeMismatch;
  return code;
}

int TXmlQuery::ExecSql(std::string_view sql) {
  if (!bridge_.IsConnected()) return kNotConnected;
  NextVerifyCode();
  if (!Send(package_.BuildSql("INSERT", sql))) return kFailed;
  std::string text;
  if (const int code = Receive(text); code != 0) return code;
  Note(text);
  reader_.ReadResponse(text);
  // The answer's error code; no check code comparison is made here.
  return reader_.Rec().errorCode;
}

void TXmlQuery::SendDisconnect() {
  NextVerifyCode();
  Send(package_.BuildDisconnect("DISCONNECT", TPackage::FloatText(bridge_.TransferRate()), ""));
}

}  // namespace scr
