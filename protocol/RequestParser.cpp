/*
 * Reads one request package text with XmlScanner into a TRequest. A private reader walks the
 * scanner events once. Start tags fill the package flag, file facts, record data and parameters
 * from their attributes. Content is matched against the name of the most recent start or end tag,
 * which fills the operation, statements, local id and verify code. Limits on parameters and
 * statements throw std::length_error, and log lines per package are capped.
 */
#include "protocol/RequestParser.h"
#include "common/Hex.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "platform/db/FieldType.h"
#include "protocol/XmlScanner.h"

namespace scr {
namespace {

// A decimal floating-point number filling the whole text (a leading "+" allowed).
bool ParseDouble(std::string_view text, double& value) {
  // from_chars does not accept a leading "+", so it is removed first; "+2.5" gives 2.5, "2.5x"
  // fails because end stops short of the text's end, and "+" alone fails as empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The reading of one package: the current element and the request being filled.
class PackageReader {
 public:
  PackageReader(XmlScanner& scanner, const std::string& logPrefix)
      : scanner_(scanner), logPrefix_(logPrefix) {}

  TRequest Read() {
    // current_ holds the name of the last start or end tag seen, and Content is judged by it.
    for (auto e = scanner_.Next(); e != XmlScanner::Event::End; e = scanner_.Next()) {
      switch (e) {
        case XmlScanner::Event::Declaration:
          Log("XML Prolog: Version=" + std::string(scanner_.AttributeValue("version")) +
              " Encoding=" + std::string(scanner_.AttributeValue("encoding")));
          break;
        case XmlScanner::Event::StartTag:
          // StartTag runs before current_ is updated, so it reads the tag's name from the scanner
          // itself.
          StartTag();
          current_ = scanner_.Name();
          break;
        case XmlScanner::Event::EmptyTag:
          for (const auto& a : scanner_.Attributes()) {
            Log("  * Attribute " + std::string(a.name) + "=" + std::string(a.value));
          }
          break;
        case XmlScanner::Event::EndTag:
          current_ = scanner_.Name();
          break;
        case XmlScanner::Event::Content:
          Content(scanner_.Text());
          break;
        case XmlScanner::Event::End:
          break;
      }
    }
    return std::move(request_);
  }

 private:
  // The lines of one package are bounded: a package of nothing but empty tags
  // would otherwise write many times its size to the log.
  void Log(const std::string& line) {
    if (logged_ < RequestParser::kMaxLogLines) {
      WriteLog(logPrefix_ + line);
    } else if (logged_ == RequestParser::kMaxLogLines) {
      WriteLog(logPrefix_ + "  * ...");
    }
    ++logged_;
  }

  void StartTag() {
    // Element names are trimmed and compared case-insensitively, while attribute names below are
    // compared exactly.
    const std::string_view name = TrimView(scanner_.Name());
    if (IEquals(name, "PACKAGE")) {
      request_.packageFlag = true;
    } else if (IEquals(name, "FILEINFO")) {
      FileInfo();
    } else if (IEquals(name, "RECORDDATA")) {
      if (!scanner_.Attributes().empty()) {
        // The first attribute's value is taken whatever its name.
        request_.recordData = std::string(scanner_.Attributes().front().value);
      }
    } else if (IEquals(name, "params")) {
      if (const XmlAttribute* a = scanner_.FindAttributeExact("dest")) {
        request_.params.dest = std::string(a->value);
      }
    } else if (IEquals(name, "param")) {
      Param();
    }
  }

  void FileInfo() {
    for (const auto& a : scanner_.Attributes()) {
      if (a.name == "filename") {
        request_.fileName = std::string(a.value);
      } else if (a.name == "crccode") {
        // The value is parsed as 64 bits and then cut to its low 32, so 4294967297 gives 1; text
        // that is no number gives 0.
        request_.crcCode = static_cast<uint32_t>(ParseInt64(TrimView(a.value)).value_or(0));
      } else if (a.name == "filesize") {
        request_.fileSize = ParseInt64(TrimView(a.value)).value_or(0);
      } else if (a.name == "docid") {
        request_.docId = std::string(a.value);
      } else if (a.name == "createdir") {
        request_.createFolders = IEquals(TrimView(a.value), "true");
      } else if (a.name == "loadmode") {
        // A loadmode that is not a number leaves the earlier value.
        if (auto n = ParseInt32(TrimView(a.value))) request_.loadMode = *n;
      } else if (a.name == "verno") {
        request_.versionText = std::string(a.value);
      }
    }
  }

  // Attributes in the order they stand: isnull affects only a value after it.
  void Param() {
    // The check runs before adding, so at most kMaxParams parameters are kept and the next one
    // throws out of Parse.
    if (request_.params.Count() >= RequestParser::kMaxParams)
      throw std::length_error("请求的参数超过 " + std::to_string(RequestParser::kMaxParams) +
                              " 个");
    TFieldParam p;
    for (const auto& a : scanner_.Attributes()) {
      if (a.name == "paramName") {
        p.paramName = std::string(a.value);
      } else if (a.name == "isnull") {
        p.isnull = IEquals(TrimView(a.value), "true");
      } else if (a.name == "value") {
        // E.g. isnull="true" value="x" gives no value, while value="x" isnull="true" keeps "x"
        // with isnull set.
        if (p.isnull) {
          p.value.reset();
        } else {
          // The literal sequence stands for a line break in the client's text and becomes CR LF.
          p.value = ReplaceAll(a.value, "\\\\13;\\\\10;", "\r\n");
        }
      } else if (a.name == "buf") {
        p.buf = RequestParser::DecodeHex(a.value);
      } else if (a.name == "bindata") {
        p.bindata = RequestParser::DecodeHex(a.value);
      } else if (a.name == "binsize") {
        if (auto n = ParseInt64(TrimView(a.value))) p.binsize = *n;
      } else if (a.name == "datatype") {
        p.datatype = FieldTypeFromName(a.value);
      }
    }
    request_.params.Add(std::move(p));
  }

  void Content(std::string_view text) {
    const std::string element = UpperAscii(TrimView(current_));
    if (element == "OPERATION") {
      Operation op;
      // An unknown name leaves the operation as it was, INSERT by default.
      if (OperationFromName(UpperAscii(TrimView(text)), op)) request_.operation = op;
    } else if (element == "SQLSTR") {
      std::string sql = ReplaceAll(text, "&l&t;", "<");
      sql = ReplaceAll(sql, "&g&t;", ">");
      sql = ReplaceAll(sql, "&q&u;", "\"");
      // The factor is read only if OPERATION came before SQLSTR; it is reset each time so a later
      // non-number clears an earlier factor.
      if (request_.operation == kOpShakehand) {
        request_.transferFactor = 0;
        double factor = 0;
        request_.transferFactorRead = ParseDouble(TrimView(sql), factor);
        if (request_.transferFactorRead) request_.transferFactor = factor;
      }
      // A second sqlstr replaces the statements of the first.
      request_.statements = RequestParser::SplitStatements(sql);
    } else if (element == "LOCALID") {
      if (request_.operation == kOpShakehand) request_.localId = std::string(text);
    } else if (element == "VERIFYCODE") {
      request_.verifyCode = std::string(text);
    }
  }

  XmlScanner& scanner_;
  const std::string& logPrefix_;
  std::string current_;
  TRequest request_;
  size_t logged_ = 0;
};

}  // namespace

TRequest RequestParser::Parse(std::string_view text) const {
  XmlScanner scanner(text, true);
  PackageReader reader(scanner, logPrefix_);
  return reader.Read();
}

std::vector<std::string> RequestParser::SplitStatements(std::string_view text) {
  std::vector<std::string> items;
  // E.g. "a@@ b@@c" gives "a", " b"... no: "a", then "b" trimmed, then "c"; "a@@ b" gives "a" and
  // " b" since the last item keeps its leading blank; an empty text gives one empty item.
  std::string_view rest = TrimView(text);
  while (!rest.empty()) {
    const size_t at = rest.find("@@");
    // An "@@" at the start ends the split, so the rest, "@@" included, becomes the last item.
    if (at == std::string_view::npos || at == 0) break;
    // The count check comes before each split item, so the total, final item included, never
    // exceeds kMaxStatements.
    if (items.size() + 1 >= kMaxStatements)
      throw std::length_error("请求的语句超过 " + std::to_string(kMaxStatements) + " 条");
    items.emplace_back(TrimView(rest.substr(0, at)));
    rest.remove_prefix(at + 2);
  }
  items.emplace_back(rest);
  return items;
}

std::string RequestParser::DecodeHex(std::string_view hex) {
  return scr::DecodeHex(hex);
}

}  // namespace scr
