#pragma once
// What an INI file holds, as a list: "[section]" and "key=value" in file order.
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace scr::test {

inline std::vector<std::string> IniEntries(const IniFile& ini) {
  std::vector<std::string> entries;
  for (const std::string& section : ini.Sections()) {
    entries.push_back("[" + section + "]");
    for (const std::string& key : ini.Keys(section))
      entries.push_back(key + "=" + ini.ReadString(section, key));
  }
  return entries;
}

}  // namespace scr::test
