#pragma once
// What a result grid shows, for writers that export it: the visible columns in
// display order with their titles, and the table's rows in the grid's order.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "client/ResultTable.h"

struct TGridSnapshot {
  std::shared_ptr<const scr::ResultTable> table;
  std::vector<size_t> columns;  // table columns, in display order
  QStringList titles;           // one per entry of columns
  std::vector<size_t> rows;     // table rows, in the grid's order
};
