#pragma once
// One statement parameter of PARAM_INSERT and PARAM_UPDATE, as the request's
// param element gives it.
#include <cstdint>
#include <optional>
#include <string>

namespace scr {

class TFieldParam {
 public:
  std::string paramName;
  bool isnull = false;
  // The value; nullopt when it is a null (isnull read before value) or absent.
  std::optional<std::string> value;
  std::string buf;      // bytes decoded from the hexadecimal buf attribute
  int datatype = 0;     // field type code; 0 for a name not in the table
  std::string bindata;  // bytes decoded from the hexadecimal bindata attribute
  int64_t binsize = 0;  // accepted and kept, not used
};

}  // namespace scr
