// Any response text read piece by piece must give what the whole reading gives:
// the head's facts and every cell. The first byte chooses the size of the pieces.
// The head is read as soon as the first row has begun, so that short inputs reach
// the row reading; inputs whose head then reads otherwise than in the whole text
// are left out (the reader's lookahead is there for them).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/RowStreamReader.h"

namespace {

std::string Cells(const scr::ResultTable& table, size_t firstRow = 0) {
  std::string out;
  for (size_t r = firstRow; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < table.ColumnCount(); ++c) {
      out += table.IsNull(r, c) ? std::string("\x01") : std::string(table.Text(r, c));
      out += '\x02';
    }
    out += '\x03';
  }
  return out;
}

std::string Head(const scr::ResponseReader& reader, const scr::ResultTable& columns) {
  const scr::TPaxRec& rec = reader.Rec();
  std::string out = std::to_string(rec.errorCode) + "|" + reader.CheckCode() + "|" +
                    rec.resultText + "|" + std::to_string(rec.totalRecords) + "|";
  for (const scr::ResultColumn& c : columns.Columns())
    out += c.name + "," + std::to_string(c.type) + "," + std::to_string(c.size) + ";";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  scr::ResponseReader whole;
  scr::ResultTable wholeTable;
  whole.ReadResponse(text);
  whole.FillResultSet(whole.Rec(), wholeTable);

  scr::ResponseReader reader;
  scr::ResultTable columns;
  std::string cells;
  bool first = true;
  scr::RowStreamReader stream(
      reader,
      [&](const scr::ResultTable& batch) {
        if (first) {
          for (const scr::ResultColumn& c : batch.Columns()) columns.AddColumn(c);
          first = false;
        }
        cells += Cells(batch);
      },
      0);
  for (size_t at = 0; at < text.size(); at += piece) stream.Feed(text.substr(at, piece));
  stream.Finish();

  // The text held when the first row start had come whole, and the head read from it.
  const std::string_view trimmed =
      text.substr(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
  const size_t firstRow = trimmed.find("<RECORD>");
  if (firstRow != std::string_view::npos) {
    const size_t offset = static_cast<size_t>(trimmed.data() - text.data());
    const size_t held = std::min(text.size(), (offset + firstRow + 8 + piece - 1) / piece * piece);
    scr::ResponseReader early;
    scr::ResponseReader late;
    if (early.ReadHead(text.substr(offset, held - offset)) != late.ReadHead(trimmed)) return 0;
  }
  if (Head(reader, columns) != Head(whole, wholeTable) || cells != Cells(wholeTable)) std::abort();
  return 0;
}
