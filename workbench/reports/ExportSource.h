#pragma once
// What an export writes: the visible columns in display order with their titles
// and kinds, the rows in the grid's order, and an optional footer row. Texts are
// UTF-8; a cell is null or a text in the database layer's forms (dates
// "YYYY-MM-DD", times "HH:MM:SS", date and time "YYYY-MM-DD HH:MM:SS").
#include <cstddef>
#include <string>
#include <string_view>

namespace scr {

enum class TCellKind { Text, Number, Decimal, Date, Time, DateTime, Boolean };

// The kind that a field type code (0 to 37) is exported as.
TCellKind CellKindOfFieldType(int fieldType);

class TExportSource {
 public:
  virtual ~TExportSource() = default;

  virtual size_t ColumnCount() const = 0;
  virtual std::string Title(size_t column) const = 0;
  virtual TCellKind Kind(size_t column) const = 0;
  virtual size_t RowCount() const = 0;
  virtual bool IsNull(size_t row, size_t column) const = 0;
  virtual std::string_view Text(size_t row, size_t column) const = 0;
  // The footer row: false when there is none; an empty text is an empty cell.
  virtual bool HasFooter() const { return false; }
  virtual std::string Footer(size_t /*column*/) const { return {}; }
};

}  // namespace scr
