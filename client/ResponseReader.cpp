#include "client/ResponseReader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/StringUtil.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/XmlScanner.h"

namespace scr {
namespace {

// Reading states; the section states only rise.
enum State : int {
  kPackage = 2,
  kVerifyCode = 3,
  kResultCode = 4,
  kErrorCode = 5,
  kErrorInfo = 6,
  kSysTime = 7,
  kRecordSet = 8,
  kRecordCount = 9,
  kStruct = 10,
  kRecord = 11,
};

// Row sections from this size on are read in two halves at once.
constexpr size_t kHalvedRowText = size_t{1} << 20;

// The first row start tag ("<RECORD>" as the service writes it) from pos on.
size_t RowStartFrom(std::string_view text, size_t pos) {
  constexpr std::string_view kRowStart = "<RECORD>";
  return text.find(kRowStart, pos);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::optional<double> ParseDouble(std::string_view text, char separator) {
  std::string normal;
  if (separator != '.') {
    if (text.find('.') != std::string_view::npos) return std::nullopt;
    normal.assign(text);
    for (char& c : normal) {
      if (c == separator) c = '.';
    }
    text = normal;
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One attribute of a row element, value decoded.
struct RowAttribute {
  std::string_view name;
  std::string value;
};

// Parses the attributes of a tag from pos (just after its name) to its ">".
// Returns the position after the tag, or npos when the tag never closes; selfClosed
// tells an empty-element tag.
// attrs keeps its strings from call to call (no allocation per value); count says
// how many of them this tag filled.
size_t ParseRowAttributes(std::string_view text, size_t pos, std::vector<RowAttribute>& attrs,
                          size_t& count, bool& selfClosed) {
  count = 0;
  selfClosed = false;
  const size_t n = text.size();
  while (pos < n) {
    while (pos < n && IsBlank(text[pos])) ++pos;
    if (pos >= n) break;
    if (text[pos] == '>') return pos + 1;
    if (text[pos] == '/' && pos + 1 < n && text[pos + 1] == '>') {
      selfClosed = true;
      return pos + 2;
    }
    const size_t nameStart = pos;
    while (pos < n && !IsBlank(text[pos]) && text[pos] != '=' && text[pos] != '>') ++pos;
    if (count == attrs.size()) attrs.emplace_back();
    RowAttribute& attr = attrs[count];
    attr.value.clear();
    attr.name = text.substr(nameStart, pos - nameStart);
    if (attr.name.empty()) {
      ++pos;  // a stray character
      continue;
    }
    size_t look = pos;
    while (look < n && IsBlank(text[look])) ++look;
    if (look < n && text[look] == '=') {
      pos = look + 1;
      while (pos < n && IsBlank(text[pos])) ++pos;
      if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos];
        const size_t valueStart = ++pos;
        // The value ends at the first matching quote followed by blanks and then the
        // end of the tag or another name= pair, so a stray quote does not cut it.
        size_t close = text.find(quote, pos);
        while (close != std::string_view::npos) {
          size_t after = close + 1;
          while (after < n && IsBlank(text[after])) ++after;
          if (after >= n || text[after] == '>' || text.substr(after, 2) == "/>") break;
          size_t eq = after;
          while (eq < n && !IsBlank(text[eq]) && text[eq] != '=' && text[eq] != '>' &&
                 text[eq] != quote)
            ++eq;
          if (eq < n && eq > after && text[eq] == '=') break;
          close = text.find(quote, close + 1);
        }
        if (close == std::string_view::npos) return std::string_view::npos;
        XmlScanner::DecodeEntities(text.substr(valueStart, close - valueStart), attr.value);
        pos = close + 1;
      } else {
        const size_t valueStart = pos;
        while (pos < n && !IsBlank(text[pos]) && text[pos] != '>') ++pos;
        XmlScanner::DecodeEntities(text.substr(valueStart, pos - valueStart), attr.value);
      }
    }
    ++count;
  }
  return std::string_view::npos;
}

}  // namespace

std::string ResponseReader::UnescapeValue(std::string_view text) {
  std::string out = ReplaceAll(TrimView(text), "&l&t;", "<");
  out = ReplaceAll(out, "&g&t;", ">");
  return ReplaceAll(out, "&q&u;", "\"");
}

void ResponseReader::ReadResponse(std::string_view text) {
  const std::string_view body = TrimView(text);
  const size_t rows = ReadHead(body);
  if (rows != std::string_view::npos) ReadRows(body, rows);
}

size_t ResponseReader::ReadHead(std::string_view text) {
  state_ = 0;
  currentTag_.clear();
  checkCode_.clear();
  rec_.Clear();
  XmlScanner scanner(text);
  for (;;) {
    switch (scanner.Next()) {
      case XmlScanner::Event::End:
        return std::string_view::npos;
      case XmlScanner::Event::StartTag:
        // From the first row on, every start tag but RECORD is a column.
        if (XmlScanner::SameName(TrimView(scanner.Name()), "RECORD")) {
          state_ = kRecord;
          return scanner.Offset();
        }
        OnStartTag(scanner);
        break;
      case XmlScanner::Event::Content:
        OnContent(scanner.Text());
        break;
      default:
        break;  // declarations, end tags and empty-element tags are not read
    }
  }
}

void ResponseReader::OnStartTag(const XmlScanner& scanner) {
  const std::string_view name = TrimView(scanner.Name());
  currentTag_ = UpperAscii(name);
  const auto& attrs = scanner.Attributes();
  if (IEquals(name, "recorddata") && !attrs.empty()) {
    if (recordDataSink_) recordDataSink_(attrs.front().value);
    return;
  }
  if (IEquals(name, "filedata") && !attrs.empty()) {
    if (fileSink_) fileSink_(attrs.front().value);
    return;
  }
  if (IEquals(name, "recordinfo")) {
    if (const auto* a = scanner.FindAttributeExact("recorddatasize")) {
      if (auto v = ParseInt64(TrimView(a->value))) recordDataSize_ = *v;
    }
  }
  if (currentTag_ == "FILEINFO") {
    if (const auto* a = scanner.FindAttributeExact("docid")) {
      fileDocId_.assign(a->value);
      rec_.docId.assign(a->value);
    }
    if (const auto* a = scanner.FindAttributeExact("crccode")) {
      if (auto v = ParseInt64(TrimView(a->value))) fileCrc_ = *v;
    }
    if (const auto* a = scanner.FindAttributeExact("filesize")) {
      if (auto v = ParseInt64(TrimView(a->value))) fileSize_ = *v;
    }
    if (const auto* a = scanner.FindAttributeExact("extname")) fileExt_.assign(a->value);
  }
  auto rise = [this](int to) {
    if (state_ < to) state_ = to;
  };
  if (currentTag_ == "PACKAGE") {
    rec_.packageSeen = true;
    state_ = kPackage;
  } else if (currentTag_ == "RESULTCODE") {
    rise(kResultCode);
  } else if (currentTag_ == "VERIFYCODE") {
    if (state_ < kErrorCode) state_ = kVerifyCode;
  } else if (currentTag_ == "ERRORCODE") {
    rise(kErrorCode);
  } else if (currentTag_ == "ERRORINFO") {
    rise(kErrorInfo);
  } else if (currentTag_ == "SYS_TIME") {
    rise(kSysTime);
  } else if (currentTag_ == "RECORDSET") {
    rise(kRecordSet);
  } else if (currentTag_ == "RECORDCOUNT") {
    rise(kRecordCount);
  } else if (currentTag_ == "STRUCT") {
    rise(kStruct);
  } else if (currentTag_ == "NAME" && state_ == kStruct) {
    // The column exists from its NAME tag on, so that a column whose name is empty
    // (no content to report) keeps its place.
    rec_.Structure().Add(TPaxField());
  }
}

void ResponseReader::OnContent(std::string_view text) {
  switch (state_) {
    case kPackage:
      rec_.packageSeen = true;
      break;
    case kVerifyCode:
      checkCode_.assign(TrimView(text));
      break;
    case kResultCode:
      rec_.resultText.assign(text);
      break;
    case kErrorCode:
      if (auto v = ParseInt32(TrimView(text))) rec_.errorCode = *v;
      break;
    case kErrorInfo:
      // AFFECTEDCOUNT follows ERRORINFO without a state of its own: its number is
      // not the error text.
      if (currentTag_ == "ERRORINFO") rec_.errorText.assign(text);
      break;
    case kSysTime:
      rec_.systemTime.assign(text);
      break;
    case kRecordCount:
      if (auto v = ParseInt64(TrimView(text))) rec_.totalRecords = *v;
      break;
    case kStruct: {
      TPaxFields& columns = rec_.Structure();
      if (columns.Count() == 0) {
        break;
      } else if (currentTag_ == "NAME") {
        columns.Last().name.assign(text);
      } else if (currentTag_ == "TYPE") {
        if (auto v = ParseInt32(TrimView(text))) columns.Last().dataType = *v;
      } else if (currentTag_ == "SIZE") {
        if (auto v = ParseInt32(TrimView(text))) columns.Last().size = *v;
      } else if (currentTag_ == "ISNULL") {
        columns.Last().nullable = text.find("TRUE") != std::string_view::npos;
      }
      break;
    }
    default:
      break;
  }
}

void ResponseReader::SetValue(TPaxField& field, std::string_view value) const {
  if (value == "null") {
    // The writer's mark of a null. A text column that is not null really holds
    // the word.
    if (!(IsTextType(field.dataType) && !field.nullable)) {
      field.value = int64_t{0};
      return;
    }
  }
  switch (field.dataType) {
    case 2:
    case 3:
    case 4:
      if (auto v = ParseInt64(value)) field.value = *v;
      break;
    case 6:
    case 7:
    case 8:
      if (auto v = ParseDouble(value, decimalSeparator_)) field.value = *v;
      break;
    default:
      if (auto* text = std::get_if<std::string>(&field.value))
        text->assign(value);
      else
        field.value = std::string(value);
  }
}

void ResponseReader::ReadRows(std::string_view text, size_t pos) {
  // A row takes at least a few dozen bytes of text, which bounds what a hostile
  // RECORDCOUNT can reserve.
  if (rec_.totalRecords > 0)
    rec_.ReserveRecords(
        std::min<size_t>(static_cast<size_t>(rec_.totalRecords), (text.size() - pos) / 32 + 1));
  rec_.AddRecord();
  // A long row section is read in two halves at once: the second from a row start
  // near the middle into rows of its own, appended when the first half, read up to
  // that row start, ends exactly there (as it does in any text the service writes;
  // otherwise the first half reads on alone, as a single reading would).
  const size_t split = text.size() - pos >= kHalvedRowText
                           ? RowStartFrom(text, pos + (text.size() - pos) / 2)
                           : std::string_view::npos;
  size_t element = 0;  // position of the next column element in the current row
  TPaxRec tail;
  bool tailFailed = false;
  std::thread helper;
  if (split != std::string_view::npos) {
    tail.Structure() = rec_.Structure().Copy();
    try {
      helper = std::thread([&] {
        try {
          size_t tailElement = 0;
          ReadRowRange(text, split, text.size(), tail, tailElement);
        } catch (const std::exception&) {
          tailFailed = true;
        }
      });
    } catch (const std::system_error&) {
      // No second thread: one reading.
    }
  }
  if (!helper.joinable()) {
    ReadRowRange(text, pos, text.size(), rec_, element);
    return;
  }
  size_t reached = std::string_view::npos;
  try {
    reached = ReadRowRange(text, pos, split, rec_, element);
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  if (reached == split && !tailFailed)
    rec_.TakeRecords(tail);
  else if (reached != std::string_view::npos)
    ReadRowRange(text, reached, text.size(), rec_, element);
}

size_t ResponseReader::ReadRowRange(std::string_view text, size_t pos, size_t stop, TPaxRec& into,
                                    size_t& element, size_t* resume) const {
  TPaxFields* row = into.RecordCount() > 0 ? &into.Record(into.RecordCount() - 1) : nullptr;
  std::vector<RowAttribute> attrs;
  // The reading ends before the tag at pos: it does not close within text.
  const auto unfinished = [&] {
    if (resume != nullptr) *resume = pos;
    return std::string_view::npos;
  };
  while (pos < stop) {
    const size_t tag = text.find('<', pos);
    if (tag == std::string_view::npos) {
      pos = text.size();
      return unfinished();
    }
    pos = tag;
    if (pos >= stop) break;
    const std::string_view rest = text.substr(pos + 1);
    if (rest.empty()) return unfinished();
    if (IStartsWith(rest, "RECORD") &&
        (rest.size() == 6 || IsBlank(rest[6]) || rest[6] == '>' || rest[6] == '/')) {
      const size_t close = text.find('>', pos);
      if (close == std::string_view::npos) return unfinished();
      pos = close + 1;
      if (text[close - 1] == '/') continue;  // empty-element tags are not read
      row = &into.AddRecord();
      element = 0;
      continue;
    }
    if (row == nullptr) row = &into.AddRecord();
    // The column expected here, matched on the raw text so that any name will do.
    std::string_view name;
    TPaxField* field = nullptr;
    if (element < row->Count()) {
      const std::string_view expected = row->Item(element).name;
      if (!expected.empty() && IStartsWith(rest, expected) &&
          (rest.size() == expected.size() || IsBlank(rest[expected.size()]) ||
           rest[expected.size()] == '>' || rest[expected.size()] == '/')) {
        name = rest.substr(0, expected.size());
        field = &row->Item(element);
      }
    }
    if (field == nullptr) {
      if (rest.front() == '/' || rest.front() == '!' || rest.front() == '?') {
        // End tags do nothing; comments and declarations are not read.
        const size_t close = text.find('>', pos);
        if (close == std::string_view::npos) return unfinished();
        pos = close + 1;
        continue;
      }
      size_t end = 0;
      while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '>' &&
             !(rest[end] == '/' && end + 1 < rest.size() && rest[end + 1] == '>'))
        ++end;
      name = rest.substr(0, end);
      if (name.empty()) {
        ++pos;  // a "<" that starts no tag is text
        continue;
      }
    }
    bool selfClosed = false;
    size_t attrCount = 0;
    const size_t after =
        ParseRowAttributes(text, pos + 1 + name.size(), attrs, attrCount, selfClosed);
    if (after == std::string_view::npos)
      return unfinished();  // a tag that never closes ends the reading
    pos = after;
    if (selfClosed) continue;  // empty-element tags are not read
    if (field == nullptr && element < row->Count() &&
        IEquals(name, RowTagFor(row->Item(element).name))) {
      field = &row->Item(element);
    }
    if (field == nullptr) {
      std::string decoded;
      XmlScanner::DecodeEntities(TrimView(name), decoded);
      field = row->Find(decoded);
      // A tag that names no column stands for the column at its position (the
      // writer's stand-in for a name that cannot be a tag name); past the last
      // column it goes to the spare field.
      if (field == nullptr)
        field = element < row->Count() ? &row->Item(element) : &row->FindOrSpare(decoded);
    }
    ++element;
    for (size_t a = 0; a < attrCount; ++a) {
      const RowAttribute& attr = attrs[a];
      const std::string_view attrName = TrimView(attr.name);
      if (IEquals(attrName, "ISNULL"))
        field->nullable = IEquals(TrimView(attr.value), "TRUE");
      else if (IEquals(attrName, "VALUE"))
        SetValue(*field, attr.value);
    }
    // Skip the element's own end tag: a name that is not a valid tag name must not
    // be taken for something else.
    const std::string_view tail = text.substr(pos);
    if (tail.size() >= name.size() + 3 && tail.substr(0, 2) == "</" &&
        tail.substr(2, name.size()) == name && tail[2 + name.size()] == '>')
      pos += name.size() + 3;
  }
  return pos;
}

bool ResponseReader::FillResultSet(const TPaxRec& rec, ResultTable& table) const {
  try {
    SetColumns(rec.Structure(), table);
    AppendRows(rec, table);
    return true;
  } catch (const std::exception& e) {
    Note(std::string("FillResultSet: ") + e.what());
    return false;
  }
}

void ResponseReader::SetColumns(const TPaxFields& columns, ResultTable& table) {
  table.Reset();
  for (size_t i = 0; i < columns.Count(); ++i) {
    const TPaxField& column = columns.Item(i);
    ResultColumn def;
    def.name = column.name;
    def.type = column.dataType;
    def.size = IsTextType(column.dataType) ? column.size * 2 : 0;
    table.AddColumn(std::move(def));
  }
}

void ResponseReader::AppendRows(const TPaxRec& rec, ResultTable& table) {
  const size_t columns = table.ColumnCount();
  for (size_t r = 0; r < rec.RecordCount(); ++r) {
    const TPaxFields& row = rec.Record(r);
    table.BeginRow();
    for (size_t c = 0; c < columns && c < row.Count(); ++c) {
      const TPaxField& value = row.Item(c);
      if (value.nullable) {
        table.SetNull(c);
      } else if (const auto* s = std::get_if<std::string>(&value.value)) {
        table.SetCell(c, *s);
      } else {
        table.SetCell(c, value.ValueText());
      }
    }
    table.PostRow();
  }
}

}  // namespace scr
