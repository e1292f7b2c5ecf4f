// The text rules the client programs share: the CSV field and leading comments.
#include <gtest/gtest.h>

#include <string>

#include "client/CsvField.h"
#include "client/SqlText.h"

namespace scr {
namespace {

// An empty value becomes a quoted empty field, and leading or trailing spaces force quoting. CJK
// text is left bare unless it also holds a comma.
TEST(CsvField, QuotesFieldsAfterRfc4180) {
  struct Case {
    std::string value;
    std::string field;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"中文,逗号", "\"中文,逗号\""},
      {"中文", "中文"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.value), c.field) << c.value;
}

TEST(SqlText, SkipsLeadingComments) {
  // An unterminated block comment consumes the rest, leaving nothing. A comment after statement
  // text is kept.
  EXPECT_EQ(SkipLeadingComments("  -- a\n /* b */ SELECT 1"), "SELECT 1");
  EXPECT_EQ(SkipLeadingComments("/* unterminated"), "");
  EXPECT_EQ(SkipLeadingComments("insert -- x"), "insert -- x");
}

}  // namespace
}  // namespace scr
