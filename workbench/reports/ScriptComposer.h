#pragma once
// Puts the values of a report's conditions into its SQL script. Every token is
// found in the script as written, in one pass, so a value that is put in is
// never searched again:
//
//   positional  "@varparam@", or "?" when the script has no "@varparam@" to
//               replace; token k takes value k, trimmed and cut to 10 characters,
//               as a quoted literal. Tokens beyond the values stay as written.
//               Only tokens in code count: a "?" in a literal or comment is text.
//   named       ":" + name (any letter case), not after another ":" and not
//               followed by an ASCII letter, digit or "_"; the longest name that
//               fits wins, and of equal names the first one added. Names that are
//               empty take no part.
//   "$userid$"  (exact case) the user's name, when one is given.
//
// A named value or the user's name inside a single-quoted literal has every "'"
// doubled (and, in an E'...' literal, every backslash), so it cannot end the
// literal early; elsewhere it goes in as written, because reports use values as
// lists, column names or SQL pieces. A positional value is always a literal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class TReportDefine;
struct TReportRelation;

class ScriptComposer {
 public:
  void SetPositional(std::vector<std::string> values) { positional_ = std::move(values); }
  // The name is trimmed; the value goes in as given.
  void AddNamed(std::string name, std::string value);
  void SetUserId(std::string user) { userId_ = std::move(user); }

  std::string Compose(std::string_view script) const;

  // A report's script with the current values of its conditions.
  static std::string ComposeScript(const TReportDefine& report,
                                   std::optional<std::string> userId = std::nullopt);
  // The value-selection SQL of a lookup condition: named values only.
  static std::string ComposeLookup(const TReportDefine& report, std::string_view sql);
  // The script of a linked report: the relation's mappings (paramname and the
  // value filled in by the caller) come before the report's own conditions.
  static std::string ComposeLinked(const TReportDefine& report, const TReportRelation& relation,
                                   std::optional<std::string> userId = std::nullopt);
  // "$userid$" alone.
  static std::string ReplaceUserId(std::string_view sql, std::string_view user);

 private:
  struct Named {
    std::string name;
    std::string value;
  };
  void AddConditions(const TReportDefine& report);
  void AddPositional(const TReportDefine& report);
  // The named placeholder at text[colon] (a ":"), nullptr when none fits.
  const Named* NamedAt(std::string_view text, size_t colon) const;
  bool UsesVarParam(std::string_view script) const;

  std::vector<std::string> positional_;
  std::vector<Named> named_;
  std::optional<std::string> userId_;
};

}  // namespace scr
