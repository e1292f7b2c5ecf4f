#pragma once
// Rich Text Format: one table with bordered cells, bold titles, the footer (when
// there is one) bold below the rows. The text is 7-bit: every other character is
// written as \uN (UTF-16 units, surrogate pairs beyond the first plane) with "?"
// for readers without Unicode; "\", "{" and "}" are escaped, a line break inside a
// cell becomes \line and a tab \tab.
#include "workbench/core/StreamExportWriter.h"

namespace scr {

class TRtfExportWriter : public TStreamExportWriter {
 public:
  bool WriteTo(const TExportSource& source, std::ostream& out,
               TExportControl& control) const override;

  static void AppendEscaped(std::string& out, std::string_view utf8);
};

}  // namespace scr
