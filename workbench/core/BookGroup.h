#pragma once
// A group of bookmarks; groups nest by parent id.
#include <string>

namespace scr {

struct TBookGroup {
  std::string id;  // local time "yyyymmddhhmmss" of its creation, unique
  std::string name;
  std::string parentId;  // empty for a top-level group
};

}  // namespace scr
