#pragma once
// Field type codes 0 to 37 as they travel in requests (datatype names) and in
// result sets (TYPE). The numbers are fixed by the protocol; never renumber.
#include <cstddef>
#include <string_view>

namespace scr {

enum FieldType : int {
  kFtUnknown = 0,
  kFtString = 1,
  kFtSmallint = 2,
  kFtInteger = 3,
  kFtWord = 4,
  kFtBoolean = 5,
  kFtFloat = 6,
  kFtCurrency = 7,
  kFtBCD = 8,
  kFtDate = 9,
  kFtTime = 10,
  kFtDateTime = 11,
  kFtBytes = 12,
  kFtVarBytes = 13,
  kFtAutoInc = 14,
  kFtBlob = 15,
  kFtMemo = 16,
  kFtGraphic = 17,
  kFtFmtMemo = 18,
  kFtParadoxOle = 19,
  kFtDBaseOle = 20,
  kFtTypedBinary = 21,
  kFtCursor = 22,
  kFtFixedChar = 23,
  kFtWideString = 24,
  kFtLargeint = 25,
  kFtADT = 26,
  kFtArray = 27,
  kFtReference = 28,
  kFtDataSet = 29,
  kFtOraBlob = 30,
  kFtOraClob = 31,
  kFtVariant = 32,
  kFtInterface = 33,
  kFtIDispatch = 34,
  kFtGuid = 35,
  kFtTimeStamp = 36,
  kFtFMTBcd = 37,
};

inline constexpr int kFieldTypeCount = 38;

// "ftUnknown" ... "ftFMTBcd"; "ftUnknown" for a code outside 0..37.
std::string_view FieldTypeName(int code);
// Exact (case-sensitive) name lookup; 0 (ftUnknown) for a name not in the table.
int FieldTypeFromName(std::string_view name);

// Types whose values are bytes rather than text: 12, 13, 15, 17, 19, 20, 21, 30.
bool IsBinaryFieldType(int code);
// The byte types of parameter binding: 12, 13, 15, 17, 30, 31 (31 carries text bytes).
bool IsByteParamType(int code);
// Text types whose values get the "&l&t;"/"&g&t;" replacement: 1, 16, 18, 23, 24.
bool IsTextFieldType(int code);
// Types for which a non-null value with an empty text form is written as empty
// rather than "null": 0, 1, 9, 10, 11, 16, 18, 23, 24, 28, 32.
bool KeepsEmptyText(int code);

}  // namespace scr
