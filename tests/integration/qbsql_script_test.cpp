// How qbsql cuts a script into statements and backslash commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qbsql/StatementSplitter.h"

namespace scr::qbsql {
namespace {

// Flattens the split items into strings prefixed "CMD:" or "SQL:", so each case states the kind
// and the text together.
std::vector<std::string> Items(std::string_view text) {
  std::vector<std::string> items;
  for (const auto& item : StatementSplitter::SplitAll(text))
    items.push_back((item.kind == ScriptItem::kCommand ? "CMD:" : "SQL:") + item.text);
  return items;
}

TEST(QbsqlStatementSplitter, SplitsScripts) {
  struct Case {
    std::string script;
    std::vector<std::string> items;
  } cases[] = {
      {"select 1", {"SQL:select 1"}},
      {"select 1;select 2;", {"SQL:select 1", "SQL:select 2"}},
      {"select 1;\n\n  ;\n", {"SQL:select 1"}},
      {"insert into t values ('a;b');", {"SQL:insert into t values ('a;b')"}},
      {"insert into t values ('it''s; fine');", {"SQL:insert into t values ('it''s; fine')"}},
      {"select \"a;b\" from t;", {"SQL:select \"a;b\" from t"}},
      {"select 1 -- not; a end\n;", {"SQL:select 1 -- not; a end"}},
      {"/* lead; */ select 1;", {"SQL:select 1"}},
      {"-- heading\n-- more\nselect 2;", {"SQL:select 2"}},
      {"select /* in;side */ 3;", {"SQL:select /* in;side */ 3"}},
      {"create function f() returns int as $$ select 1; $$ language sql;",
       {"SQL:create function f() returns int as $$ select 1; $$ language sql"}},
      {"do $body$ begin; end $body$;", {"SQL:do $body$ begin; end $body$"}},
      {"select $1; select 2;", {"SQL:select $1", "SQL:select 2"}},
      {"select '中文;' as 名;\r\nselect 2;\r\n", {"SQL:select '中文;' as 名", "SQL:select 2"}},
      {"\\l\nselect 1;\n\\c demo\n", {"CMD:\\l", "SQL:select 1", "CMD:\\c demo"}},
      {"select\n\\l\n;", {"SQL:select\n\\l"}},  // inside a statement: part of it
      {"select 1; -- trailing note\n\\q", {"SQL:select 1", "CMD:\\q"}},
      {"select 'open", {"SQL:select 'open"}},  // unfinished at the end: still run
      {"-- only a comment\n", {}},
  };
  // The terminating semicolon is dropped, and empty statements produce nothing. Semicolons inside
  // quotes, double quotes, comments and $$ or $tag$ bodies do not split, while $1 is no dollar
  // quote. Leading comments are cut but inner ones stay. A backslash line is a command only
  // between statements. Unfinished trailing text is still returned.
  for (const auto& c : cases) EXPECT_EQ(Items(c.script), c.items) << c.script;
}

TEST(QbsqlStatementSplitter, TracksPendingTextLineByLine) {
  StatementSplitter splitter;
  ScriptItem item;
  // The open quote keeps the text pending across lines. The next line is appended after a '\n',
  // and the split happens at the first semicolon outside the quote.
  splitter.FeedLine("select '");
  EXPECT_TRUE(splitter.HasPending());
  splitter.FeedLine("two lines;';");
  ASSERT_TRUE(splitter.Next(item));
  EXPECT_EQ(item.text, "select '\ntwo lines;'");
  EXPECT_FALSE(splitter.HasPending());
  // A line holding only a comment leaves nothing pending, while an unclosed block comment does.
  splitter.FeedLine("-- a comment alone is not pending");
  EXPECT_FALSE(splitter.HasPending());
  splitter.FeedLine("/* open");
  EXPECT_TRUE(splitter.HasPending());
  // ClearPending discards the open text, so Next then finds no statement.
  splitter.ClearPending();
  EXPECT_FALSE(splitter.HasPending());
  EXPECT_FALSE(splitter.Next(item));
}

}  // namespace
}  // namespace scr::qbsql
