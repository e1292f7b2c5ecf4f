/*
 * Splits input into statements and backslash commands with a character state machine that keeps
 * its state between lines. It stays inside a quote, comment or dollar body until that closes, so a
 * ";" there does not end a statement. FeedLine scans one line into pending_. Emit moves each
 * statement that a ";" closes into the ready_ queue, and Next hands the queue out in order.
 * TakePending hands over what is left at the end of input. SplitAll runs the whole cycle over one
 * text.
 */
#include "tools/qbsql/StatementSplitter.h"

#include <cctype>

#include "client/SqlText.h"
#include "common/StringUtil.h"

namespace scr::qbsql {
namespace {

// Bytes 0x80 and above count, so a tag written in UTF-8 letters such as "$名$" is still a tag.
bool IsTagChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The dollar-quote opener at text[pos] ("$$" or "$tag$"), or empty.
std::string_view DollarTag(std::string_view text, size_t pos) {
  // For "$body$x" at pos 0 the loop stops at the second '$' (end 5) and returns "$body$". For "$$"
  // the loop does not run and the result is "$$". For "$1$" the result is empty because a digit
  // comes first.
  size_t end = pos + 1;
  while (end < text.size() && IsTagChar(text[end])) ++end;
  if (end >= text.size() || text[end] != '$') return {};
  // "$1" is a parameter, not a tag: a tag does not begin with a digit.
  if (end > pos + 1 && std::isdigit(static_cast<unsigned char>(text[pos + 1])) != 0) return {};
  return text.substr(pos, end - pos + 1);
}

}  // namespace

bool StatementSplitter::HasPending() const {
  return state_ != State::kNormal || !SkipLeadingComments(pending_).empty();
}

void StatementSplitter::FeedLine(std::string_view line) {
  // A backslash starts a command only between statements; inside an open statement it is scanned
  // as SQL. The clear drops leftover blanks and comments so they are not joined to the next
  // statement.
  if (!HasPending()) {
    const std::string_view trimmed = TrimView(line);
    if (trimmed.starts_with("\\")) {
      pending_.clear();
      ready_.push_back({ScriptItem::kCommand, std::string(trimmed)});
      return;
    }
  }
  Scan(line);
  // A line comment ends with its line.
  if (state_ == State::kLineComment) state_ = State::kNormal;
  // Keeps the line breaks of a statement that spans several lines. It also ends a "--" comment
  // before the next line's text is added.
  pending_ += '\n';
}

void StatementSplitter::Scan(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    switch (state_) {
      case State::kNormal:
        if (c == ';') {
          // The ";" is not appended, and scanning goes on, so "a; b;" on one line gives two
          // statements.
          Emit();
          continue;
        }
        if (c == '\'') {
          state_ = State::kSingle;
        } else if (c == '"') {
          state_ = State::kDouble;
        } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
          state_ = State::kLineComment;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
          state_ = State::kBlockComment;
          pending_ += "/*";
          ++i;
          continue;
        } else if (c == '$') {
          const std::string_view tag = DollarTag(line, i);
          if (!tag.empty()) {
            state_ = State::kDollar;
            dollarTag_ = tag;
            pending_ += tag;
            // Jumps past the whole opener. The body then closes only at the same tag, so "$a$ $b$
            // ; $a$" stays one quoted body.
            i += tag.size() - 1;
            continue;
          }
        }
        break;
      case State::kSingle:
        if (c == '\'') state_ = State::kNormal;  // '' reopens at once: same result
        break;
      case State::kDouble:
        if (c == '"') state_ = State::kNormal;
        break;
      case State::kLineComment:
        break;
      case State::kBlockComment:
        if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
          state_ = State::kNormal;
          pending_ += "*/";
          ++i;
          continue;
        }
        break;
      case State::kDollar:
        if (c == '$' && line.substr(i).starts_with(dollarTag_)) {
          state_ = State::kNormal;
          pending_ += dollarTag_;
          i += dollarTag_.size() - 1;
          continue;
        }
        break;
    }
    // Quoted text and comment text are kept as well; only the ';' that ends a statement and the
    // line ends of "--" comments are handled apart.
    pending_ += c;
  }
}

void StatementSplitter::Emit() {
  // Empty statements such as ";;" or a comment followed by ";" add nothing to the queue.
  const std::string_view text = TrimView(SkipLeadingComments(pending_));
  if (!text.empty()) ready_.push_back({ScriptItem::kSql, std::string(text)});
  pending_.clear();
}

void StatementSplitter::ResetScan() {
  pending_.clear();
  state_ = State::kNormal;
  dollarTag_.clear();
}

bool StatementSplitter::Next(ScriptItem& item) {
  if (ready_.empty()) return false;
  item = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

bool StatementSplitter::TakePending(ScriptItem& item) {
  // A copy is taken before ResetScan clears pending_, because the trimmed view points into that
  // buffer.
  const std::string text(TrimView(SkipLeadingComments(pending_)));
  ResetScan();
  if (text.empty()) return false;
  item = {ScriptItem::kSql, text};
  return true;
}

std::deque<ScriptItem> StatementSplitter::SplitAll(std::string_view text) {
  StatementSplitter splitter;
  size_t pos = 0;
  // Using "<=" still feeds a final line that has no '\n'. For "a;\nb" the lines are "a;" and "b":
  // "a" is emitted at once and "b" comes from TakePending.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Strips the '\r' of CRLF line ends so it does not become part of the last token on each line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    splitter.FeedLine(line);
    pos = end + 1;
  }
  ScriptItem last;
  if (splitter.TakePending(last)) splitter.ready_.push_back(std::move(last));
  return std::move(splitter.ready_);
}

}  // namespace scr::qbsql
