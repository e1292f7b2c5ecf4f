// Any request text: the parser must neither crash nor read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/Log.h"
#include "protocol/RequestParser.h"

// The parser logs declarations and empty-element tags; with the log stopped those
// lines are dropped instead of piling up in memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scr::StopLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const scr::TRequest r =
      scr::RequestParser().Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  size_t total = r.statements.size() + r.recordData.size() + r.params.Count();
  for (const auto& p : r.params.Items()) total += p.buf.size() + p.bindata.size();
  return total == SIZE_MAX ? 1 : 0;
}
