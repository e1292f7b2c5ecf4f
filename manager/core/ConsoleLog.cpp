/*
 * Holds the console lines in a deque capped at kMaxLines and maps their breaks to separators for
 * display.
 */
#include "manager/core/ConsoleLog.h"

namespace scr {

void TConsoleLog::Append(const QString& line) {
  lines_.push_back(line);
  while (lines_.size() > size_t(kMaxLines)) lines_.pop_front();
}

QString TConsoleLog::Shown(const QString& line) {
  QString shown = line;
  // The "\r\n" pair is replaced first, so it becomes one separator rather than two.
  shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  shown.replace(QLatin1Char('\r'), QChar::LineSeparator);
  return shown;
}

}  // namespace scr
