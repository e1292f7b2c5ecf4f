#pragma once
// Writes a result table to a stream in one output format. The row count and the
// elapsed time are not part of the data; the caller prints them where the format
// allows (stdout for the table, stderr for CSV and JSON so that stdout stays data).
#include <memory>
#include <ostream>
#include <string_view>

#include "client/ResultTable.h"

namespace scr::qbsql {

enum class OutputFormat { kTable, kCsv, kJson };

// Writes one result while its rows arrive in batches, tables of the same columns.
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // The first batch also writes what comes before the rows; a result without rows
  // still comes as one empty batch.
  virtual void Rows(const ResultTable& batch) = 0;
  // What follows the rows.
  virtual void End() = 0;
};

class ResultFormatter {
 public:
  virtual ~ResultFormatter() = default;
  // The whole table at once; by default through StartRows, as one batch.
  virtual void Write(const ResultTable& table, std::ostream& out) const;
  // A writer of the result as its rows arrive, or null for a format that must see
  // every row first (and then writes with Write of its own).
  virtual std::unique_ptr<RowWriter> StartRows(std::ostream& /*out*/) const { return nullptr; }
  // Whether status lines (row count, time, "OK") may share stdout with the data.
  virtual bool StatusOnStdout() const = 0;
};

std::unique_ptr<ResultFormatter> MakeFormatter(OutputFormat format);

// "table", "csv" or "json" (letter case ignored); false for any other text.
bool ParseOutputFormat(std::string_view text, OutputFormat& format);

// Field types whose values are numbers: right-aligned in a table, bare in JSON.
bool IsNumericType(int type);

}  // namespace scr::qbsql
