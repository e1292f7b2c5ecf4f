#pragma once
// One named statement parameter with its typed value, as the executor sets it up.
//
// type is a field type code (FieldType.h) and decides how the value is bound:
//   2, 3, 4, 14, 25        integer (the text is parsed; text that is no integer is
//                          bound as text and left to the database to convert)
//   6, 7                   floating point (same rule)
//   8, 37                  decimal, bound as its text
//   5                      boolean ("true"/"false" in any case, "1"/"0"/"-1")
//   9, 10, 11, 36          date, time, date and time, as text "YYYY-MM-DD",
//                          "HH:MM:SS", "YYYY-MM-DD HH:MM:SS"
//   12, 13, 15, 17, 30     bytes: value holds the raw bytes
//   31                     character large object: value holds the text bytes
//   everything else        text
// isNull binds a null of that type whatever value holds.
#include <string>
#include <vector>

#include "platform/db/FieldType.h"

namespace scr {

struct DbParam {
  std::string name;  // without the leading ':'; matched without regard to case
  int type = kFtUnknown;
  bool isNull = false;
  std::string value;  // text (UTF-8), or raw bytes for the byte types

  static DbParam Null(std::string name, int type) { return {std::move(name), type, true, {}}; }
  static DbParam Text(std::string name, std::string text, int type = kFtString) {
    return {std::move(name), type, false, std::move(text)};
  }
  static DbParam Bytes(std::string name, std::string bytes, int type = kFtBlob) {
    return {std::move(name), type, false, std::move(bytes)};
  }
};

using DbParams = std::vector<DbParam>;

}  // namespace scr
