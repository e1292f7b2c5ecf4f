#pragma once
// The operations a request names, with the codes the service keeps in TRequest.
#include <cstdint>
#include <string_view>

namespace scr {

enum Operation : uint8_t {
  kOpInsert = 0,
  kOpUpdate = 1,
  kOpDelete = 2,
  kOpSelect = 3,
  kOpTransaction = 4,
  kOpTransactionDouble = 5,
  kOpShakehand = 6,
  kOpInstanceList = 7,
  kOpProcedureExtend = 8,
  kOpSelectPackage = 9,
  kOpOpenInstance = 10,
  kOpSelectExtend = 11,
  kOpFileSendBegin = 12,
  kOpFileSendData = 13,
  kOpFileSendFinish = 14,
  kOpFileLoadBegin = 15,
  kOpFileLoadData = 16,
  kOpFileLoadFinish = 17,
  kOpDisconnect = 18,
  kOpSelectPrd = 19,
  kOpParamInsert = 20,
  kOpParamUpdate = 21,
  kOpParamProcedure = 22,
};

inline constexpr int kOperationCount = 23;

// "INSERT" ... "PARAM_PROCEDURE"; "" for a code outside the table.
std::string_view OperationName(int code);
// Exact lookup of an upper-case name; false when it is not in the table.
bool OperationFromName(std::string_view name, Operation& code);

}  // namespace scr
