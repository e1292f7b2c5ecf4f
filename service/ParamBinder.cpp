/*
 * Converts request parameters into DbParam values, both for the statement path and for the
 * row-append path. Bind walks the statement's named parameters and calls BindOne for each one the
 * request supplies. BindOne applies BindScalar's per-kind typing and then, for byte types,
 * BindBytes. A large Oracle object during an insert makes BindBytes return false, and Bind then
 * abandons the statement path entirely. BindColumn serves the row-append path with the same scalar
 * rules but no size test.
 */
#include "service/ParamBinder.h"

#include "platform/db/FieldType.h"
#include "platform/db/NamedParameters.h"
#include "serverconf/Instance.h"

namespace scr {

namespace {

bool IsDb2(int kind) {
  return kind == kDbDb2 || kind == kDbDb2Alt;
}

// "null or value": a null when isnull was given, or when no value came at all.
void SetNullOrValue(const TFieldParam& source, DbParam& target) {
  if (source.isnull || !source.value) {
    target.isNull = true;
    target.value.clear();
  } else {
    target.isNull = false;
    target.value = *source.value;
  }
}

// An empty byte string counts as null; the value is assigned either way, so in that case it ends
// up empty.
void SetBytesOrNull(const std::string& bytes, DbParam& target) {
  target.isNull = bytes.empty();
  target.value = bytes;
}

}  // namespace

ParamBinder::Outcome ParamBinder::Bind(std::string_view sql,
                                       const TFieldParamCollection& request) const {
  Outcome outcome;
  for (const std::string& name : StatementParameterNames(sql)) {
    const TFieldParam* source = request.Find(name);
    if (source == nullptr) continue;
    DbParam param;
    param.name = name;
    // One parameter that needs the row-append path discards every parameter bound so far, so the
    // caller gets an empty list with needsInsertByRow set.
    if (!BindOne(*source, param)) {
      outcome.needsInsertByRow = true;
      outcome.params.clear();
      return outcome;
    }
    outcome.params.push_back(std::move(param));
  }
  return outcome;
}

bool ParamBinder::BindOne(const TFieldParam& source, DbParam& target) const {
  const int t = source.datatype;
  const bool byteType = IsByteParamType(t);
  BindScalar(source, byteType, target);
  if (!byteType) return true;
  return BindBytes(source, target);
}

void ParamBinder::BindScalar(const TFieldParam& source, bool byteType, DbParam& target) const {
  const int t = source.datatype;
  // On the kDbSqlServer kind, byte types are left wholly to BindBytes.
  if (kind_ == kDbSqlServer) {
    if (byteType) return;
    target.type = t;
    SetNullOrValue(source, target);
    return;
  }
  if (IsDb2(kind_)) {
    if (source.isnull) {
      // The type stays as it was; only the value becomes a null.
      target.isNull = true;
      target.value.clear();
      return;
    }
    if (byteType) return;
    // DB2 takes decimals as floating point and date-times as text.
    target.type = t == kFtBCD ? kFtFloat : t == kFtDateTime ? kFtString : t;
    SetNullOrValue(source, target);
    return;
  }
  target.type = t;
  if (!byteType) SetNullOrValue(source, target);
}

bool ParamBinder::BindBytes(const TFieldParam& source, DbParam& target) const {
  const int t = source.datatype;
  target.type = t;
  const bool insert = mode_ == Mode::kInsert;
  // Only the byte length of bindata matters here: 5000 bytes on an Oracle instance exceeds the
  // 4800 threshold, while exactly 4800 does not.
  const bool largeForOracle = kind_ == kDbOracle && source.bindata.size() > kLargeObjectThreshold;
  switch (t) {
    case kFtBytes:
    case kFtVarBytes:
      if (source.isnull) {
        target.isNull = true;
        target.value.clear();
      } else {
        SetBytesOrNull(source.buf, target);
      }
      return true;
    case kFtBlob:
    case kFtOraBlob:
      // Outside insert mode a blob is never refused, and it is null only when bindata is empty.
      if (insert) {
        if (source.isnull) {
          target.isNull = true;
          target.value.clear();
          return true;
        }
        if (largeForOracle) return false;
      }
      SetBytesOrNull(source.bindata, target);
      return true;
    case kFtGraphic:
    case kFtOraClob:
      if (insert && largeForOracle) return false;
      SetBytesOrNull(source.bindata, target);
      return true;
    default:
      return true;
  }
}

void ParamBinder::BindColumn(const TFieldParam& source, int columnType, DbParam& target) const {
  const int t = source.datatype;
  // Kind 0 asks the column whether it holds bytes; the other kinds go by the
  // client's type code.
  const bool byteType = kind_ == kDbSqlServer ? IsByteParamType(columnType) : IsByteParamType(t);
  BindScalar(source, byteType, target);
  // Byte types are set here with no size test, since this is the path that large objects take;
  // they are null only when buf or bindata is empty.
  switch (t) {
    case kFtBytes:
    case kFtVarBytes:
      target.type = t;
      SetBytesOrNull(source.buf, target);
      break;
    case kFtBlob:
    case kFtOraBlob:
    case kFtGraphic:
    case kFtOraClob:
      target.type = t;
      SetBytesOrNull(source.bindata, target);
      break;
    default:
      break;
  }
}

}  // namespace scr
