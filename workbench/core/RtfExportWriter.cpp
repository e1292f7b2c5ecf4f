/*
 * Writes a result as one RTF table: a header row of bold titles, one row per source row through
 * EachRow, then the footer row when the source has one. Each row is flushed to the stream as soon
 * as it is built. Every row repeats the same row definition, so all rows share their borders and
 * column widths.
 */
#include "workbench/core/RtfExportWriter.h"

#include <QString>
#include <string>

namespace scr {

namespace {

constexpr int kCellTwips = 1800;

std::string RowStart(size_t columns) {
  std::string text = "\\trowd\\trgaph108";
  for (size_t c = 0; c < columns; ++c) {
    text += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx";
    // Each \cellx gives a cell's right edge in twips, growing by 1800 per column: with three
    // columns the edges are 1800, 3600 and 5400.
    text += std::to_string(static_cast<int>(c + 1) * kCellTwips);
  }
  return text + "\r\n";
}

void AppendCell(std::string& out, std::string_view text, bool bold, bool right) {
  out += "\\pard\\intbl";
  out += right ? "\\qr " : "\\ql ";
  if (bold) out += "{\\b ";
  TRtfExportWriter::AppendEscaped(out, text);
  if (bold) out += '}';
  out += "\\cell\r\n";
}

bool RightAligned(TCellKind kind) {
  return kind == TCellKind::Number || kind == TCellKind::Decimal;
}

}  // namespace

void TRtfExportWriter::AppendEscaped(std::string& out, std::string_view utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit == '\\' || unit == '{' || unit == '}') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit == '\r') {
      // A CR followed by LF yields a single \line, which is emitted for the LF; a lone CR becomes
      // \line by itself.
      if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
      out += "\\line ";
    } else if (unit == '\n') {
      out += "\\line ";
    } else if (unit == '\t') {
      out += "\\tab ";
    } else if (unit >= 0x20 && unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit >= 0x80) {
      out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
    }
  }
}

bool TRtfExportWriter::WriteTo(const TExportSource& source, std::ostream& out,
                               TExportControl& control) const {
  const size_t columns = source.ColumnCount();
  const std::string rowStart = RowStart(columns);
  // The font is named in GBK bytes ("宋体"), as readers of the code page 936 expect.
  std::string text =
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
      "\\fs20\r\n" +
      rowStart;
  for (size_t c = 0; c < columns; ++c) AppendCell(text, source.Title(c), true, false);
  text += "\\row\r\n";
  out << text;
  const bool done = EachRow(source, control, [&](size_t r) {
    text = rowStart;
    for (size_t c = 0; c < columns; ++c)
      AppendCell(text, source.Text(r, c), false, RightAligned(source.Kind(c)));
    text += "\\row\r\n";
    out << text;
  });
  // On cancel nothing more is written, so the stream is left without the closing brace.
  if (!done) return false;
  text.clear();
  if (source.HasFooter()) {
    text = rowStart;
    for (size_t c = 0; c < columns; ++c)
      AppendCell(text, source.Footer(c), true, RightAligned(source.Kind(c)));
    text += "\\row\r\n";
  }
  text += "\\pard\r\n}\r\n";
  out << text;
  return true;
}

}  // namespace scr
