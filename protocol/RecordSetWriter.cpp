/*
 * Turns a query's columns and rows into the recordset element lines of a TResultInfo, writing
 * straight into its line buffer in GB18030. Each value's text goes through the value text rules in
 * AppendValueText and then through attribute escaping. AddColumn and UpdateColumn fill the column
 * list. Each row is BeginRow, AddValue once per column, then EndRow, which also lets TResultInfo
 * move full segments of rows to its compressor. Finish then writes the row count and STRUCT block,
 * either at the recorded start of the rows or through SetRowsHead once the rows went to segments.
 */
#include "protocol/RecordSetWriter.h"
#include "common/Hex.h"

#include <cstring>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/db/FieldType.h"
#include "protocol/ResultInfo.h"
#include "protocol/TextEscape.h"

namespace scr {
namespace {

constexpr std::string_view kCrLf = "\r\n";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when text[at..] has the digits and separators of pattern ("9" a digit).
bool Matches(std::string_view text, size_t at, std::string_view pattern) {
  // The length check comes first so the loop never reads past text; e.g. pattern "99:99" against
  // "07:05:09" matches at 0 but fails at 4, where only 4 characters remain.
  if (text.size() < at + pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[at + i];
    if (pattern[i] == '9' ? !IsDigit(c) : c != pattern[i]) return false;
  }
  return true;
}

constexpr std::string_view kDate = "9999-99-99";
constexpr std::string_view kTime = "99:99:99";
constexpr std::string_view kShortTime = "99:99";

// The time part of a text that starts with one, "" when there is none.
std::string TimeOf(std::string_view text, size_t at) {
  // The seconds form is tried first, so "07:05:09.25" gives "07:05:09" and "07:05" gives
  // "07:05:00"; anything after the matched part is dropped.
  if (Matches(text, at, kTime)) return std::string(text.substr(at, 8));
  if (Matches(text, at, kShortTime)) return std::string(text.substr(at, 5)) + ":00";
  return {};
}

bool AppendDateTime(std::string& out, int type, std::string_view text) {
  const bool hasDate = Matches(text, 0, kDate);
  std::string time;
  if (hasDate) {
    // A time is looked for only after a blank or "T" at index 10 with more than 11 characters, so
    // a bare date has no time.
    if (text.size() > 11 && (text[10] == ' ' || text[10] == 'T')) time = TimeOf(text, 11);
  } else {
    time = TimeOf(text, 0);
  }
  // Returning false makes AppendValueText append the text unchanged; a date and time without a
  // time part gets "00:00:00".
  switch (type) {
    case kFtDate:
      if (!hasDate) return false;
      out.append(text.substr(0, 10));
      return true;
    case kFtTime:
      if (time.empty()) return false;
      out.append(time);
      return true;
    default:  // date and time
      if (!hasDate) return false;
      out.append(text.substr(0, 10)).append(" ").append(time.empty() ? "00:00:00" : time);
      return true;
  }
}

bool AppendBoolean(std::string& out, std::string_view text) {
  const std::string_view t = TrimView(text);
  // The text is trimmed and compared case-insensitively, so " YES " gives "True" and "-1" also
  // counts as true; any other text returns false and is written as given.
  for (const char* yes : {"1", "t", "true", "y", "yes", "-1"}) {
    if (IEquals(t, yes)) {
      out.append("True");
      return true;
    }
  }
  for (const char* no : {"0", "f", "false", "n", "no"}) {
    if (IEquals(t, no)) {
      out.append("False");
      return true;
    }
  }
  return false;
}

// Types whose non-empty text form is their value text.
bool PassesUnchanged(int type) {
  // For these types AppendValueText would only append the text, so AddValue can escape it without
  // a copy into scratch_.
  return !IsBinaryFieldType(type) && !IsTextFieldType(type) && type != kFtDate && type != kFtTime &&
         type != kFtDateTime && type != kFtBoolean;
}

}  // namespace

std::string RowTagFor(std::string_view name) {
  std::string tag;
  // An empty name gives 0 here, which fails the start test, so its tag is "_"; e.g. "1 a/b"
  // becomes "_1_a_b".
  const auto first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  const bool goodStart = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                         first == '_' || first == ':' || first >= 0x80;
  if (!goodStart) tag.push_back('_');
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are kept, so multi-byte characters pass through whole.
    const bool bad = u <= ' ' || c == '=' || c == '>' || c == '/' || c == '<' || c == '&' ||
                     c == '"' || c == '\'';
    tag.push_back(bad ? '_' : c);
  }
  return tag;
}

