#include "manager/core/ConsoleLog.h"

namespace scr {

void TConsoleLog::Append(const QString& line) {
  lines_.push_back(line);
  while (lines_.size() > size_t(kMaxLines)) lines_.pop_front();
}

}  // namespace scr
