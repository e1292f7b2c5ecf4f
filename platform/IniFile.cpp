#include "platform/IniFile.h"

// Header-only use: the templates are instantiated here for our own name order.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/FileContent.h"

namespace scr {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// SimpleIni keeps the entries above the first section header in a section with
// an empty name, which it writes first and without a header. A header "[]" of
// the file is read under this name instead (U+DC00, which decoding never gives),
// so its section stays where it was and is written as "[]" again.
constexpr std::string_view kEmptyHeaderName = "\xED\xB0\x80";

// Case-blind order for names. The text is UTF-8 here, whose multi-byte
// characters consist of bytes 0x80 and above only, so folding ASCII letters
// byte by byte never touches a part of another character.
struct NameLess {
  bool operator()(const char* left, const char* right) const {
    for (; *left && *right; ++left, ++right) {
      const auto a = static_cast<unsigned char>(LowerAscii(*left));
      const auto b = static_cast<unsigned char>(LowerAscii(*right));
      if (a != b) return a < b;
    }
    return *right != 0;
  }
};

using Ini = CSimpleIniTempl<char, NameLess, SI_ConvertA<char>>;

template <typename Names>
std::vector<const char*> InLoadOrder(Names names) {
  names.sort(typename Ini::Entry::LoadOrder());
  std::vector<const char*> out;
  for (const auto& e : names) out.push_back(e.pItem);
  return out;
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  text = TrimView(text);
  std::string_view hex;
  if (!text.empty() && text.front() == '$')
    hex = text.substr(1);
  else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    hex = text.substr(2);
  else
    return ParseInt32(text);
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Values hold no line breaks (multi-line values are off), so every LF ends a line.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A line without the blanks SimpleIni skips around it (other control characters
// are text to it, and so a line that begins with one is no comment).
std::string_view TrimLine(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// The first lines (trimmed) of the comments that stand right below an entry or
// a section header, with no blank line above them.
using CommentSet = std::set<std::string, std::less<>>;

// Whether the text ends with the escape form (see Gb18030ToUtf8Lossless) of a byte
// that did not decode although it may begin a character (0x81..0xFE).
bool EndsWithUndecodedLeadByte(std::string_view text) {
  if (text.size() < 3) return false;
  const auto at = [&](size_t back) { return static_cast<unsigned char>(text[text.size() - back]); };
  if (at(3) != 0xED || (at(2) != 0xB2 && at(2) != 0xB3) || (at(1) & 0xC0) != 0x80) return false;
  const unsigned byte = (((at(2) & 0x3Fu) << 6) | (at(1) & 0x3Fu)) & 0xFFu;
  return byte >= 0x81 && byte <= 0xFE;
}

// SimpleIni's output with the file's own layout. SimpleIni ends a section's last
// line and then writes two more line ends before the next section (or before a
// comment that opens it): one blank line is kept. Before a key's comment it
// writes one more line end: a blank line only where the file had one. When the
// comment lines that open the file ran straight into its first entry
// (`joinedHead`), the gap SimpleIni puts after them is dropped. Comment lines
// and values are written in pieces of their own (an empty one for an empty
// line), so line ends in a row are always these gaps.
class LayoutWriter : public Ini::OutputWriter {
 public:
  LayoutWriter(std::string& out, bool joinedHead, const CommentSet& joinedComments)
      : out_(out), joinedHead_(joinedHead), joinedComments_(joinedComments) {}
  void Write(const char* piece) override {
    const std::string_view text(piece);
    if (text == SI_NEWLINE_A) {
      ++lineEnds_;
      if (lineEnds_ == 1) out_ += text;
      if (lineEnds_ == 3 && !joinedHead_) out_ += text;  // the gap before a section
      if (lineEnds_ == 3) joinedHead_ = false;
      return;
    }
    if (lineEnds_ == 2 && !joinedComments_.contains(TrimLine(text)))
      out_ += SI_NEWLINE_A;  // the blank line above a key's comment
    lineEnds_ = 0;
    if (text == "[") joinedHead_ = false;  // past the head: a section begins
    if (text == kEmptyHeaderName) return;
    // A byte that did not decode and ends a section name was followed by a blank
    // in the file (a byte that may follow it in a character would have decoded
    // with it); written right before "]", it would now decode with the bracket.
    if (text == "]" && EndsWithUndecodedLeadByte(out_)) out_ += ' ';
    out_ += text;
  }

 private:
  std::string& out_;
  bool joinedHead_;
  const CommentSet& joinedComments_;
  int lineEnds_ = 0;
};

// Takes the next line off the text. SimpleIni ends a line at LF, CR LF or a lone CR.
std::string_view TakeLine(std::string_view& text) {
  const size_t end = std::min(text.find_first_of("\r\n"), text.size());
  const std::string_view line = text.substr(0, end);
  const bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
  text.remove_prefix(std::min(text.size(), end + (crLf ? 2 : 1)));
  return line;
}

// See CommentSet.
CommentSet JoinedComments(std::string_view text) {
  CommentSet joined;
  bool afterEntry = false;  // the line above is an entry or a section header
  bool inComment = false;
  while (!text.empty()) {
    const std::string_view line = TrimLine(TakeLine(text));
    const bool comment = !line.empty() && (line.front() == ';' || line.front() == '#');
    if (comment && !inComment && afterEntry) joined.emplace(line);
    inComment = comment;
    afterEntry = !line.empty() && !comment;
  }
  return joined;
}

// Whether the text opens with comment lines (from the first column, as SimpleIni
// takes them for the file's comment) that run straight into an entry, with no
// blank line between.
bool HeadCommentJoined(std::string_view text) {
  bool comment = false;
  while (!text.empty()) {
    const std::string_view line = TakeLine(text);
    if (TrimLine(line).empty()) return false;
    if (line.front() != ';' && line.front() != '#') return comment;
    comment = true;
  }
  return false;
}

// Whether SimpleIni reads a (trimmed) line as a section header or an entry; it
// drops other lines that are no comment.
bool ReadsAsEntry(std::string_view line) {
  if (line.empty() || line.front() == ';' || line.front() == '#') return false;
  return line.front() == '[' || (line.front() != '=' && line.find('=') != std::string_view::npos);
}

// The lines after the file's last entry (comments, blank lines and lines that
// read as nothing), which SimpleIni does not keep; LF line ends. A lone CR ends a
// line for SimpleIni too, and is kept as it is. Empty when there are none or when
// the file has no entry at all (its comment is then the file's comment).
std::string TailComment(std::string_view text) {
  size_t tailStart = text.size();
  bool comment = false;
  for (size_t end = text.size();;) {
    const size_t lineEnd = end == 0 ? std::string_view::npos : text.find_last_of("\r\n", end - 1);
    const size_t start = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
    const std::string_view line = TrimLine(text.substr(start, end - start));
    if (ReadsAsEntry(line)) break;  // the last entry
    if (start == 0) return {};
    comment = comment || !line.empty();
    tailStart = start;
    end = lineEnd;
    if (end > 0 && text[end] == '\n' && text[end - 1] == '\r') --end;  // one line end
  }
  if (!comment) return {};
  std::string tail;
  for (size_t i = tailStart; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') tail += text[i];
  }
  return tail;
}

// SimpleIni skips a line that opens a section name and does not close it on that
// line, but then files the entries below it under a name that runs on into them, and
// a save writes that name across lines. Such a line is handed over as a comment
// instead: the entries below stay in the section they are in, and the line is kept.
std::string UnclosedSectionLinesAsComments(std::string text) {
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const size_t first = text.find_first_not_of(" \t", start);
    if (first < end && text[first] == '[' && text.find(']', first) >= end) {
      text.insert(start, 1, ';');
      start = end + 2;
    } else {
      start = end + 1;
    }
  }
  return text;
}

// Gives every header "[]" the name kEmptyHeaderName, unless entries stand above the
// first header: SimpleIni then keeps the entries of both under the empty name, in
// their order, at the top of the file. True when a header was named.
bool NameEmptyHeaders(std::string& text) {
  bool named = false;
  bool aboveFirstHeader = true;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const size_t first = text.find_first_not_of(" \t", start);
    if (first < end && text[first] == '[') {
      aboveFirstHeader = false;
      const size_t close = text.find_first_not_of(" \t", first + 1);
      if (close < end && text[close] == ']') {
        text.insert(first + 1, kEmptyHeaderName);
        named = true;
        start = end + kEmptyHeaderName.size() + 1;
        continue;
      }
    } else if (aboveFirstHeader && first < end && text[first] != ';' && text[first] != '#' &&
               text[first] != '=' && text.find('=', first) < end) {
      return false;  // an entry above the first header
    }
    start = end + 1;
  }
  return named;
}

// A name or value as SimpleIni takes it: NUL-terminated, alive to the end of
// the call it is passed to.
struct CText {
  std::string text;
  operator const char*() const { return text.c_str(); }
};
CText Name(std::string_view text) {
  return {std::string(text)};
}

}  // namespace

std::string_view IniFile::SectionName(std::string_view section) const {
  return section.empty() && emptyHeader_ ? kEmptyHeaderName : section;
}

struct IniFile::Data {
  Ini ini{false, false, false};  // not UTF-8, no repeated keys, no multi-line values
  CommentSet joinedComments;
  Data() { ini.SetSpaces(false); }
};

IniFile::IniFile(std::filesystem::path path)
    : path_(std::move(path)), data_(std::make_unique<Data>()) {
  Reload();
}

IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

bool IniFile::Reload() {
  data_ = std::make_unique<Data>();
  existed_ = false;
  utf8File_ = false;
  headCommentJoined_ = false;
  emptyHeader_ = false;
  tailComment_.clear();
  unreadTail_.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return true;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = std::move(buffer).str();
  if (in.bad()) return false;
  existed_ = true;
  if (std::string_view(text).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    utf8File_ = true;
    text.erase(0, kUtf8Bom.size());
  }
  // SimpleIni reads up to the first NUL byte: the line that holds one and all after
  // it are kept as they are, unread, and written back after the rest.
  if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    const size_t lineEnd = text.find_last_of("\r\n", nul);
    const size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    unreadTail_ = text.substr(lineStart);
    text.resize(lineStart);
  }
  if (text.find("\r\n") != std::string::npos) crlf_ = true;
  // Parsed as decoded text: GB18030 second bytes include "[", "]", "\\" and letters.
  // A byte that does not decode is carried through and written back as it was.
  if (!utf8File_) text = Gb18030ToUtf8Lossless(text);
  text = UnclosedSectionLinesAsComments(std::move(text));
  emptyHeader_ = NameEmptyHeaders(text);
  headCommentJoined_ = HeadCommentJoined(text);
  tailComment_ = TailComment(text);
  data_->joinedComments = JoinedComments(text);
  // SimpleIni takes a byte-order mark at the start for its own; with one more in
  // front, a U+FEFF that begins the first line stays part of it.
  if (text.starts_with(kUtf8Bom)) text.insert(0, kUtf8Bom);
  return data_->ini.LoadData(text) >= 0;
}

