#pragma once
// One row of the manager's table of service workers, as last published.
#include <string>

namespace scr {

struct TInstanceInfo {
  std::string name;
  int state = 0;  // 1 while a client is served
  std::string startTime;
  std::string endTime;
  std::string requestCount;
  std::string instance;
  std::string idleLimit;   // milliseconds
  std::string encryption;  // "TLS" while an encrypted client is served
};

}  // namespace scr
