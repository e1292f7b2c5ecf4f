// The clipboard texts of a selected area: titles first, cells that would break the
// tab-separated layout quoted, the HTML table escaped, and a stop ends the work.
#include "workbench/core/CopyText.h"

#include <gtest/gtest.h>

#include "platform/db/FieldType.h"
#include "tests/workbench/ResultTableFixture.h"

namespace {

std::shared_ptr<const scr::ResultTable> Table() {
  return std::make_shared<scr::ResultTable>(scr::test::TableOf(
      {{"编号", scr::kFtInteger, 4}, {"说明", scr::kFtString, 20}, {"金额", scr::kFtFloat, 8}},
      {{"1", "普通", "0.5"},
       {"2", "含\t制表符", std::nullopt},
       {"3", "两行\n文字", "1"},
       {"4", "引号\"a\"", "2"},
       {"5", "<b>&</b>", "3"}}));
}

// columns picks table columns in copy order, with titles taken from their names. rows are table
// row indexes and may repeat.
TGridSnapshot Snapshot(std::vector<size_t> columns, std::vector<size_t> rows) {
  TGridSnapshot snapshot;
  snapshot.table = Table();
  for (size_t c : columns)
    snapshot.titles << QString::fromUtf8(snapshot.table->Columns()[c].name.c_str());
  snapshot.columns = std::move(columns);
  snapshot.rows = std::move(rows);
  return snapshot;
}

// Cells with a tab, newline or quote are wrapped in quotes with inner quotes doubled. A null cell
// is empty, and each line ends with \n. Without the HTML flag, html stays empty.
TEST(CopyText, QuotesOnlyCellsThatWouldBreakTheLayout) {
  TCopyText copy;
  ASSERT_TRUE(BuildCopyText(Snapshot({1, 0, 2}, {0, 1, 2, 3}), false, copy));
  EXPECT_EQ(copy.text, QStringLiteral("说明\t编号\t金额\n"
                                      "普通\t1\t0.5\n"
                                      "\"含\t制表符\"\t2\t\n"
                                      "\"两行\n文字\"\t3\t1\n"
                                      "\"引号\"\"a\"\"\"\t4\t2\n"));
  EXPECT_TRUE(copy.html.isEmpty());
}

// The text copy keeps the cell as written, while the HTML copy escapes <, > and &.
TEST(CopyText, HtmlTableEscapesItsCells) {
  TCopyText copy;
  ASSERT_TRUE(BuildCopyText(Snapshot({1}, {4}), true, copy));
  EXPECT_EQ(copy.text, QStringLiteral("说明\n<b>&</b>\n"));
  EXPECT_EQ(copy.html,
            QStringLiteral("<table><tr><th>说明</th></tr><tr><td>&lt;b&gt;&amp;&lt;/b&gt;</td></tr>"
                           "</table>"));
}

// Row 0 copied 20000 times gives the title line plus 20000 lines, and the last progress value
// equals the row count.
TEST(CopyText, StopsWhenAskedAndReportsProgress) {
  std::vector<size_t> rows(20000, 0);
  std::atomic<bool> stop = false;
  size_t seen = 0;
  TCopyText copy;
  EXPECT_TRUE(
      BuildCopyText(Snapshot({0}, rows), false, copy, &stop, [&](size_t done) { seen = done; }));
  EXPECT_EQ(seen, rows.size());
  EXPECT_EQ(copy.text.count('\n'), 20001);

  // The callback sets stop once 8192 rows are done. The build then returns false and leaves
  // copy.text empty, even though the earlier call had filled it.
  EXPECT_FALSE(BuildCopyText(Snapshot({0}, rows), false, copy, &stop, [&](size_t done) {
    if (done >= 8192) stop = true;
  }));
  EXPECT_TRUE(copy.text.isEmpty());
}

}  // namespace
