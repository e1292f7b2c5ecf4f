// The grid's client-side sort: a stable order with nulls first, numbers by value,
// text by its GB18030 bytes, several keys.
#include "workbench/core/RowOrder.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/db/FieldType.h"
#include "tests/workbench/ResultTableFixture.h"
#include "workbench/core/ResultGridModel.h"

namespace {

using scr::test::Cell;
constexpr auto Table = scr::test::TableOf;

TEST(RowOrder, NumbersByValueNullsFirstAndStable) {
  const auto table =
      Table({{"n", scr::kFtInteger, 4}, {"tag", scr::kFtString, 4}},
            {{"10", "a"}, {"9", "b"}, {std::nullopt, "c"}, {"10", "d"}, {"-1", "e"}});
  EXPECT_EQ(SortedRowOrder(table, {{0, false}}), (std::vector<uint32_t>{2, 4, 1, 0, 3}));
  // Descending keeps equal rows in their order too; nulls go last.
  EXPECT_EQ(SortedRowOrder(table, {{0, true}}), (std::vector<uint32_t>{0, 3, 1, 4, 2}));
}

TEST(RowOrder, TextByGb18030BytesPutsCommonCharactersInPinyinOrder) {
  const auto table =
      Table({{"city", scr::kFtString, 10}}, {{"上海"}, {"北京"}, {"广州"}, {"Zed"}, {"阿城"}});
  // a-cheng, bei-jing, guang-zhou, shang-hai; ASCII before Chinese.
  EXPECT_EQ(SortedRowOrder(table, {{0, false}}), (std::vector<uint32_t>{3, 4, 1, 2, 0}));
}

TEST(RowOrder, DatesByIsoTextAndASecondKey) {
  const auto table = Table({{"day", scr::kFtDate, 10}, {"amount", scr::kFtFloat, 8}},
                           {{"2024-03-01", "2.5"}, {"2023-12-31", "1"}, {"2024-03-01", "0.5"}});
  EXPECT_EQ(SortedRowOrder(table, {{0, false}, {1, false}}), (std::vector<uint32_t>{1, 2, 0}));
  EXPECT_EQ(SortedRowOrder(table, {{0, true}, {1, false}}), (std::vector<uint32_t>{2, 0, 1}));
}

}  // namespace
