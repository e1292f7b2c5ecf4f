// Any text, with and without reference decoding: the scanner must neither crash nor
// read out of bounds, and every view it hands out must lie inside the text or its
// own buffers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/XmlScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t touched = 0;
  for (const bool decode : {true, false}) {
    scr::XmlScanner s(text, decode);
    size_t events = 0;
    for (auto e = s.Next(); e != scr::XmlScanner::Event::End; e = s.Next()) {
      touched += s.Name().size() + s.Text().size();
      for (const auto& a : s.Attributes()) {
        for (const char c : a.value) touched += static_cast<unsigned char>(c) & 1;
        touched += a.name.size();
      }
      touched += s.AttributeValue("VALUE").size();
      // Every event consumes input, so there are never more events than bytes.
      if (++events > size + 1) __builtin_trap();
    }
  }
  return touched == SIZE_MAX ? 1 : 0;
}
