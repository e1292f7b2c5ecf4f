/*
 * Maps operation codes to their request names and back through one name table, in which each
 * name's position is its code.
 */
#include "protocol/Operation.h"

#include <array>

namespace scr {
namespace {

// Entry i is the name of enum code i, so a name moved or inserted anywhere but the end changes
// which code every later name maps to.
constexpr std::array<std::string_view, kOperationCount> kNames = {
    "INSERT",          "UPDATE",          "DELETE",
    "SELECT",          "TRANSACTION",     "TRANSACTION_DOUBLE",
    "SHAKEHAND",       "INSTANCE_LIST",   "PROCEDURE_EXTEND",
    "SELECT_PACKAGE",  "OPEN_INSTANCE",   "SELECT_EXTEND",
    "FILE_SEND_BEGIN", "FILE_SEND_DATA",  "FILE_SEND_FINISH",
    "FILE_LOAD_BEGIN", "FILE_LOAD_DATA",  "FILE_LOAD_FINISH",
    "DISCONNECT",      "SELECT_PRD",      "PARAM_INSERT",
    "PARAM_UPDATE",    "PARAM_PROCEDURE",
};

}  // namespace

std::string_view OperationName(int code) {
  // Negative or too-large codes give an empty view instead of reading past the table.
  if (code < 0 || code >= kOperationCount) return {};
  return kNames[static_cast<size_t>(code)];
}

bool OperationFromName(std::string_view name, Operation& code) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    // The comparison is exact and case-sensitive, so "select" finds nothing; code is written only
    // on a match.
    if (kNames[i] == name) {
      code = static_cast<Operation>(i);
      return true;
    }
  }
  return false;
}

}  // namespace scr
