/*
 * Formats decoded wire packets and result tables as plain terminal text. PrintPacket writes a
 * header line, then any stray lines, the length and the trailer check, and finally either the
 * inflate error or the package text line by line. PrintTable first measures every column with
 * DisplayWidth over the same Visible-escaped text it later prints, so the measured widths match
 * the printed cells. It then writes the header, a dashed rule and the rows, each cell padded by
 * Pad. Columns whose type IsNumeric accepts are right-aligned and all others left-aligned.
 */
#include "tools/qbwire/PacketReport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace scr::qbwire {
namespace {

// Columns a UTF-8 text takes on a terminal: East Asian wide characters take two.
size_t DisplayWidth(std::string_view text) {
  // The lead byte decides the sequence length and its payload bits, and each continuation byte
  // adds six more bits. For "中" (E4 B8 AD): len 3, cp 0x4, then 0x138, then 0x4E2D, which falls in
  // 0x2E80–0xA4CF and counts as 2 columns. A stray continuation byte (0x80–0xBF) takes the
  // single-byte path and counts as 1 column.
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = 1;
    uint32_t cp = c;
    if (c >= 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xC0) {
      len = 2;
      cp = c & 0x1F;
    }
    // Stops at the end of the text, so a truncated sequence at the end is decoded from the bytes
    // present only; i += len then steps past the end and ends the loop.
    for (size_t k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
    i += len;
  }
  return width;
}

// Control characters as visible escapes, so a cell stays on one line.
std::string Visible(std::string_view text) {
  // Only CR, LF and tab are escaped, each into two visible characters; every other byte passes
  // through unchanged.
  std::string out;
  for (const char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// A left-aligned last column gets no fill, so rows carry no trailing spaces. Right-aligned cells
// are always filled, e.g. "ab" at width 5 gives "   ab". Text wider than width is printed whole.
void Pad(std::ostream& out, std::string_view text, size_t width, bool right, bool last) {
  const size_t w = DisplayWidth(text);
  const std::string fill(width > w && (right || !last) ? width - w : 0, ' ');
  if (right)
    out << fill << text;
  else
    out << text << fill;
}

// Column type codes whose cells PrintTable right-aligns.
bool IsNumeric(int type) {
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 14:
    case 25:
    case 37:
      return true;
    default:
      return false;
  }
}

}  // namespace

void PrintPacket(std::ostream& out, const WirePacket& p, int number, std::string_view label,
                 const ReportOptions& options) {
  // An empty label falls back to a direction derived from the trailer kind.
  std::string direction(label);
  if (direction.empty()) {
    direction = p.trailerKind == WirePacket::TrailerKind::kClientWord ? "client packet"
                : p.trailerKind == WirePacket::TrailerKind::kChecksum ? "service packet"
                                                                      : "packet";
  }
  out << "[" << direction << "] #" << number << " at byte " << p.offset << "\n";
  for (const auto& line : p.strayLines)
    out << "  stray line  : \"" << Visible(line) << "\" (not a length line, dropped)\n";
  out << "  length      : " << p.length << " bytes, byte sum " << p.byteSum << "\n";
  out << "  trailer     : \"" << Visible(p.trailer) << "\"  ";
  switch (p.trailerKind) {
    case WirePacket::TrailerKind::kClientWord:
      out << "(client trailer: ok)\n";
      break;
    case WirePacket::TrailerKind::kChecksum:
      // On a mismatch the body's own byte sum is shown next to the trailer text, so the two can be
      // compared by eye.
      out << (p.trailerOk
                  ? "(checksum matches)\n"
                  : "(checksum MISMATCH: body sums to " + std::to_string(p.byteSum) + ")\n");
      break;
    case WirePacket::TrailerKind::kBad:
      out << "(BAD: neither \"success\" nor a number)\n";
      break;
  }
  // Without an inflated package there is no text to show, so the report stops here whatever
  // showText says.
  if (!p.inflated) {
    out << "  package     : NOT DECOMPRESSED: " << p.inflateError << "\n";
    return;
  }
  out << "  package     : " << p.text.size() << " bytes of text (UTF-8)\n";
  if (!options.showText) return;
  // The loop runs while start <= size so the piece after the last newline is still handled. For
  // "a\r\nb\n" it prints "a" and "b", and the empty piece after the final newline is skipped by
  // the test below. Empty text prints nothing. Interior empty lines are kept.
  size_t start = 0;
  while (start <= p.text.size()) {
    size_t end = p.text.find('\n', start);
    if (end == std::string::npos) end = p.text.size();
    std::string_view line(p.text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!(end == p.text.size() && line.empty())) out << "    | " << line << "\n";
    start = end + 1;
  }
}

void PrintTable(std::ostream& out, const ResultTable& table) {
  // Each width is the widest of the header and every cell; a null counts as 4 for "NULL".
  const size_t columns = table.ColumnCount();
  std::vector<size_t> widths(columns);
  for (size_t c = 0; c < columns; ++c) {
    widths[c] = DisplayWidth(table.Column(c).name);
    for (size_t r = 0; r < table.RowCount(); ++r) {
      const size_t w = table.IsNull(r, c) ? 4 : DisplayWidth(Visible(table.Text(r, c)));
      widths[c] = std::max(widths[c], w);
    }
  }
  // "-+-" has the same three-column width as the " | " separator, so the rule lines up with the
  // cell borders.
  auto rule = [&] {
    for (size_t c = 0; c < columns; ++c) out << (c ? "-+-" : "") << std::string(widths[c], '-');
    out << "\n";
  };
  for (size_t c = 0; c < columns; ++c) {
    out << (c ? " | " : "");
    Pad(out, table.Column(c).name, widths[c], false, c + 1 == columns);
  }
  out << "\n";
  rule();
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      out << (c ? " | " : "");
      const std::string cell = table.IsNull(r, c) ? "NULL" : Visible(table.Text(r, c));
      Pad(out, cell, widths[c], IsNumeric(table.Column(c).type), c + 1 == columns);
    }
    out << "\n";
  }
  // Uses the singular only for exactly one row.
  out << "(" << table.RowCount() << (table.RowCount() == 1 ? " row)" : " rows)") << "\n";
}

}  // namespace scr::qbwire
