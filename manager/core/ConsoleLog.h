#pragma once
// The lines of the console page: at most kMaxLines, the oldest pushed out first. A
// text with line breaks (one slot text, a reason of several lines) is one line,
// here and in the widget.
#include <QString>
#include <deque>

namespace scr {

class TConsoleLog {
 public:
  static constexpr int kMaxLines = 500;

  void Append(const QString& line);
  int Count() const { return static_cast<int>(lines_.size()); }
  const QString& Line(int index) const { return lines_.at(size_t(index)); }
  const std::deque<QString>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // The line as the widget shows it: its breaks become line separators, which wrap
  // the line without starting a new one.
  static QString Shown(const QString& line);

 private:
  std::deque<QString> lines_;
};

}  // namespace scr
