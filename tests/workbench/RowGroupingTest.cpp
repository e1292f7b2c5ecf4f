// The grid's grouping: nested groups in sort order, nulls first, counts and exact
// sums per group, rows within a group in the grid's order.
#include "workbench/core/RowGrouping.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/db/FieldType.h"
#include "tests/workbench/ResultTableFixture.h"
#include "workbench/core/ResultGridModel.h"

namespace {

// city, kind, amount (decimal), tag
scr::ResultTable Orders() {
  return scr::test::TableOf({{"city", scr::kFtString, 10},
                             {"kind", scr::kFtString, 1},
                             {"amount", scr::kFtFMTBcd, 10},
                             {"tag", scr::kFtString, 4}},
                            {{"上海", "B", "0.1", "r0"},
                             {"北京", "A", "0.2", "r1"},
                             {std::nullopt, "A", "5", "r2"},
                             {"上海", "A", "0.2", "r3"},
                             {"北京", "A", std::nullopt, "r4"},
                             {"上海", "B", "100", "r5"},
                             {"阿城", std::nullopt, "7", "r6"},
                             {"上海", "B", "0.3", "r7"}});
}

// Each line as text: "L<level> <value>|<rows>|<sum of amount>" for a group header,
// the row's tag otherwise.
std::vector<std::string> Lines(const scr::ResultTable& table, const TRowGrouping& grouping) {
  std::vector<std::string> lines;
  for (int64_t line : grouping.lines) {
    if (line >= 0) {
      lines.emplace_back(table.Text(static_cast<size_t>(line), 3));
      continue;
    }
    const TRowGroup& g = grouping.groups[static_cast<size_t>(-1 - line)];
    lines.push_back("L" + std::to_string(g.level) + " " +
                    (g.null ? std::string("(null)") : g.value.toStdString()) + "|" +
                    std::to_string(g.rows) + "|" + g.summaries[2].sum);
  }
  return lines;
}

struct GroupingCase {
  const char* name;
  std::vector<int> columns;
  std::vector<TSortKey> gridKeys;
  std::vector<std::string> lines;
};

class RowGroupingTest : public testing::TestWithParam<GroupingCase> {};

TEST_P(RowGroupingTest, ShowsGroupsCountsAndSums) {
  const scr::ResultTable table = Orders();
  EXPECT_EQ(Lines(table, GroupRows(table, GetParam().columns, GetParam().gridKeys)),
            GetParam().lines);
}

// Cities in the sort's order (GB18030 bytes: 阿 a, 北 bei, 上 shang), the null city
// first; sums exact on decimals (0.1 + 0.3 = 0.4, not 0.39999...).
INSTANTIATE_TEST_SUITE_P(
    Cases, RowGroupingTest,
    testing::Values(GroupingCase{"OneColumn",
                                 {0},
                                 {},
                                 {"L0 (null)|1|5", "r2", "L0 阿城|1|7", "r6", "L0 北京|2|0.2", "r1",
                                  "r4", "L0 上海|4|100.6", "r0", "r3", "r5", "r7"}},
                    GroupingCase{
                        "Nested",
                        {0, 1},
                        {},
                        {"L0 (null)|1|5", "L1 A|1|5", "r2", "L0 阿城|1|7", "L1 (null)|1|7", "r6",
                         "L0 北京|2|0.2", "L1 A|2|0.2", "r1", "r4", "L0 上海|4|100.6", "L1 A|1|0.2",
                         "r3", "L1 B|3|100.4", "r0", "r5", "r7"}},
                    GroupingCase{"RowsKeepTheGridsOrder",
                                 {1},
                                 {{3, true}},
                                 {"L0 (null)|1|7", "r6", "L0 A|4|5.4", "r4", "r3", "r2", "r1",
                                  "L0 B|3|100.4", "r7", "r5", "r0"}},
                    GroupingCase{"NoValidColumn", {7}, {}, {}}),
    [](const testing::TestParamInfo<GroupingCase>& info) { return info.param.name; });

TEST(RowGrouping, NumbersGroupByValueAndStopEndsEarly) {
  const scr::ResultTable table =
      scr::test::TableOf({{"n", scr::kFtFMTBcd, 10}}, {{"1.0"}, {"2"}, {"1"}, {"1.00"}});
  const TRowGrouping grouping = GroupRows(table, {0}, {});
  ASSERT_EQ(grouping.groups.size(), 2u);
  EXPECT_EQ(grouping.groups[0].rows, 3u);
  EXPECT_EQ(grouping.groups[0].summaries[0].sum, "3");
  EXPECT_DOUBLE_EQ(grouping.groups[0].summaries[0].average, 1.0);

  const std::atomic<bool> stop{true};
  EXPECT_TRUE(GroupRows(table, {0}, {}, &stop).lines.empty());
}

// Once a value has an exponent the sum is a double's; it shows as the shortest text
// that reads back as that double (100.4, not 100.39999999999999).
TEST(RowGrouping, ASumWithAnExponentShowsTheShortestText) {
  const scr::ResultTable table = scr::test::TableOf(
      {{"k", scr::kFtString, 1}, {"n", scr::kFtFMTBcd, 10}}, {{"a", "0.4"}, {"a", "1E2"}});
  const TRowGrouping grouping = GroupRows(table, {0}, {});
  ASSERT_EQ(grouping.groups.size(), 1u);
  EXPECT_EQ(grouping.groups[0].summaries[1].sum, "100.4");
}

}  // namespace
