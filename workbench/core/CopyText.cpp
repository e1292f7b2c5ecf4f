/*
 * Builds the clipboard texts from a grid snapshot, titles first and then the selected rows. Each
 * cell is appended as raw UTF-8 to byte buffers, quoted or HTML-escaped as needed, and converted
 * to QString once at the end. The row loop checks the stop flag and reports progress every few
 * thousand rows, so a large copy can be cancelled.
 */
#include "workbench/core/CopyText.h"

#include <QByteArray>
#include <string_view>

namespace {

// The stop flag and the progress callback are consulted at rows 4096, 8192 and so on, never at row
// 0.
constexpr size_t kCheckEveryRows = 4096;

void AppendCell(QByteArray& out, std::string_view cell) {
  // A cell with no tab, CR, LF or quote goes in unchanged; otherwise it is quoted with inner
  // quotes doubled, so a"b becomes "a""b".
  if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) {
    out.append(cell.data(), static_cast<qsizetype>(cell.size()));
    return;
  }
  out.append('"');
  for (char c : cell) {
    if (c == '"') out.append('"');
    out.append(c);
  }
  out.append('"');
}

void AppendHtml(QByteArray& out, const char* tag, std::string_view cell) {
  out.append('<').append(tag).append('>');
  // The bytes are decoded as UTF-8 so that toHtmlEscaped works on characters, then encoded again.
  out.append(
      QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())).toHtmlEscaped().toUtf8());
  out.append("</").append(tag).append('>');
}

}  // namespace

bool BuildCopyText(const TGridSnapshot& snapshot, bool withHtml, TCopyText& out,
                   const std::atomic<bool>* stop,
                   const std::function<void(size_t rowsDone)>& progress) {
  out = {};
  // No table or no columns gives empty texts and returns true, which counts as finished rather
  // than stopped.
  if (!snapshot.table || snapshot.columns.empty()) return true;
  // UTF-8 bytes straight from the table's cells, one conversion at the end.
  QByteArray text;
  QByteArray html;
  for (qsizetype i = 0; i < snapshot.titles.size(); ++i) {
    if (i > 0) text.append('\t');
    const QByteArray title = snapshot.titles[i].toUtf8();
    AppendCell(text, std::string_view(title.constData(), static_cast<size_t>(title.size())));
  }
  text.append('\n');
  if (withHtml) {
    html.append("<table><tr>");
    for (const QString& title : snapshot.titles) {
      const QByteArray bytes = title.toUtf8();
      AppendHtml(html, "th",
                 std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    html.append("</tr>");
  }
  const scr::ResultTable& table = *snapshot.table;
  for (size_t i = 0; i < snapshot.rows.size(); ++i) {
    if (i % kCheckEveryRows == 0 && i > 0) {
      // out was emptied at the start, so a stopped copy returns false with nothing in it.
      if (stop && stop->load(std::memory_order_relaxed)) return false;
      if (progress) progress(i);
    }
    const size_t row = snapshot.rows[i];
    if (withHtml) html.append("<tr>");
    for (size_t c = 0; c < snapshot.columns.size(); ++c) {
      if (c > 0) text.append('\t');
      const std::string_view cell = table.Text(row, snapshot.columns[c]);
      AppendCell(text, cell);
      if (withHtml) AppendHtml(html, "td", cell);
    }
    text.append('\n');
    if (withHtml) html.append("</tr>");
  }
  if (withHtml) html.append("</table>");
  // A final progress call carries the full row count, even for fewer than 4096 rows.
  if (progress) progress(snapshot.rows.size());
  out.text = QString::fromUtf8(text);
  if (withHtml) out.html = QString::fromUtf8(html);
  return true;
}
