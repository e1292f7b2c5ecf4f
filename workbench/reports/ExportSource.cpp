/*
 * Maps a database field type code to the cell kind it is exported as: integer and float types as
 * numbers, currency and BCD types as decimals, date, time and timestamp types as their own kinds,
 * and any other code as text.
 */
#include "workbench/reports/ExportSource.h"

#include "platform/db/FieldType.h"

namespace scr {

TCellKind CellKindOfFieldType(int fieldType) {
  switch (fieldType) {
    case kFtSmallint:
    case kFtInteger:
    case kFtWord:
    case kFtFloat:
    case kFtAutoInc:
    case kFtLargeint:
      return TCellKind::Number;
    case kFtCurrency:
    case kFtBCD:
    case kFtFMTBcd:
      return TCellKind::Decimal;
    case kFtDate:
      return TCellKind::Date;
    case kFtTime:
      return TCellKind::Time;
    case kFtDateTime:
    case kFtTimeStamp:
      return TCellKind::DateTime;
    case kFtBoolean:
      return TCellKind::Boolean;
    default:
      return TCellKind::Text;
  }
}

}  // namespace scr
