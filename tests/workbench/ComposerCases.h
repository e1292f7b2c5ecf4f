/*
 * Holds the table of composer cases. Each pairs a report script and its conditions with the SQL
 * the composer must return, plus optional relation mappings and a user id. ComposerTest feeds them
 * to ScriptComposer, and the condition dialog's test types the same values into controls, so a
 * change here changes what both must produce. Numbered builds long condition lists for the cases
 * about how many placeholders get filled.
 */
#pragma once
// The cases of the script composer: a script, the conditions of the report (kind,
// value as the user enters it, placeholder name) and the SQL that must come out.
// Shared by the composer's own test and the condition dialog's test, which types
// the same values into the dialog's controls.
#include <string>
#include <utility>
#include <vector>

namespace scr::test {

// kind is written into the condition's controltype as its number text. sqlvariant is the
// placeholder name, and an empty or blank name fills no named placeholder.
struct ComposerCondition {
  int kind;
  std::string value;
  std::string sqlvariant;
};

struct ComposerCase {
  // Names the case in failure messages.
  const char* what;
  std::string script;
  std::vector<ComposerCondition> conditions;
  std::string expected;
  // Mappings of a relation (paramname, value): the script is then composed as a
  // linked report's.
  std::vector<std::pair<std::string, std::string>> mappings = {};
  // When null, the composer is given no user id.
  const char* userId = nullptr;
};

// Builds count text conditions with values v1, v2 ... and names c1, c2 ..., so Numbered(14) lets a
// case reach :c14.
inline std::vector<ComposerCondition> Numbered(int count) {
  std::vector<ComposerCondition> conditions;
  for (int i = 1; i <= count; ++i)
    conditions.push_back({0, "v" + std::to_string(i), "c" + std::to_string(i)});
  return conditions;
}

// Built once on the first call, so the returned reference stays valid for the whole run.
inline const std::vector<ComposerCase>& ComposerCases() {
  // Positional values fill at most six tokens; they are trimmed, cut to 10 characters (not bytes)
  // and quoted, with inner quotes doubled. ? is used only when the script has no @varparam@. Named
  // values go in trimmed and unquoted, with quotes doubled only inside a plain or escape literal.
  // A filled value is not searched again for placeholders, and relation mappings win over
  // conditions of the same name.
  static const std::vector<ComposerCase> cases = {
      {"dates by position",
       "select * from t where d>=@varparam@ and d<@varparam@",
       {{2, "2009-01-01", ""}, {2, "2009-02-01", ""}},
       "select * from t where d>='2009-01-01' and d<'2009-02-01'"},
      {"positional values cut to 10 characters, named ones whole",
       "a=@varparam@ and b=:v",
       {{0, "  abcdefghijklmno ", "v"}},
       "a='abcdefghij' and b=abcdefghijklmno"},
      {"the cut counts characters, not bytes",
       "a=@varparam@",
       {{0, "一二三四五六七八九十十一", ""}},
       "a='一二三四五六七八九十'"},
      {"? when there is no @varparam@",
       "where a=? and b=?",
       {{0, "1", ""}, {0, "x", ""}},
       "where a='1' and b='x'"},
      {"? inside a literal or comment is text",
       "-- why?\nwhere a='?' and /* ? */ \"b?\"=?",
       {{0, "1", ""}},
       "-- why?\nwhere a='?' and /* ? */ \"b?\"='1'"},
      {"? stays when @varparam@ was replaced",
       "a=@varparam@ and b=?",
       {{0, "1", ""}},
       "a='1' and b=?"},
      {"tokens beyond the conditions stay",
       "@varparam@,@varparam@,@varparam@",
       {{0, "a", ""}, {0, "b", ""}},
       "'a','b',@varparam@"},
      {"a seventh token stays as written",
       "@varparam@@varparam@@varparam@@varparam@@varparam@@varparam@@varparam@", Numbered(7),
       "'v1''v2''v3''v4''v5''v6'@varparam@"},
      {"a seventh ? stays as written", "?,?,?,?,?,?,?", Numbered(8),
       "'v1','v2','v3','v4','v5','v6',?"},
      {"a quote in a positional value is doubled", "n=?", {{0, "O'Brien", ""}}, "n='O''Brien'"},
      {"named in any letter case", "where dept=:Dept", {{0, "7", "dept"}}, "where dept=7"},
      {":d does not hit :dept",
       "a=:d and b=:dept",
       {{0, "1", "d"}, {0, "2", "dept"}},
       "a=1 and b=2"},
      {"the 14th condition is replaced", "x=:c14 and y=:c1", Numbered(14), "x=v14 and y=v1"},
      {"the first condition of a name wins", "x=:c", {{0, "1", "c"}, {0, "2", " C "}}, "x=1"},
      {"a placeholder ends at ASCII only",
       "d>=':begdate年'",
       {{2, "2009-01-01", "begdate"}},
       "d>='2009-01-01年'"},
      {"a quote in a value inside a literal is doubled",
       "where name=':name'",
       {{0, "O'Brien", "name"}},
       "where name='O''Brien'"},
      {"outside a literal a value goes in as written",
       "where name=:name",
       {{0, "'x' or 1=1", "name"}},
       "where name='x' or 1=1"},
      {"a list of numbers", "where id in (:ids)", {{0, "1,2,3", "ids"}}, "where id in (1,2,3)"},
      {"a list of quoted texts",
       "where code in (:codes)",
       {{0, "'a','b'", "codes"}},
       "where code in ('a','b')"},
      {"a value holding a placeholder is not searched again",
       "a=:a and b=:b and c=?",
       {{0, ":b ?", "a"}, {0, "x", "b"}},
       "a=:b ? and b=x and c=':b ?'"},
      {"$userid$ in exact case",
       "where u='$userid$' and v='$USERID$'",
       {},
       "where u='O''Neil' and v='$USERID$'",
       {},
       "O'Neil"},
      {"an empty placeholder name replaces nothing",
       "t='12:30' and u=:x",
       {{0, "v", " "}},
       "t='12:30' and u=:x"},
      {"casts stay", "select a::text, :text", {{0, "5", "text"}}, "select a::text, 5"},
      {"relation mappings come before the conditions",
       "where dept=:dept and d=:d",
       {{0, "C", "dept"}, {0, "1", "d"}},
       "where dept=M and d=1",
       {{"dept", "M"}}},
      {"escape literal: quote and backslash doubled",
       "x=E'a\\\\:n'",
       {{0, "b'c\\", "n"}},
       "x=E'a\\\\b''c\\\\'"},
      {"dollar body: ? is text, values as written",
       "do $$ select ? || ':n' $$; select ?",
       {{0, "it's", "n"}},
       "do $$ select ? || 'it's' $$; select 'it''s'"},
  };
  return cases;
}

}  // namespace scr::test
