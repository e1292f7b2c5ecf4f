// Ctrl+F in the result grid: the grid's row order, the shown columns, wrapping
// around, Latin letters without case, CJK text, nulls skipped.
#include "workbench/core/GridFind.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/db/FieldType.h"
#include "tests/workbench/ResultTableFixture.h"

namespace {

// Three rows. Row 1 has a null note, and "alpha" appears in rows 0 and 2 in different letter case.
scr::ResultTable Orders() {
  return scr::test::TableOf(
      {{"编号", scr::kFtInteger, 4}, {"客户", scr::kFtString, 20}, {"备注", scr::kFtString, 20}},
      {{"1", "北京分公司", "Alpha"},
       {"2", "上海分公司", std::nullopt},
       {"3", "广州分公司", "beta ALPHA"}});
}

// order maps grid rows to table rows, and empty means table order. columns lists the shown columns
// in display order. The search starts after the cell after, and the default starts at the top.
// found is the expected cell in grid rows, or nullopt.
struct FindCase {
  const char* name;
  std::vector<uint32_t> order;
  std::vector<int> columns;
  TGridCell after;
  const char* wanted;
  std::optional<TGridCell> found;
};

class GridFindTest : public testing::TestWithParam<FindCase> {};

TEST_P(GridFindTest, FindsTheNextCell) {
  const FindCase& c = GetParam();
  const scr::ResultTable table = Orders();
  EXPECT_EQ(FindInGrid(table, c.order, c.columns, c.after, QString::fromUtf8(c.wanted)), c.found);
}

// With order {2, 1, 0}, 北京 in table row 0 is found at grid row 2. With columns {2, 1}, "a" in row
// 0 is met in column 2 first. After {2, 2} the search wraps to {0, 2}, and a single match is found
// again after itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridFindTest,
    testing::Values(
        FindCase{"FromTheStart", {}, {0, 1, 2}, {}, "分公司", TGridCell{0, 1}},
        FindCase{"AfterACell", {}, {0, 1, 2}, {0, 1}, "分公司", TGridCell{1, 1}},
        FindCase{"LatinWithoutCase", {}, {0, 1, 2}, {0, 2}, "alpha", TGridCell{2, 2}},
        FindCase{"WrapsAround", {}, {0, 1, 2}, {2, 2}, "alpha", TGridCell{0, 2}},
        FindCase{"TheOnlyMatchFindsItselfAgain", {}, {0, 1, 2}, {1, 1}, "上海", TGridCell{1, 1}},
        FindCase{"InTheGridsOrder", {2, 1, 0}, {0, 1, 2}, {}, "分公司", TGridCell{0, 1}},
        FindCase{"SortedRowsGiveGridRows", {2, 1, 0}, {1}, {}, "北京", TGridCell{2, 1}},
        FindCase{"HiddenColumnsAreNotSearched", {}, {0, 1}, {}, "alpha", std::nullopt},
        FindCase{"DisplayOrderOfColumns", {}, {2, 1}, {}, "a", TGridCell{0, 2}},
        FindCase{"NothingWanted", {}, {0, 1, 2}, {}, "", std::nullopt},
        FindCase{"NotThere", {}, {0, 1, 2}, {}, "深圳", std::nullopt}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// A stop flag that is already set ends the search with nothing, even though matches exist.
TEST(GridFind, StopEndsTheSearch) {
  const scr::ResultTable table = Orders();
  const std::atomic<bool> stop{true};
  EXPECT_EQ(FindInGrid(table, {}, {0, 1, 2}, {}, "分公司", &stop), std::nullopt);
}

}  // namespace
