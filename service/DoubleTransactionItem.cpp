/*
 * Splits a trimmed TRANSACTION_DOUBLE entry into its check and fallback statements and turns the
 * line break markers in each into CR LF.
 */
#include "service/DoubleTransactionItem.h"

#include "common/StringUtil.h"

namespace scr {

std::string DoubleTransactionItem::ReplaceLineBreakMarkers(std::string_view text) {
  // The form with both semicolons is replaced first, so the second pass only meets the form that
  // lacks the middle semicolon.
  std::string out = ReplaceAll(text, "\\\\13;\\\\10;", "\r\n");
  return ReplaceAll(out, "\\\\13\\\\10;", "\r\n");
}

DoubleTransactionItem DoubleTransactionItem::Parse(std::string_view entry) {
  const std::string_view text = TrimView(entry);
  DoubleTransactionItem item;
  const size_t at = text.find(kSeparator);
  if (at == std::string_view::npos) {
    item.check = ReplaceLineBreakMarkers(text);
    return item;
  }
  item.hasFallback = true;
  item.check = ReplaceLineBreakMarkers(text.substr(0, at));
  item.fallback = ReplaceLineBreakMarkers(text.substr(at + kSeparator.size()));
  return item;
}

}  // namespace scr
