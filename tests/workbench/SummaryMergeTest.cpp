#include "workbench/reports/SummaryMerge.h"

#include <gtest/gtest.h>

#include "platform/db/FieldType.h"
#include "workbench/reports/ColumnLetters.h"

namespace scr {
namespace {

TEST(ColumnLetters, NamesColumnsAsWorkbooksDo) {
  const std::pair<int, const char*> cases[] = {{0, "A"},    {25, "Z"},    {26, "AA"},
                                               {27, "AB"},  {51, "AZ"},   {52, "BA"},
                                               {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(ColumnLetters(column), letters) << column;
}

// A result from a compact description: columns "name:type", rows of cells where
// nullptr is a null.
ResultTable Result(std::vector<std::pair<std::string, int>> columns,
                   std::vector<std::vector<const char*>> rows) {
  ResultTable table;
  for (auto& [name, type] : columns) table.AddColumn({name, type, 0});
  for (const auto& row : rows) {
    table.BeginRow();
    for (size_t c = 0; c < row.size(); ++c)
      if (row[c]) table.SetCell(c, row[c]);
    table.PostRow();
  }
  return table;
}

std::vector<std::string> Rows(const ResultTable& table) {
  std::vector<std::string> out;
  for (size_t r = 0; r < table.RowCount(); ++r) {
    std::string line;
    for (size_t c = 0; c < table.ColumnCount(); ++c)
      line += (c ? "|" : "") +
              (table.IsNull(r, c) ? std::string("<null>") : std::string(table.Text(r, c)));
    out.push_back(line);
  }
  return out;
}

const std::vector<std::pair<std::string, int>> kBranchColumns = {{"city", kFtString},
                                                                 {"qty", kFtInteger},
                                                                 {"amount", kFtFMTBcd},
                                                                 {"rate", kFtFloat},
                                                                 {"note", kFtString}};

struct MergeCase {
  const char* what;
  const char* keys;
  std::vector<std::vector<std::vector<const char*>>> results;  // per service, its rows
  std::vector<std::string> summary;
  size_t problems;
};

TEST(SummaryMerge, AddsUpByKeys) {
  const MergeCase cases[] = {
      {"same key summed",
       "city",
       {{{"北京", "10", "1.5", "0.5", "a"}}, {{"北京", "5", "2.25", "0.25", "b"}}},
       {"北京|15|3.75|0.75|a"},
       0},
      {"no keys: every row appended",
       "",
       {{{"北京", "10", "1", "1", "a"}}, {{"北京", "5", "2", "2", "b"}}},
       {"北京|10|1|1|a", "北京|5|2|2|b"},
       0},
      {"key names trimmed and matched without case",
       " CITY ,",
       {{{"上海", "1", "1", "1", "x"}}, {{"上海", "2", "2", "2", "y"}}},
       {"上海|3|3|3|x"},
       0},
      {"keys compared with letter case",
       "note",
       {{{"a", "1", "1", "1", "K"}}, {{"a", "2", "2", "2", "k"}}},
       {"a|1|1|1|K", "a|2|2|2|k"},
       0},
      {"nulls add nothing",
       "city",
       {{{"广州", nullptr, "0.1", nullptr, nullptr}}, {{"广州", "7", "0.2", "1", "z"}}},
       {"广州|7|0.3|1|<null>"},
       0},
      {"integers beyond doubles stay exact",
       "city",
       {{{"深圳", "9007199254740993", "0", "0", ""}}, {{"深圳", "1", "0", "0", ""}}},
       {"深圳|9007199254740994|0|0|"},
       0},
      {"an unknown key is reported and left out",
       "city,branch",
       {{{"北京", "1", "1", "1", ""}}, {{"北京", "1", "1", "1", ""}}},
       {"北京|2|2|2|"},
       1},
  };
  for (const auto& c : cases) {
    TSummaryMerge merge(c.keys);
    for (size_t s = 0; s < c.results.size(); ++s)
      EXPECT_TRUE(merge.Merge(Result(kBranchColumns, c.results[s]), "server" + std::to_string(s)))
          << c.what;
    EXPECT_EQ(Rows(merge.Table()), c.summary) << c.what;
    EXPECT_EQ(merge.Problems().size(), c.problems) << c.what;
  }
}

TEST(SummaryMerge, ResultWithOtherColumnsIsLeftOutAndReported) {
  TSummaryMerge merge("city");
  ASSERT_TRUE(merge.Merge(Result(kBranchColumns, {{"北京", "1", "1", "1", ""}}), "一"));
  EXPECT_FALSE(
      merge.Merge(Result({{"city", kFtString}, {"qty", kFtInteger}}, {{"北京", "5"}}), "二"));
  EXPECT_EQ(Rows(merge.Table()), std::vector<std::string>{"北京|1|1|1|"});
  ASSERT_EQ(merge.Problems().size(), 1u);
  EXPECT_NE(merge.Problems()[0].find("二"), std::string::npos);
}

TEST(SummaryMerge, ColumnsComeFromTheFirstResult) {
  TSummaryMerge merge("city");
  EXPECT_FALSE(merge.HasSummary());
  EXPECT_FALSE(merge.Merge(ResultTable(), "empty"));
  ASSERT_TRUE(merge.Merge(Result(kBranchColumns, {}), "first"));
  ResultTable table = merge.Table();
  ASSERT_EQ(table.ColumnCount(), kBranchColumns.size());
  EXPECT_EQ(table.Column(2).name, "amount");
  EXPECT_EQ(table.Column(2).type, kFtFMTBcd);
  EXPECT_EQ(table.RowCount(), 0u);
}

}  // namespace
}  // namespace scr
