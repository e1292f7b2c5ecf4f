#pragma once
// The text of a report file, line by line as the readers of these files expect
// it (UTF-8 here; the caller converts to GB18030):
//
//   <report  reportid="..." ... displegend="false">
//   <cond_set>
//   <cond_node  seqno="0" ... keyvalues="..."></cond_node>
//   </cond_set>
//   <sum_set>
//     <sum_node  fieldname="..." ... chartpos="0"></sum_node>
//   </sum_set>
//     <disp_node  fieldname="..." ... tiptext="..."></disp_node>
//   <relation_set>
//     <reportrelation reporid="..." note="...">
//   <linedef fieldname="..." paramname="..." relatype="..." ></linedef>
//   (blank line after every linedef)
//   </reportrelation>
//   (blank line)
//   </relation_set>
//   <dodef_set>
//     <dodef doid="..." keyvalues="..."  ></dodef>
//   (blank line)
//   </dodef_set>
//   </report>
//
// Every line ends in CR LF. Values are written as they are, except the escaped
// ones (script, afterscript, paravalue, advalueid, yesvalue, novalue, keyvalues).
// department, basetype and dispformat follow the last attribute of their element
// only when they are not empty, so files without them keep their bytes.
#include <string>

namespace scr {

class TReportDefine;

class ReportFileWriter {
 public:
  static std::string Write(const TReportDefine& report);
};

}  // namespace scr
