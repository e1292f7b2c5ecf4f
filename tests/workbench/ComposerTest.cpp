/*
 * Runs the shared composer cases through ScriptComposer and tests two pieces alongside it.
 * SqlQuoteTracker labels each stretch of SQL text by region, and SplitStatements cuts a script at
 * go lines. Each case builds a fresh TReportDefine, so no condition carries over between cases.
 */
#include <gtest/gtest.h>

#include "tests/workbench/ComposerCases.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ScriptComposer.h"
#include "workbench/reports/SplitStatements.h"
#include "workbench/reports/SqlQuoteTracker.h"

namespace scr {
namespace {

TEST(Composer, Cases) {
  for (const auto& c : test::ComposerCases()) {
    TReportDefine report;
    report.script = c.script;
    for (const auto& k : c.conditions) {
      TReportDetail& condition = report.AddCondition();
      // The case's kind number becomes the control type text; kind 2 becomes "2".
      condition.controltype = std::to_string(k.kind);
      condition.currentValue = k.value;
      condition.sqlvariant = k.sqlvariant;
    }
    std::optional<std::string> user;
    if (c.userId) user = c.userId;
    std::string sql;
    // Cases with mappings go through ComposeLinked with a relation built from them, and the others
    // through ComposeScript.
    if (c.mappings.empty()) {
      sql = ScriptComposer::ComposeScript(report, user);
    } else {
      TReportRelation relation;
      for (const auto& [param, value] : c.mappings) relation.fields.Add({"", param, "", value});
      sql = ScriptComposer::ComposeLinked(report, relation, user);
    }
    EXPECT_EQ(sql, c.expected) << c.what;
  }
}

// ComposeLookup fills only named placeholders, trimming the value, and leaves ? alone.
// ReplaceUserId swaps each $userid$ for the text as given, without quoting, and leaves $$x$$ as it
// is.
TEST(Composer, LookupTakesNamedValuesOnlyAndUserIdAlone) {
  TReportDefine report;
  TReportDetail& area = report.AddCondition();
  area.sqlvariant = "area";
  area.currentValue = " 华东 ";
  EXPECT_EQ(ScriptComposer::ComposeLookup(report, "select * from c where a=':area' and b=?"),
            "select * from c where a='华东' and b=?");
  EXPECT_EQ(ScriptComposer::ReplaceUserId("u=$userid$ and $userid$=? $$x$$", "me"),
            "u=me and me=? $$x$$");
}

// Region letters per character: C code, L literal, E escape literal, I quoted
// identifier, - line comment, B block comment, D dollar body.
TEST(Composer, QuoteTracker) {
  struct Case {
    const char* text;
    const char* regions;
  } cases[] = {
      {"a'b''c'd", "CCLLLLLC"},
      {"E'x\\'y'z", "CCEEEEEC"},
      {"xe'a'", "CCCLL"},
      {"\"a'\"b", "CIIIC"},
      {"-- it's\nx'", "CC------CC"},
      {"/* a /* b */ ' */x", "CCBBBBBBBBBBBBBBBC"},
      {"$$a'b$$c", "CCDDDDDC"},
      {"$t$ $$ $t$x", "CCCDDDDDDDC"},
      {"a$b$ 'x'", "CCCCCCLL"},
      {"$1 '", "CCCC"},
  };
  const auto letter = [](SqlQuoteTracker::Region r) {
    using R = SqlQuoteTracker::Region;
    switch (r) {
      case R::kCode:
        return 'C';
      case R::kLiteral:
        return 'L';
      case R::kEscapeLiteral:
        return 'E';
      case R::kIdentifier:
        return 'I';
      case R::kLineComment:
        return '-';
      case R::kBlockComment:
        return 'B';
      case R::kDollarBody:
        return 'D';
    }
    return '?';
  };
  for (const auto& c : cases) {
    std::string regions;
    // Advance returns a count of characters, and that many copies of the current region's letter
    // are appended. Each expected string therefore has one letter per character of its text.
    for (SqlQuoteTracker t(c.text); !t.AtEnd();) {
      const char r = letter(t.Current());
      regions.append(t.Advance(), r);
    }
    EXPECT_EQ(regions, c.regions) << c.text;
  }
}

// A line holding only go ends a statement, in any case and with an optional ; or count.
// Comment-only and empty statements are dropped, and words such as goto and goods_id do not split.
// A -- inside a literal is kept, while a -- comment line is removed.
TEST(Composer, SplitStatements) {
  struct Case {
    const char* text;
    std::vector<std::string> statements;
  } cases[] = {
      {"update a set x=1\r\ngo\r\n-- note\r\nupdate b set y=2",
       {"update a set x=1", "update b set y=2"}},
      {"update a\nset x=1", {"update a\nset x=1"}},
      {"update a\n  GO;\nupdate b\ngo 2\nupdate c", {"update a", "update b", "update c"}},
      {"goto x\ngoods_id = 1\ngo", {"goto x\ngoods_id = 1"}},
      {"a\ngo\ngo\n\ngo\nb\n", {"a", "b"}},
      {"  -- only a comment\n", {}},
      {"select '--x'\n  --y\nfrom t", {"select '--x'\nfrom t"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitStatements(c.text), c.statements) << c.text;
}

}  // namespace
}  // namespace scr
