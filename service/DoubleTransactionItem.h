#pragma once
// One entry of a TRANSACTION_DOUBLE request: a check statement, normally an
// UPDATE, and the fallback statement run when the check changed no row, normally
// the INSERT of the same row. The two are separated by "@$@"; line breaks travel
// as the markers "\\13;\\10;" or "\\13\\10;".
#include <string>
#include <string_view>

namespace scr {

struct DoubleTransactionItem {
  std::string check;
  std::string fallback;
  bool hasFallback = false;  // the entry held the separator

  static constexpr std::string_view kSeparator = "@$@";

  // Trims the entry and splits it at the first separator; both parts get their
  // line break markers replaced. An entry without the separator is a check
  // statement with no fallback.
  static DoubleTransactionItem Parse(std::string_view entry);
  // Every "\\13;\\10;" and every "\\13\\10;" becomes CR LF.
  static std::string ReplaceLineBreakMarkers(std::string_view text);
};

}  // namespace scr
