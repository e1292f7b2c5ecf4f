// The packaged answers of the query object: SELECT_PACKAGE and SELECT_PRD. The
// service answers with a first package that announces the size of a dataset file,
// then sends the file in follow-up packages without waiting; the bytes are
// collected in memory and loaded from there.
#include <string>

#include "client/XmlQuery.h"

#include "common/Hex.h"

namespace scr {
namespace {

constexpr int64_t kReserveLimit = int64_t{1} << 28;

}  // namespace

int TXmlQuery::ReceivePackaged(std::string_view operation, std::string_view text,
                               std::string& bytes) {
  bytes.clear();
  if (!bridge_.IsConnected()) return kNotConnected;
  NextVerifyCode();
  if (!Send(package_.BuildSql(operation, text))) return kFailed;
  std::string response;
  if (const int code = Receive(response); code != 0) return code;
  reader_.ReadResponse(response);
  if (!CheckCodeMatches()) return kCheckCodeMismatch;
  if (const int code = reader_.Rec().errorCode; code != 0) return code;

  const int64_t size = reader_.RecordDataSize();
  // The size comes from the wire: reserve only what a sane answer can hold.
  if (size > 0 && size <= kReserveLimit) bytes.reserve(static_cast<size_t>(size));
  reader_.SetRecordDataSink([&bytes](std::string_view hex) { AppendDecodedHex(bytes, hex); });
  while (static_cast<int64_t>(bytes.size()) < size) {
    std::string next;
    if (Receive(next) != 0) break;
    reader_.ReadResponse(next);
    // A follow-up whose data the service could not read ends the series.
    if (reader_.Rec().errorCode != 0) break;
  }
  reader_.SetRecordDataSink(nullptr);
  if (bytes.empty() || static_cast<int64_t>(bytes.size()) != size) return kSizeMismatch;
  return 0;
}

int TXmlQuery::SelectPackage(std::string_view sql) {
  std::string bytes;
  if (const int code = ReceivePackaged("SELECT_PACKAGE", sql, bytes); code != 0) return code;
  std::string error;
  if (!DatasetLoader::Load(bytes, packageSet_, &error)) {
    Note(error);
    return kFillFailed;
  }
  return 0;
}

int TXmlQuery::SelectPrd(std::string_view slnId, std::string_view sql) {
  std::string text(slnId);
  text += "@@";
  text += sql;
  std::string bytes;
  if (const int code = ReceivePackaged("SELECT_PRD", text, bytes); code != 0) return code;
  std::string error;
  if (!DatasetLoader::LoadNested(bytes, prdSet_, &error)) {
    Note(error);
    return kFillFailed;
  }
  return 0;
}

}  // namespace scr
