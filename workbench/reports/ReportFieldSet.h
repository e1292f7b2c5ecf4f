#pragma once
// Display setting of one result column: width, visibility, title and footer.
#include <cstdint>
#include <string>

namespace scr {

// Footer kinds of a column (sumtype of a field setting).
enum FooterKind : int {
  kFooterNone = 0,
  kFooterCount = 1,
  kFooterSum = 2,
  kFooterAverage = 3,
  kFooterText = 4,
};

struct TReportFieldSet {
  std::string fieldname;  // result column name
  int32_t dispwidth = 0;  // column width
  bool visible = true;    // column shown
  int32_t sumtype = kFooterNone;
  std::string caption;  // column title
  std::string tiptext;  // footer text of kind 4
};

}  // namespace scr
