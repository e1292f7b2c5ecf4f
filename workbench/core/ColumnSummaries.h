#pragma once
// The footer figures of a result: per column the count of rows, and for numeric
// columns the sum (exact on decimal texts: 0.1 + 0.2 is 0.3) and the average.
// Computed once per result over all rows, off the window's thread.
#include <QString>
#include <atomic>
#include <vector>

#include "client/ResultTable.h"

struct TColumnSummary {
  bool numeric = false;
  size_t values = 0;      // cells that are not null
  std::string sum = "0";  // decimal text
  double average = 0;
};

// Building figures row by row (for parts of a result): start from EmptySummaries,
// add cells, finish once to get the average.
std::vector<TColumnSummary> EmptySummaries(const scr::ResultTable& table);
void AddToSummary(TColumnSummary& summary, const scr::ResultTable& table, size_t row,
                  size_t column);
void FinishSummary(TColumnSummary& summary);

std::vector<TColumnSummary> SummarizeColumns(const scr::ResultTable& table,
                                             const std::atomic<bool>* stop = nullptr);

// The footer text of a column of kind (0 none, 1 count, 2 sum, 3 average, 4 tip).
QString FooterText(int kind, const TColumnSummary& summary, size_t rowCount, const QString& tip);
