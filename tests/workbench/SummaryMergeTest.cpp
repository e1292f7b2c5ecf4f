/*
 * Checks how results from several services are merged into one summary table, and how column
 * indexes are named as letters. TSummaryMerge is built from a comma list of key columns; each
 * Merge call adds one result, rows with equal key values fold into one row whose number columns
 * are summed, and Table() gives the summary so far. The first result with columns fixes the
 * summary's column names; a result with other columns is refused and leaves the summary as it was.
 * KeyProblem reports a key that no column has, and then no summary is built.
 */
#include "workbench/reports/SummaryMerge.h"

#include <gtest/gtest.h>

#include "platform/db/FieldType.h"
#include "workbench/reports/ColumnLetters.h"

namespace scr {
namespace {

// Columns are numbered from 0 in bijective base 26: 25 is Z, 26 starts AA, and 16383 gives XFD
// since 16384 = 24*676 + 6*26 + 4.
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
    // Cells past a row's end or given as nullptr are never set, so they read as null.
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

// One key column plus an integer, a decimal, a float and a text column, so each kind of value is
// either summed or kept.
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
};

TEST(SummaryMerge, AddsUpByKeys) {
  // A non-key text column keeps the first service's value (a, not b); 0.1 + 0.2 gives 0.3 exactly
  // on decimals; 9007199254740993 is 2^53 + 1, which a double cannot hold, so the sum
  // 9007199254740994 shows integer addition.
  const MergeCase cases[] = {
      {"same key summed",
       "city",
       {{{"北京", "10", "1.5", "0.5", "a"}}, {{"北京", "5", "2.25", "0.25", "b"}}},
       {"北京|15|3.75|0.75|a"}},
      {"no keys: every row appended",
       "",
       {{{"北京", "10", "1", "1", "a"}}, {{"北京", "5", "2", "2", "b"}}},
       {"北京|10|1|1|a", "北京|5|2|2|b"}},
      {"key names trimmed and matched without case",
       " CITY ,",
       {{{"上海", "1", "1", "1", "x"}}, {{"上海", "2", "2", "2", "y"}}},
       {"上海|3|3|3|x"}},
      {"keys compared with letter case",
       "note",
       {{{"a", "1", "1", "1", "K"}}, {{"a", "2", "2", "2", "k"}}},
       {"a|1|1|1|K", "a|2|2|2|k"}},
      {"nulls add nothing",
       "city",
       {{{"广州", nullptr, "0.1", nullptr, nullptr}}, {{"广州", "7", "0.2", "1", "z"}}},
       {"广州|7|0.3|1|<null>"}},
      {"integers beyond doubles stay exact",
       "city",
       {{{"深圳", "9007199254740993", "0", "0", ""}}, {{"深圳", "1", "0", "0", ""}}},
       {"深圳|9007199254740994|0|0|"}},
  };
  for (const auto& c : cases) {
    // ' CITY ,' must match the column city, trimmed and without case, and its empty last entry
    // adds no key.
    TSummaryMerge merge(c.keys);
    for (size_t s = 0; s < c.results.size(); ++s)
      EXPECT_TRUE(merge.Merge(Result(kBranchColumns, c.results[s]))) << c.what;
    EXPECT_EQ(Rows(merge.Table()), c.summary) << c.what;
    // Every key in these cases names a column, so no key problem is reported.
    EXPECT_TRUE(merge.KeyProblem().empty()) << c.what;
  }
}

// A service that returns no rows, or only nulls, types a computed column as text;
// the amounts of the services after it still add up, and the summary's column
// takes their number type.
TEST(SummaryMerge, AddsEveryValueThatReadsAsANumber) {
  struct Service {
    int amountType;
    std::vector<std::vector<const char*>> rows;
  };
  struct Case {
    const char* what;
    std::vector<Service> services;
    std::vector<std::string> summary;
    int amountType;
  };
  // In the first case the first service types amount as text, yet the summary's column ends as
  // kFtLargeint, taken from the services that had values (5 + 10 = 15 for 北京); in the fifth, n/a
  // stays as text while 1 + 2 = 3 for 上海.
  const Case cases[] = {
      {"first service without rows",
       {{kFtString, {}},
        {kFtLargeint, {{"北京", "5"}, {"广州", "60"}}},
        {kFtLargeint, {{"北京", "10"}}}},
       {"北京|15", "广州|60"},
       kFtLargeint},
      {"first service with only nulls",
       {{kFtString, {{"北京", nullptr}}},
        {kFtFMTBcd, {{"北京", "5.5"}}},
        {kFtFMTBcd, {{"北京", "0.5"}}}},
       {"北京|6"},
       kFtFMTBcd},
      {"a later service without rows",
       {{kFtInteger, {{"北京", "5"}}}, {kFtString, {}}, {kFtInteger, {{"北京", "1"}}}},
       {"北京|6"},
       kFtInteger},
      {"floating texts",
       {{kFtFloat, {{"北京", "1e3"}}}, {kFtFloat, {{"北京", "0.5"}}}},
       {"北京|1000.5"},
       kFtFloat},
      {"texts that are no numbers are kept, the numbers still add up",
       {{kFtString, {{"北京", "n/a"}, {"上海", "1"}}}, {kFtString, {{"北京", "7"}, {"上海", "2"}}}},
       {"北京|n/a", "上海|3"},
       kFtString},
      {"a text column stays text when only texts came",
       {{kFtString, {{"北京", "x"}}}, {kFtString, {{"北京", "y"}}}},
       {"北京|x"},
       kFtString},
  };
  for (const auto& c : cases) {
    TSummaryMerge merge("city");
    for (const Service& service : c.services)
      EXPECT_TRUE(
          merge.Merge(Result({{"city", kFtString}, {"amount", service.amountType}}, service.rows)))
          << c.what;
    const ResultTable table = merge.Table();
    EXPECT_EQ(Rows(table), c.summary) << c.what;
    EXPECT_EQ(table.Column(1).type, c.amountType) << c.what;
    // The key column keeps its text type whatever the amount columns turn into.
    EXPECT_EQ(table.Column(0).type, kFtString) << c.what;
  }
}

TEST(SummaryMerge, ResultWithOtherColumnsIsLeftOut) {
  TSummaryMerge merge("city");
  ASSERT_TRUE(merge.Merge(Result(kBranchColumns, {{"北京", "1", "1", "1", ""}})));
  // Only two of the five columns: the result is refused and nothing of it is counted, so the
  // summary below is 1 + 2 = 3.
  EXPECT_FALSE(merge.Merge(Result({{"city", kFtString}, {"qty", kFtInteger}}, {{"北京", "5"}})));
  EXPECT_TRUE(merge.Merge(Result(kBranchColumns, {{"北京", "2", "2", "2", ""}})));
  EXPECT_EQ(Rows(merge.Table()), std::vector<std::string>{"北京|3|3|3|"});
  EXPECT_TRUE(merge.KeyProblem().empty());
}

TEST(SummaryMerge, UnknownKeyBuildsNoSummary) {
  // branch is not a column of the results, so every Merge returns false and the message names it.
  TSummaryMerge merge("city, branch");
  EXPECT_FALSE(merge.Merge(Result(kBranchColumns, {{"北京", "1", "1", "1", ""}})));
  EXPECT_FALSE(merge.Merge(Result(kBranchColumns, {{"北京", "1", "1", "1", ""}})));
  EXPECT_FALSE(merge.HasSummary());
  EXPECT_EQ(merge.KeyProblem(), "汇总键值字段不存在: branch");
}

TEST(SummaryMerge, ColumnsComeFromTheFirstResult) {
  TSummaryMerge merge("city");
  EXPECT_FALSE(merge.HasSummary());
  // A result without columns gives no summary; one with columns but no rows sets the columns and
  // their types.
  EXPECT_FALSE(merge.Merge(ResultTable()));
  ASSERT_TRUE(merge.Merge(Result(kBranchColumns, {})));
  ResultTable table = merge.Table();
  ASSERT_EQ(table.ColumnCount(), kBranchColumns.size());
  EXPECT_EQ(table.Column(2).name, "amount");
  EXPECT_EQ(table.Column(2).type, kFtFMTBcd);
  EXPECT_EQ(table.RowCount(), 0u);
}

}  // namespace
}  // namespace scr
