#pragma once
// Reads the text of a report file (UTF-8 here) into a report, by element and
// attribute name and never by line: names compare exactly, unknown elements and
// attributes and every empty-element tag are ignored, attribute values are taken
// as written (a double quote inside a value stays in it) and only the escaped
// attributes are unescaped. Each cond_node, sum_node, disp_node and
// reportrelation start tag appends an object; a linedef adds a mapping to the
// relation read last and is ignored before any. A boolean is true only for the
// text "true". The read is complete when the file's last end tag is </report>
// (any case).
#include <string>
#include <string_view>

#include "workbench/reports/ReportDefine.h"

namespace scr {

class ReportFileReader {
 public:
  // Fills report (which the caller has reset). On kBadNumber `error` names the
  // attribute and its text; the fields read before it keep their values.
  static ReportReadStatus Read(std::string_view text, TReportDefine& report,
                               std::string* error = nullptr);
};

}  // namespace scr
