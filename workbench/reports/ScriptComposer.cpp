/*
 * Fills a report's SQL with values in one left-to-right pass driven by SqlQuoteTracker, which
 * tells whether the current position is code or inside a literal. The static entry points each
 * build a fresh composer and load positional values, named values and the user id. The loading
 * order decides which of two equal-named values wins. ComposeLookup loads no positional values, so
 * its positional tokens stay as written.
 */
#include "workbench/reports/ScriptComposer.h"

#include "common/StringUtil.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/SqlQuoteTracker.h"

namespace scr {
namespace {

constexpr std::string_view kVarParam = "@varparam@";
constexpr std::string_view kUserId = "$userid$";
constexpr size_t kPositionalLength = 10;
// Only the conditions 0 to 5 fill positional tokens; stored reports rely on a
// seventh token staying as written.
constexpr size_t kPositionalConditions = 6;

bool IsPlaceholderChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first n characters (code points) of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, size_t n) {
  // Counts lead bytes (any byte not of the form 10xxxxxx) and stops at the lead byte of character
  // n + 1, so n = 10 keeps exactly ten whole characters.
  size_t i = 0;
  for (size_t count = 0; i < text.size(); ++i) {
    const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (lead && count++ == n) break;
  }
  return text.substr(0, i);
}

// A value as it must be written in the region it lands in.
std::string InRegion(std::string_view value, const SqlQuoteTracker& tracker) {
  // In a string literal a doubled quote stands for one quote; in an E'...' literal a backslash
  // also escapes, so it is doubled too.
  if (!tracker.InStringLiteral()) return std::string(value);
  std::string out = ReplaceAll(value, "'", "''");
  if (tracker.Current() == SqlQuoteTracker::Region::kEscapeLiteral)
    out = ReplaceAll(out, "\\", "\\\\");
  return out;
}

std::string Literal(std::string_view value) {
  // Example: "  O'Brien " is trimmed, stays under 10 characters and becomes 'O''Brien'.
  return "'" + ReplaceAll(FirstCharacters(TrimView(value), kPositionalLength), "'", "''") + "'";
}

}  // namespace

void ScriptComposer::AddNamed(std::string name, std::string value) {
  name = Trim(name);
  if (!name.empty()) named_.push_back({std::move(name), std::move(value)});
}

bool ScriptComposer::UsesVarParam(std::string_view script) const {
  // Without positional values no token can be filled, so the scan is skipped and "?" is used as
  // the token.
  if (positional_.empty()) return false;
  for (SqlQuoteTracker t(script); !t.AtEnd(); t.Advance())
    if (t.Current() == SqlQuoteTracker::Region::kCode &&
        script.substr(t.Position()).starts_with(kVarParam))
      return true;
  return false;
}

const ScriptComposer::Named* ScriptComposer::NamedAt(std::string_view text, size_t colon) const {
  // A colon that follows another colon never starts a placeholder, so a cast such as x::name does
  // not match at its second colon.
  if (colon > 0 && text[colon - 1] == ':') return nullptr;
  const std::string_view rest = text.substr(colon + 1);
  const Named* best = nullptr;
  for (const Named& named : named_) {
    if (!IStartsWith(rest, named.name)) continue;
    // Example: with names "a" and "ab", ":ab," matches "ab", while ":abc" matches neither because
    // each name is followed by a placeholder character.
    if (named.name.size() < rest.size() && IsPlaceholderChar(rest[named.name.size()])) continue;
    // Only a strictly longer name replaces the current best, so among names of equal length the
    // one added first stays.
    if (!best || named.name.size() > best->name.size()) best = &named;
  }
  return best;
}

std::string ScriptComposer::Compose(std::string_view script) const {
  const std::string_view positionalToken = UsesVarParam(script) ? kVarParam : "?";
  std::string out;
  out.reserve(script.size() + 64);
  size_t nextPositional = 0;
  for (SqlQuoteTracker t(script); !t.AtEnd();) {
    const size_t at = t.Position();
    const std::string_view rest = script.substr(at);
    const bool code = t.Current() == SqlQuoteTracker::Region::kCode;
    // $userid$ and named placeholders are matched in every region, and InRegion escapes their
    // values only inside a string literal.
    if (rest.starts_with(kUserId)) {
      // Never a dollar quote: it is our own token, put in now or later.
      out += userId_ ? InRegion(*userId_, t) : std::string(kUserId);
      t.Skip(kUserId.size());
    } else if (code && rest.starts_with(positionalToken)) {
      // Tokens are numbered in the order they appear in code, so the third "?" takes the third
      // condition's value.
      const size_t k = nextPositional++;
      out += k < positional_.size() ? Literal(positional_[k]) : std::string(positionalToken);
      t.Skip(positionalToken.size());
    } else if (const Named* named = rest[0] == ':' ? NamedAt(script, at) : nullptr) {
      out += InRegion(named->value, t);
      t.Skip(1 + named->name.size());
    } else {
      // Advance steps past one unit of the script and returns its length, which is copied
      // unchanged.
      out += script.substr(at, t.Advance());
    }
  }
  return out;
}

void ScriptComposer::AddConditions(const TReportDefine& report) {
  for (const TReportDetail& condition : report.conditions)
    AddNamed(condition.sqlvariant, Trim(condition.currentValue));
}

void ScriptComposer::AddPositional(const TReportDefine& report) {
  positional_.clear();
  for (const TReportDetail& condition : report.conditions) {
    if (positional_.size() == kPositionalConditions) break;
    positional_.push_back(condition.currentValue);
  }
}

std::string ScriptComposer::ComposeScript(const TReportDefine& report,
                                          std::optional<std::string> userId) {
  ScriptComposer composer;
  composer.AddPositional(report);
  composer.AddConditions(report);
  composer.userId_ = std::move(userId);
  return composer.Compose(report.script);
}

std::string ScriptComposer::ComposeLookup(const TReportDefine& report, std::string_view sql) {
  ScriptComposer composer;
  composer.AddConditions(report);
  return composer.Compose(sql);
}

std::string ScriptComposer::ComposeLinked(const TReportDefine& report,
                                          const TReportRelation& relation,
                                          std::optional<std::string> userId) {
  ScriptComposer composer;
  composer.AddPositional(report);
  // Added before AddConditions, so a mapping wins over a condition with the same sqlvariant.
  for (const TReportRelaField& field : relation.fields)
    composer.AddNamed(field.paramname, field.value);
  composer.AddConditions(report);
  composer.userId_ = std::move(userId);
  return composer.Compose(report.script);
}

std::string ScriptComposer::ReplaceUserId(std::string_view sql, std::string_view user) {
  ScriptComposer composer;
  composer.SetUserId(std::string(user));
  return composer.Compose(sql);
}

}  // namespace scr
