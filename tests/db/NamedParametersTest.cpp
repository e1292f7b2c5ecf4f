/*
 * Checks how named parameters such as :name are rewritten into positional placeholders. Each
 * sample statement is rewritten in both the question-mark style and the dollar style, and its
 * names are compared with the list that StatementParameterNames extracts. Other tests check how
 * repeated names map back to one bound value, and how MatchParameters pairs names with the
 * supplied parameters without regard to letter case.
 */
#include "platform/db/NamedParameters.h"

#include <gtest/gtest.h>

namespace scr {
namespace {

struct RewriteCase {
  const char* sql;
  const char* question;  // kQuestion form
  const char* dollar;    // kDollar form
  // Holds the distinct names in order of first appearance, each spelled as it first occurs, so :id
  // followed by :ID yields only id.
  std::vector<std::string> names;
};

const RewriteCase kCases[] = {
    {"insert into t values(:a, :B)",
     "insert into t values(?, ?)",
     "insert into t values($1, $2)",
     {"a", "B"}},
    // Repeated names, in any letter case, share one number.
    {"select * from t where a = :id or b = :ID",
     "select * from t where a = ? or b = ?",
     "select * from t where a = $1 or b = $1",
     {"id"}},
    // Quotes, identifiers, comments and casts are left alone.
    {"select ':x', \":y\", [:z] from t -- :c\nwhere a = :p",
     "select ':x', \":y\", [:z] from t -- :c\nwhere a = ?",
     "select ':x', \":y\", [:z] from t -- :c\nwhere a = $1",
     {"p"}},
    {"select 'it''s :q' || :r /* :s */",
     "select 'it''s :q' || ? /* :s */",
     "select 'it''s :q' || $1 /* :s */",
     {"r"}},
    {"select a::text, :v::int from t",
     "select a::text, ?::int from t",
     "select a::text, $1::int from t",
     {"v"}},
    {"select $$ :in $$, $tag$ :x $tag$, :out",
     "select $$ :in $$, $tag$ :x $tag$, ?",
     "select $$ :in $$, $tag$ :x $tag$, $1",
     {"out"}},
    // A colon not followed by a name, or inside a word, is no parameter.
    {"select '10:30', a:b, : x, :_1",
     "select '10:30', a:b, : x, ?",
     "select '10:30', a:b, : x, $1",
     {"_1"}},
    {"update t set \xE5\x90\x8D = :\xE5\x90\x8D",
     "update t set \xE5\x90\x8D = ?",
     "update t set \xE5\x90\x8D = $1",
     {"\xE5\x90\x8D"}},
    {"select 1", "select 1", "select 1", {}},
};

TEST(NamedParametersTest, RewritesMarkersOutsideQuotesAndComments) {
  for (const RewriteCase& c : kCases) {
    SCOPED_TRACE(c.sql);
    const NamedStatement q = RewriteNamedParameters(c.sql, PlaceholderStyle::kQuestion);
    EXPECT_EQ(q.text, c.question);
    EXPECT_EQ(q.names, c.names);
    EXPECT_EQ(RewriteNamedParameters(c.sql, PlaceholderStyle::kDollar).text, c.dollar);
    EXPECT_EQ(StatementParameterNames(c.sql), c.names);
  }
}

TEST(NamedParametersTest, QuestionFormBindsEveryOccurrence) {
  const NamedStatement q =
      RewriteNamedParameters("a = :x and b = :y and c = :X", PlaceholderStyle::kQuestion);
  // With plain ? markers each occurrence needs its own bind. occurrences therefore gives the index
  // into names for each marker: x is 0, y is 1, and X maps back to 0.
  EXPECT_EQ(q.occurrences, (std::vector<size_t>{0, 1, 0}));
  const NamedStatement n =
      RewriteNamedParameters("a = :x and b = :y and c = :X", PlaceholderStyle::kNumberedQuestion);
  // The numbered style reuses ?1 for X, just as the dollar style reuses $1.
  EXPECT_EQ(n.text, "a = ?1 and b = ?2 and c = ?1");
}

TEST(NamedParametersTest, MatchesByNameWithoutRegardToCase) {
  const DbParams params{DbParam::Text("FIRST", "1"), DbParam::Text("second", "2"),
                        DbParam::Text("First", "3")};
  std::vector<size_t> indexes;
  std::string missing;
  // For each requested name, indexes receives the position of its parameter: second is at 1, and
  // first matches FIRST at 0 ahead of First at 2.
  ASSERT_TRUE(MatchParameters({"second", "first"}, params, indexes, missing));
  EXPECT_EQ(indexes, (std::vector<size_t>{1, 0}));  // the first of equal names wins
  // When a match fails, missing receives the name that found no parameter.
  EXPECT_FALSE(MatchParameters({"first", "third"}, params, indexes, missing));
  EXPECT_EQ(missing, "third");
}

}  // namespace
}  // namespace scr
