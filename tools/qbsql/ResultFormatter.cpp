/*
 * Maps an option word to an OutputFormat, a format to its formatter, and a field type to whether
 * it is numeric. Write's default path turns a whole table into one batch of the streaming
 * interface.
 */
#include "tools/qbsql/ResultFormatter.h"

#include "common/StringUtil.h"
#include "platform/db/FieldType.h"
#include "tools/qbsql/CsvFormatter.h"
#include "tools/qbsql/JsonFormatter.h"
#include "tools/qbsql/TableFormatter.h"

namespace scr::qbsql {

// Gives the whole table to the writer as its only batch, so the writer's opening and closing parts
// are each written once.
void ResultFormatter::Write(const ResultTable& table, std::ostream& out) const {
  std::unique_ptr<RowWriter> writer = StartRows(out);
  writer->Rows(table);
  writer->End();
}

std::unique_ptr<ResultFormatter> MakeFormatter(OutputFormat format) {
  switch (format) {
    case OutputFormat::kCsv:
      return std::make_unique<CsvFormatter>();
    case OutputFormat::kJson:
      return std::make_unique<JsonFormatter>();
    case OutputFormat::kTable:
      break;
  }
  // Reached for kTable and for any value outside the enum, so a table formatter is the fallback.
  return std::make_unique<TableFormatter>();
}

bool ParseOutputFormat(std::string_view text, OutputFormat& format) {
  if (IEquals(text, "table")) {
    format = OutputFormat::kTable;
  } else if (IEquals(text, "csv")) {
    format = OutputFormat::kCsv;
  } else if (IEquals(text, "json")) {
    format = OutputFormat::kJson;
  } else {
    return false;
  }
  return true;
}

// Types not listed, such as text and date types, are not numeric and are left-aligned by
// TableFormatter.
bool IsNumericType(int type) {
  switch (type) {
    case kFtSmallint:
    case kFtInteger:
    case kFtWord:
    case kFtFloat:
    case kFtCurrency:
    case kFtBCD:
    case kFtAutoInc:
    case kFtLargeint:
    case kFtFMTBcd:
      return true;
    default:
      return false;
  }
}

}  // namespace scr::qbsql
