/*
 * Wraps an OpenCC handle opened with the s2t configuration. A failed open leaves handle_ null, and
 * Convert then returns its input unchanged.
 */
#include "workbench/lang/TraditionalConverter.h"

#include <opencc/opencc.h>

#include "common/TextCodec.h"

namespace scr {

namespace {
// opencc_open reports failure with (opencc_t)-1.
bool Opened(opencc_t handle) {
  return handle != reinterpret_cast<opencc_t>(-1);
}
}  // namespace

TTraditionalConverter::TTraditionalConverter() {
  opencc_t handle = opencc_open("s2t.json");
  if (Opened(handle)) handle_ = handle;
}

TTraditionalConverter::~TTraditionalConverter() {
  if (handle_) opencc_close(static_cast<opencc_t>(handle_));
}

std::string TTraditionalConverter::Convert(std::string_view utf8) const {
  // ASCII text is returned without calling OpenCC.
  if (!handle_ || IsAscii(utf8)) return std::string(utf8);
  // OpenCC allocates the result, which is copied into a string and then freed with
  // opencc_convert_utf8_free.
  char* converted = opencc_convert_utf8(static_cast<opencc_t>(handle_), utf8.data(), utf8.size());
  if (!converted) return std::string(utf8);
  std::string out(converted);
  opencc_convert_utf8_free(converted);
  return out;
}

}  // namespace scr
