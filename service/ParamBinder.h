#pragma once
// Turns the param elements of a PARAM_INSERT or PARAM_UPDATE request into the typed
// statement parameters of the database layer. How a value is typed depends on the
// database kind of the open instance and on the field type code the client sent,
// because some databases want dates as text and decimals as floating point.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbParam.h"
#include "protocol/FieldParamCollection.h"

namespace scr {

// Large objects of an Oracle insert longer than this go through the row-append path.
inline constexpr size_t kLargeObjectThreshold = 4800;

class ParamBinder {
 public:
  enum class Mode { kInsert, kUpdate };

  struct Outcome {
    DbParams params;  // one per statement parameter that has a request parameter
    // A large object of an Oracle insert asks for the row-append path instead.
    bool needsInsertByRow = false;
  };

  ParamBinder(Mode mode, int kind) : mode_(mode), kind_(kind) {}

  // Binds every named parameter of the statement that has a request parameter of
  // the same name (letter case ignored). Names without one are left out, so the
  // database layer refuses the statement with its own message.
  Outcome Bind(std::string_view sql, const TFieldParamCollection& request) const;

  // One parameter, for the statement path. Returns false when the value asks for
  // the row-append path.
  bool BindOne(const TFieldParam& source, DbParam& target) const;
  // One column value of the row-append path; columnType decides the byte test of
  // kind 0, as the column's own type does there.
  void BindColumn(const TFieldParam& source, int columnType, DbParam& target) const;

 private:
  // The scalar rules; returns whether the value was set (byte types are not).
  void BindScalar(const TFieldParam& source, bool byteType, DbParam& target) const;
  bool BindBytes(const TFieldParam& source, DbParam& target) const;

  Mode mode_;
  int kind_;
};

}  // namespace scr
