// Any stored file of the service's configuration (an instance file, its scheme file,
// an account file), as the service reads them: GB18030 text decoded first, then
// scanned. The readers must neither crash nor read out of bounds, and what they
// read must be writable again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/TextCodec.h"
#include "serverconf/Instance.h"
#include "serverconf/SlnCollection.h"
#include "serverconf/UserInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      scr::Gb18030ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  scr::TInstance instance;
  std::string error;
  instance.FromText(text, &error);
  size_t total = instance.ToText().size();
  scr::TSlnCollection schemes;
  schemes.FromText(text);
  total += size_t(schemes.Count());
  scr::TUserInfo user;
  user.FromText(text);
  return total == SIZE_MAX ? 1 : 0;
}
