#pragma once
// A report group: reports name their group by its id, and groups nest by parentid.
#include <string>

namespace scr {

struct TCateGoryInfo {
  std::string cateid;    // local time "YYYYMMDDhhmmss" of its creation, unique
  std::string catename;  // shown in trees and menus
  std::string parentid;  // cateid of the parent group; empty for a top-level group
};

}  // namespace scr
