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

namespace {

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("ini-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

std::vector<std::string> Entries(const scr::IniFile& ini) {
  std::vector<std::string> entries;
  for (const std::string& section : ini.Sections()) {
    entries.push_back("[" + section + "]");
    for (const std::string& key : ini.Keys(section))
      entries.push_back(key + "=" + ini.ReadString(section, key));
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = Folder() / "fuzz.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  scr::IniFile ini(file);
  const std::vector<std::string> before = Entries(ini);
  if (!ini.Save()) return 0;
  scr::IniFile again(file);
  if (Entries(again) != before) std::abort();
  return 0;
}
