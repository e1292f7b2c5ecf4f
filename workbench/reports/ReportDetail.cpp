#include "workbench/reports/ReportDetail.h"

#include <string_view>

#include "common/StringUtil.h"

namespace scr {

int TReportDetail::Kind() const {
  if (controltype.empty()) return kKindText;
  const auto kind = ParseInt32(Trim(controltype));
  return kind ? *kind : -1;
}

void TReportDetail::ParseKeyValues() {
  valuePairs.Clear();
  // "~" becomes a line break before the text is split into lines, so the line
  // breaks already in the text end items too.
  std::string text = ReplaceAll(keyvalues, "~", "\n");
  text = ReplaceAll(text, "\r\n", "\n");
  for (std::string_view line : Split(ReplaceAll(text, "\r", "\n"), "\n")) {
    const size_t at = line.find('@');
    if (at == std::string_view::npos) continue;
    valuePairs.Add(std::string(line.substr(0, at)), std::string(line.substr(at + 1)));
  }
}

}  // namespace scr
