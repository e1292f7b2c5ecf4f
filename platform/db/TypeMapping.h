#pragma once
// Field type codes and data sizes from what back ends report about a column.
#include <string_view>

namespace scr {

struct FieldTypeInfo {
  int type = 0;
  int size = 0;
};

// Data size in bytes of a field of that code; length is the declared length of
// text and byte columns (0 when unbounded or unknown).
int FieldDataSize(int type, int length);

// Exact numerics: precision below 10 without scale -> integer (3); up to 18 digits
// with at most 4 decimals -> ftBCD (8); otherwise, or precision unknown (<= 0),
// ftFMTBcd (37).
FieldTypeInfo NumericFieldType(int precision, int scale);

// From an SQL type name as written in a declaration ("VARCHAR(20)", "NUMERIC(10,2)",
// "bigint", "DATETIME", "BYTEA"). known is false for names not recognised; the
// result is then ftUnknown.
FieldTypeInfo DeclaredFieldType(std::string_view declaration, bool& known);

}  // namespace scr