void RecordSetWriter::AppendValueText(std::string& out, int type, bool isNull,
                                      std::string_view text) {
  if (isNull) {
    out.append("null");
    return;
  }
  // Whether an empty non-null text stays empty or becomes "null" depends only on KeepsEmptyText
  // for the type.
  if (text.empty()) {
    if (!KeepsEmptyText(type)) out.append("null");
    return;
  }
  if (IsBinaryFieldType(type)) {
    AppendHex(out, text);
    return;
  }
  if (IsTextFieldType(type)) {
    // Text without "&" cannot hold either marker, so the two replacements are skipped.
    if (text.find('&') == std::string_view::npos) {
      out.append(text);
    } else {
      out.append(ReplaceAll(ReplaceAll(text, "&l&t;", "<"), "&g&t;", ">"));
    }
    return;
  }
  switch (type) {
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
      if (AppendDateTime(out, type, text)) return;
      break;
    case kFtBoolean:
      if (AppendBoolean(out, text)) return;
      break;
    default:
      break;
  }
  out.append(text);
}

RecordSetWriter::RecordSetWriter(TResultInfo& info)
    : info_(info), rowsStart_(info.LineBuffer().size()) {}

void RecordSetWriter::AddColumn(std::string_view name, int type, int64_t size) {
  // The tag is converted to GB18030 because it is written straight into the GB18030 buffer; the
  // name stays UTF-8 for escaping in Finish.
  columns_.push_back({std::string(name), Utf8ToGb18030(RowTagFor(name)), type, size, false});
}

void RecordSetWriter::UpdateColumn(size_t col, int type, int64_t size) {
  // Only the type and size change; the tag and the first-row null flag stay as they were.
  columns_[col].type = type;
  columns_[col].size = size;
}

void RecordSetWriter::BeginRow() {
  next_ = 0;
  info_.LineBuffer().append("      <RECORD>").append(kCrLf);
}

void RecordSetWriter::AddValue(bool isNull, std::string_view text) {
  // Values past the last column are dropped, so the number of row elements always equals the
  // number of columns.
  if (next_ >= columns_.size()) return;
  Column& col = columns_[next_++];
  // Only the first row sets the flag written as ISNULL in STRUCT.
  if (rows_ == 0) col.firstRowNull = isNull;
  std::string& out = info_.LineBuffer();
  out.append("        <").append(col.tag);
  // The extra blank after "TRUE" lines VALUE up with the "FALSE" form.
  out.append(isNull ? " ISNULL=\"TRUE\"  VALUE=\"" : " ISNULL=\"FALSE\" VALUE=\"");
  if (isNull) {
    out.append("null");
  } else if (!text.empty() && PassesUnchanged(col.type)) {
    AppendEscapedAttribute(out, text);  // numbers and the like: no copy of their own
  } else {
    // scratch_ is reused across values, so its buffer does not need to be allocated again for each
    // value.
    scratch_.clear();
    AppendValueText(scratch_, col.type, false, text);
    AppendEscapedAttribute(out, scratch_);
  }
  out.append("\" ></").append(col.tag).append(">").append(kCrLf);
}

void RecordSetWriter::EndRow() {
  // Columns the caller left out are written as nulls, so that positions hold.
  while (next_ < columns_.size()) AddValue(true, {});
  std::string& out = info_.LineBuffer();
  out.append("      </RECORD>").append(kCrLf);
  ++rows_;
  // Called only after a whole row, so a segment hand-off never splits a RECORD.
  info_.RowsWritten(rowsStart_);
}

void RecordSetWriter::Finish() {
  std::string& out = info_.LineBuffer();
  // Without complete rows everything written since construction is dropped, including a row begun
  // with BeginRow but never ended.
  if (rows_ == 0) {
    out.resize(rowsStart_);
    return;
  }
  std::string head;
  auto line = [&head](int indent, std::string_view text) {
    head.append(static_cast<size_t>(indent), ' ').append(text).append(kCrLf);
  };
  line(4, "<recordset>");
  line(4, "<RECORDCOUNT>");
  line(4, std::to_string(rows_));
  line(4, "</RECORDCOUNT>");
  line(6, "<STRUCT>");
  for (const Column& c : columns_) {
    line(8, "<FIELD>");
    line(10, "<NAME>");
    head.append(10, ' ');
    AppendEscapedContent(head, c.name);
    head.append(kCrLf);
    line(10, "</NAME>");
    line(10, "<TYPE>");
    line(10, std::to_string(c.type));
    line(10, "</TYPE>");
    line(10, "<SIZE>");
    line(10, std::to_string(c.size));
    line(10, "</SIZE>");
    line(10, "<ISNULL>");
    line(10, c.firstRowNull ? "TRUE" : "FALSE");
    line(10, "</ISNULL>");
    line(8, "</FIELD>");
  }
  line(6, "</STRUCT>");
  // Once rows went to segments, the lines before rowsStart_ are no longer in the buffer, so the
  // head is kept aside for Build to put in front of the segments.
  if (info_.RowsInSegments()) {
    info_.SetRowsHead(std::move(head));
  } else {
    out.insert(rowsStart_, head);
  }
  // In the segmented case the buffer now holds only the rows since the last segment, so the
  // closing tag follows them.
  out.append("    </recordset>").append(kCrLf);
}

}  // namespace scr
