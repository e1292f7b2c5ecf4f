/*
 * Maps the numeric field type codes to their names and back, and sorts codes into the groups the
 * result and parameter code tests: binary values, byte-bound parameters, text, and types whose
 * empty text stays empty.
 */
#include "platform/db/FieldType.h"

#include <array>

namespace scr {

namespace {

// The position of each name is its code: FieldTypeName(9) is "ftDate".
constexpr std::array<std::string_view, kFieldTypeCount> kNames = {
    "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
    "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
    "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
    "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
    "ftTimeStamp",  "ftFMTBcd",
};

}  // namespace

std::string_view FieldTypeName(int code) {
  // Negative or too large codes read as ftUnknown instead of indexing past the array.
  if (code < 0 || code >= kFieldTypeCount) return kNames[0];
  return kNames[static_cast<size_t>(code)];
}

int FieldTypeFromName(std::string_view name) {
  // An exact, case-sensitive match; an unknown name gives kFtUnknown, the same as "ftUnknown".
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<int>(i);
  }
  return kFtUnknown;
}

bool IsBinaryFieldType(int code) {
  switch (code) {
    case kFtBytes:
    case kFtVarBytes:
    case kFtBlob:
    case kFtGraphic:
    case kFtParadoxOle:
    case kFtDBaseOle:
    case kFtTypedBinary:
    case kFtOraBlob:
      return true;
    default:
      return false;
  }
}

bool IsByteParamType(int code) {
  // Differs from IsBinaryFieldType: kFtOraClob is bound from raw bytes, while kFtParadoxOle,
  // kFtDBaseOle and kFtTypedBinary are not.
  switch (code) {
    case kFtBytes:
    case kFtVarBytes:
    case kFtBlob:
    case kFtGraphic:
    case kFtOraBlob:
    case kFtOraClob:
      return true;
    default:
      return false;
  }
}

bool IsTextFieldType(int code) {
  switch (code) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
    case kFtFixedChar:
    case kFtWideString:
      return true;
    default:
      return false;
  }
}

bool KeepsEmptyText(int code) {
  // AppendValueText writes an empty non-null value of these types as empty text, and of any other
  // type as null.
  switch (code) {
    case kFtUnknown:
    case kFtString:
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
    case kFtMemo:
    case kFtFmtMemo:
    case kFtFixedChar:
    case kFtWideString:
    case kFtReference:
    case kFtVariant:
      return true;
    default:
      return false;
  }
}

}  // namespace scr
