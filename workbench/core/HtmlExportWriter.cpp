/*
 * Writes a table as a single HTML page. The head and the title row go out first in one write, then
 * EachRow streams each row to the stream as soon as it is built, and the foot comes last. Every
 * cell text passes through AppendEscaped, and cells of the Number and Decimal kinds get a right
 * alignment.
 */
#include "workbench/core/HtmlExportWriter.h"

#include <string>

namespace scr {

namespace {

bool RightAligned(TCellKind kind) {
  return kind == TCellKind::Number || kind == TCellKind::Decimal;
}

void AppendCell(std::string& out, const char* tag, bool right, std::string_view text) {
  out += '<';
  out += tag;
  // Title cells are never right-aligned, whatever the column's kind.
  if (right) out += " align=\"right\"";
  out += '>';
  THtmlExportWriter::AppendEscaped(out, text);
  out += "</";
  out += tag;
  out += '>';
}

}  // namespace

void THtmlExportWriter::AppendEscaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\r':
        // A CR followed by LF yields a single <br>: the CR adds nothing and the LF emits the
        // break. So "a\r\nb" becomes "a<br>b", while a lone CR, as in "a\rb", still gives
        // "a<br>b".
        if (i + 1 < text.size() && text[i + 1] == '\n') break;
        out += "<br>";
        break;
      case '\n':
        out += "<br>";
        break;
      default:
        out += c;
    }
  }
}

bool THtmlExportWriter::WriteTo(const TExportSource& source, std::ostream& out,
                                TExportControl& control) const {
  const size_t columns = source.ColumnCount();
  std::string text =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
      "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 4px}"
      "</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead>\r\n<tr>";
  for (size_t c = 0; c < columns; ++c) AppendCell(text, "th", false, source.Title(c));
  text += "</tr>\r\n</thead>\r\n<tbody>\r\n";
  // The same buffer is reused for each row, so each row reaches the stream in one write.
  out << text;
  const bool done = EachRow(source, control, [&](size_t r) {
    text = "<tr>";
    for (size_t c = 0; c < columns; ++c)
      AppendCell(text, "td", RightAligned(source.Kind(c)), source.Text(r, c));
    text += "</tr>\r\n";
    out << text;
  });
  // When EachRow stops, the closing tags are never written and the caller gets false for an
  // unfinished page.
  if (!done) return false;
  text = "</tbody>\r\n";
  if (source.HasFooter()) {
    text += "<tfoot>\r\n<tr>";
    for (size_t c = 0; c < columns; ++c)
      AppendCell(text, "td", RightAligned(source.Kind(c)), source.Footer(c));
    text += "</tr>\r\n</tfoot>\r\n";
  }
  text += "</table>\r\n</body>\r\n</html>\r\n";
  out << text;
  return true;
}

}  // namespace scr