bool IniFile::SaveAs(const std::filesystem::path& file, std::optional<mode_t> mode) const {
  std::string text;
  LayoutWriter writer(text, headCommentJoined_, data_->joinedComments);
  if (data_->ini.Save(writer, /*addSignature=*/false) < 0) return false;
  text += tailComment_;
  if (!utf8File_) text = Utf8ToGb18030Lossless(text);
  // GB18030 text that begins with these bytes would be read back as UTF-8.
  if (!utf8File_ && text.starts_with(kUtf8Bom)) text.insert(0, SI_NEWLINE_A);
  if (crlf_) text = WithCrLf(text);
  if (utf8File_) text.insert(0, kUtf8Bom);
  text += unreadTail_;

  return ReplaceFileContent(file, text, nullptr, mode);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  const char* value = data_->ini.GetValue(Name(SectionName(section)), Name(key), nullptr);
  return value ? std::string(value) : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const char* value = data_->ini.GetValue(Name(SectionName(section)), Name(key), nullptr);
  if (!value) return defaultValue;
  return ParseIniInteger(value).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  const char* value = data_->ini.GetValue(Name(SectionName(section)), Name(key), nullptr);
  if (!value) return defaultValue;
  const std::string_view text = TrimView(value);
  if (auto number = ParseIniInteger(text)) return *number != 0;
  if (IEquals(text, "true") || IEquals(text, "yes")) return true;
  if (IEquals(text, "false") || IEquals(text, "no")) return false;
  return defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  data_->ini.SetValue(Name(SectionName(section)), Name(key), Name(value));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const {
  return data_->ini.GetSection(Name(SectionName(section))) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return data_->ini.KeyExists(Name(SectionName(section)), Name(key));
}

std::vector<std::string> IniFile::Sections() const {
  Ini::TNamesDepend names;
  data_->ini.GetAllSections(names);
  std::vector<std::string> out;
  for (const char* name : InLoadOrder(names))
    out.emplace_back(name == kEmptyHeaderName ? std::string_view() : std::string_view(name));
  return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  Ini::TNamesDepend names;
  data_->ini.GetAllKeys(Name(SectionName(section)), names);
  std::vector<std::string> out;
  for (const char* name : InLoadOrder(names)) out.emplace_back(name);
  return out;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  data_->ini.Delete(Name(SectionName(section)), Name(key));
}

void IniFile::EraseSection(std::string_view section) {
  data_->ini.Delete(Name(SectionName(section)), nullptr);
}

}  // namespace scr
