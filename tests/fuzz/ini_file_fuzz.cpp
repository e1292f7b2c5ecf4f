// Any INI file (conf.ini, the workbench's configuration, bookmarks, variables, the
// language file): reading must neither crash nor read out of bounds, and a file
// saved unchanged must read back with every section, key and value it had.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "tests/support/IniEntries.h"

namespace {

// A folder of its own, in memory when the machine has such a file system: a save
// syncs the file, which on a disk costs many times what the reading does.
const std::filesystem::path& Folder() {
  static const auto* folder = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string name = (base / "ini-fuzz-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return new std::filesystem::path(name);  // kept to the end, for the clean-up
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = Folder() / "fuzz.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  scr::IniFile ini(file);
  const std::vector<std::string> before = scr::test::IniEntries(ini);
  if (!ini.Save()) return 0;
  scr::IniFile again(file);
  if (scr::test::IniEntries(again) != before) std::abort();
  return 0;
}
