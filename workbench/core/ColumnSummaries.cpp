#include "workbench/core/ColumnSummaries.h"

#include <QLocale>
#include <charconv>

#include "common/DecimalText.h"
#include "workbench/core/RowOrder.h"

std::vector<TColumnSummary> SummarizeColumns(const scr::ResultTable& table,
                                             const std::atomic<bool>* stop) {
  std::vector<TColumnSummary> result(table.ColumnCount());
  for (size_t c = 0; c < table.ColumnCount(); ++c) {
    TColumnSummary& s = result[c];
    s.numeric = IsNumericType(table.Column(c).type);
    s.sum.assign(1, '0');
    // Integers add up in 64 bits and go into the exact text when they might overflow;
    // other numbers add as decimal texts.
    for (size_t r = 0; r < table.RowCount(); ++r) {
      if (stop && (r & 0xFFFF) == 0 && *stop) return {};
      if (table.IsNull(r, c)) continue;
      ++s.values;
      if (!s.numeric) continue;
      const std::string_view text = table.Text(r, c);
      if (auto sum = scr::AddDecimalTexts(s.sum, text)) {
        s.sum = std::move(*sum);
      } else if (auto value = table.Double(r, c)) {
        // Not a plain decimal (an exponent): the exact sum gives way to a double's.
        double total = 0;
        std::from_chars(s.sum.data(), s.sum.data() + s.sum.size(), total);
        s.sum = QString::number(total + *value, 'g', 17).toStdString();
      }
    }
    if (s.numeric && s.values > 0) {
      double total = 0;
      std::from_chars(s.sum.data(), s.sum.data() + s.sum.size(), total);
      s.average = total / static_cast<double>(s.values);
    }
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
      return summary.numeric && summary.values > 0
                 ? QString::number(summary.average, 'g', QLocale::FloatingPointShortest)
                 : QString();
    case 4:
      return tip;
    default:
      return QString();
  }
}
