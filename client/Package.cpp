/*
 * Builds the text of one request package. Each Build method calls Begin, which clears the line
 * buffer and writes the package, version and operation lines plus an optional verify-code block.
 * It then adds its own body lines, and Finish closes the package, joins every line with CR LF and
 * empties the buffer. Because lines_ is shared state, the Begin, add and Finish steps must run in
 * that order within one call. Text blocks are escaped with EscapeSql, while attribute values go in
 * as given.
 */
#include "client/Package.h"
#include "common/Hex.h"

#include <charconv>
#include <cmath>

namespace scr {
namespace {

// Indents of two, four and eight blanks give header lines, section tags and section contents their
// depth.
constexpr std::string_view kIndent2 = "  ";
constexpr std::string_view kIndent4 = "    ";
constexpr std::string_view kIndent8 = "        ";
constexpr std::string_view kCrLf = "\r\n";

// " name=\"value\"", values unescaped.
void AppendAttribute(std::string& line, std::string_view name, std::string_view value) {
  // The leading blank lets calls chain after "<fileinfo "; for example, the name filename with the
  // value a.txt adds ` filename="a.txt"`.
  line += ' ';
  line += name;
  line += "=\"";
  line += value;
  line += '"';
}

}  // namespace

void TPackage::Begin(std::string_view operation, bool withVerifyCode) {
  // Clearing first drops any package left unfinished, so every Build starts from an empty buffer.
  lines_.clear();
  AddLine("", "<package>");
  AddLine(kIndent2, "<packageversion>" + packageVersion_ + "</packageversion>");
  std::string op = "<operation>";
  op += operation;
  op += "</operation>";
  AddLine(kIndent2, op);
  // Only BuildDisconnect passes false here.
  if (withVerifyCode) {
    AddLine(kIndent4, "<VERIFYCODE>");
    AddLine(kIndent4, verifyCode_);
    AddLine(kIndent4, "</VERIFYCODE>");
  }
}

void TPackage::AddLine(std::string_view indent, std::string_view text) {
  std::string line;
  line.reserve(indent.size() + text.size());
  line += indent;
  line += text;
  lines_.push_back(std::move(line));
}

void TPackage::AddTextBlock(std::string_view escaped) {
  AddLine(kIndent4, "<sqlstr>");
  // AddTextBlock does not escape, so callers pass text that EscapeSql has already escaped.
  AddLine(kIndent8, escaped);
  AddLine(kIndent4, "</sqlstr>");
}

std::string TPackage::Finish() {
  AddLine("", "</package>");
  size_t total = 0;
  // Summing first lets the join allocate once; lines of 9 and 20 characters need 9+2+20+2 = 33
  // bytes.
  for (const auto& line : lines_) total += line.size() + kCrLf.size();
  std::string text;
  text.reserve(total);
  for (const auto& line : lines_) {
    text += line;
    text += kCrLf;
  }
  // Emptying the buffer here leaves the builder ready for the next Begin.
  lines_.clear();
  return text;
}

std::string TPackage::BuildSql(std::string_view operation, std::string_view text) {
  Begin(operation, true);
  AddTextBlock(EscapeSql(text));
  return Finish();
}

std::string TPackage::BuildOpenInstance(std::string_view operation, std::string_view instance,
                                        std::string_view user, std::string_view password) {
  Begin(operation, true);
  std::string text = EscapeSql(instance);
  // Each part is escaped on its own and joined with " @@ "; instance a, user b and password c give
  // "a @@ b @@ c @@ true".
  text += " @@ ";
  text += EscapeSql(user);
  text += " @@ ";
  text += EscapeSql(password);
  text += " @@ ";
  text += "true";
  AddTextBlock(text);
  return Finish();
}

std::string TPackage::BuildDisconnect(std::string_view operation, std::string_view text,
                                      std::string_view localId) {
  Begin(operation, false);
  AddTextBlock(EscapeSql(text));
  AddLine(kIndent4, "<LOCALID>");
  AddLine(kIndent8, localId);
  AddLine(kIndent4, "</LOCALID>");
  return Finish();
}

std::string TPackage::BuildFileSend(std::string_view operation, std::string_view fileName,
                                    bool createDir, int loadMode, std::string_view docId,
                                    uint32_t crc, uint64_t size) {
  Begin(operation, true);
  std::string line = "<fileinfo ";
  AppendAttribute(line, "filename", fileName);
  // The CRC and size are written as unsigned decimal text.
  AppendAttribute(line, "crccode", std::to_string(crc));
  AppendAttribute(line, "filesize", std::to_string(size));
  AppendAttribute(line, "createdir", BoolText(createDir));
  AppendAttribute(line, "docid", docId);
  AppendAttribute(line, "loadmode", std::to_string(loadMode));
  line += '>';
  AddLine(kIndent4, line);
  AddLine(kIndent4, "</fileinfo>");
  return Finish();
}

std::string TPackage::BuildFileData(std::string_view operation, std::string_view fileName,
                                    std::string_view block, uint32_t crc, uint64_t size) {
  Begin(operation, true);
  std::string line = "<fileinfo ";
  AppendAttribute(line, "filename", fileName);
  AppendAttribute(line, "crccode", std::to_string(crc));
  AppendAttribute(line, "filesize", std::to_string(size));
  line += '>';
  AddLine(kIndent4, line);
  AddLine(kIndent4, "</fileinfo>");
  std::string data = "<recorddata ";
  // The block goes in as hexadecimal text, and an empty block becomes "EMPTY()".
  AppendAttribute(data, "value", BytesToHex(block));
  data += '>';
  AddLine(kIndent4, data);
  AddLine(kIndent4, "</recorddata>");
  return Finish();
}

std::string TPackage::BuildFileLoad(std::string_view operation, std::string_view fileName,
                                    int verNo, int loadMode, std::string_view docId) {
  Begin(operation, true);
  std::string line = "<fileinfo ";
  AppendAttribute(line, "filename", fileName);
  // A load request carries no file yet, so the CRC and size are written as "0".
  AppendAttribute(line, "crccode", "0");
  AppendAttribute(line, "filesize", "0");
  AppendAttribute(line, "docid", docId);
  AppendAttribute(line, "loadmode", std::to_string(loadMode));
  AppendAttribute(line, "verno", std::to_string(verNo));
  line += '>';
  AddLine(kIndent4, line);
  AddLine(kIndent4, "</fileinfo>");
  return Finish();
}

std::string TPackage::EscapeSql(std::string_view text) {
  std::string out;
  // One sixteenth extra covers a few expansions, since each escaped character grows by three or
  // four bytes.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // For example, "a<b&c" becomes "a&lt;b&amp;c"; quotes and every other character pass
    // unchanged.
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string TPackage::BytesToHex(std::string_view bytes) {
  if (bytes.empty()) return "EMPTY()";
  return ToHex(bytes);
}

std::string TPackage::FloatText(double value) {
  // Negative zero compares equal to 0.0, so it also gives "0", as do NaN and both infinities.
  if (value == 0.0 || !std::isfinite(value)) return "0";
  char buf[64];
  // General format without a precision gives the shortest text that reads back to the same value;
  // a conversion error falls back to "0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace scr
