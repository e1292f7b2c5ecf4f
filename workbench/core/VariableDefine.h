#pragma once
// One user-defined variable of the workbench: a name with a value and a remark.
#include <string>

namespace scr {

struct TVariableDefine {
  std::string name;
  std::string value;
  std::string remark;

  bool operator==(const TVariableDefine&) const = default;
};

}  // namespace scr
