/*
 * Computes per-column value counts, sums and averages for a result table, and the footer text for
 * each. The steps are exposed separately: EmptySummaries marks the numeric columns, AddToSummary
 * adds one cell and FinishSummary derives the average. SummarizeColumns runs them in that order,
 * one column at a time. The sum is kept as decimal text: exact while AddDecimalTexts succeeds,
 * otherwise a double printed in its shortest form. FooterText then picks the row count, sum,
 * average or a tip by footer kind.
 */
#include "workbench/core/ColumnSummaries.h"

#include <QLocale>
#include <charconv>

#include "common/DecimalText.h"
#include "workbench/core/RowOrder.h"

void AddToSummary(TColumnSummary& s, const scr::ResultTable& table, size_t row, size_t column) {
  // Nulls are neither counted nor summed.
  if (table.IsNull(row, column)) return;
  ++s.values;
  if (!s.numeric) return;
  // Plain decimals add as exact texts; a number with an exponent turns the exact sum
  // into a double's.
  const std::string_view text = table.Text(row, column);
  if (auto sum = scr::AddDecimalTexts(s.sum, text)) {
    s.sum = std::move(*sum);
  } else if (auto value = table.Double(row, column)) {
    double total = 0;
    std::from_chars(s.sum.data(), s.sum.data() + s.sum.size(), total);
    s.sum = QString::number(total + *value, 'g', QLocale::FloatingPointShortest).toStdString();
  }
}

void FinishSummary(TColumnSummary& s) {
  // No average for a non-numeric column or one without values, which also avoids dividing by zero.
  if (!s.numeric || s.values == 0) return;
  double total = 0;
  std::from_chars(s.sum.data(), s.sum.data() + s.sum.size(), total);
  s.average = total / static_cast<double>(s.values);
}

std::vector<TColumnSummary> EmptySummaries(const scr::ResultTable& table) {
  std::vector<TColumnSummary> result(table.ColumnCount());
  for (size_t c = 0; c < table.ColumnCount(); ++c)
    result[c].numeric = IsNumericType(table.Column(c).type);
  return result;
}

std::vector<TColumnSummary> SummarizeColumns(const scr::ResultTable& table,
                                             const std::atomic<bool>* stop) {
  std::vector<TColumnSummary> result = EmptySummaries(table);
  for (size_t c = 0; c < table.ColumnCount(); ++c) {
    for (size_t r = 0; r < table.RowCount(); ++r) {
      // Checks the flag at rows 0, 65536, 131072 and so on of each column. A stop gives an empty
      // vector, the same result a table with no columns gives.
      if (stop && (r & 0xFFFF) == 0 && *stop) return {};
      AddToSummary(result[c], table, r, c);
    }
    FinishSummary(result[c]);
  }
  return result;
}

QString FooterText(int kind, const TColumnSummary& summary, size_t rowCount, const QString& tip) {
  switch (kind) {
    case 1:
      return QString::number(rowCount);
    case 2:
      return summary.numeric ? QString::fromStdString(summary.sum) : QString();
    case 3:
      // The average is blank when the column has no non-null values.
      return summary.numeric && summary.values > 0
                 ? QString::number(summary.average, 'g', QLocale::FloatingPointShortest)
                 : QString();
    case 4:
      return tip;
    default:
      return QString();
  }
}
