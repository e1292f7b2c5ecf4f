#pragma once
// Log lines of the transport (listening sockets and connection workers) carry the
// prefix "(传输服务)"; the listener's own lines have none.
#include <string>
#include <string_view>

#include "common/Log.h"

namespace scr {

inline constexpr std::string_view kTransPrefix = "(传输服务)";

inline void WriteTransLog(std::string_view text) {
  std::string line(kTransPrefix);
  line += text;
  WriteLog(line);
}

}  // namespace scr
