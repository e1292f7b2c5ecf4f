#pragma once
// An HTML page in UTF-8 holding one table: the titles as header cells, one row
// per source row, the footer (when there is one) as the table's foot. Cell texts
// are escaped, line breaks become <br>, numbers are right-aligned.
#include "workbench/core/StreamExportWriter.h"

namespace scr {

class THtmlExportWriter : public TStreamExportWriter {
 public:
  bool WriteTo(const TExportSource& source, std::ostream& out,
               TExportControl& control) const override;

  static void AppendEscaped(std::string& out, std::string_view text);
};

}  // namespace scr
