#pragma once
// One condition of a report: what the condition dialog shows for it, where, and
// the placeholder by which the report's script refers to its value.
#include <cstdint>
#include <string>

#include "workbench/reports/ValuePairCollection.h"

namespace scr {

// Control kinds of a condition (controltype).
enum ConditionKind : int {
  kKindText = 0,
  kKindNumber = 1,
  kKindDate = 2,
  kKindCheck = 3,
  kKindDropDown = 4,
  kKindLookup = 5,
  kKindPickList = 6,
  kKindMemo = 7,
  kKindLine = 8,
  kKindOptions = 9,
};

class TReportDetail {
 public:
  std::string reportid;      // copy of the owning report's id (not stored)
  int32_t seqno = 0;         // stored as read; the panel order is the list order
  std::string paraname;      // label text, check-box text, key of parameter links
  std::string paratype;      // free type text
  std::string paravalue;     // default value (escaped in the file)
  std::string operation;     // operator index as decimal text; shown in the editor only
  std::string controltype;   // control kind "0" to "9"; empty counts as "0"
  std::string advalueid;     // value-selection SQL of drop-down and lookup kinds (escaped)
  std::string valfield;      // lookup: result column that becomes the value
  std::string capfield;      // lookup: result column searched while typing
  std::string basetype;      // the editor's basic information kind (extra attribute)
  std::string note;          // tip text beside the control
  std::string sqlvariant;    // the script refers to the condition as ":" + sqlvariant
  int32_t controlwidth = 0;  // 0 means the default
  int32_t controlheight = 0;
  int32_t ctrlleft = 0;
  int32_t ctrltop = 0;
  int32_t labelleft = 0;
  int32_t labeltop = 0;
  int32_t lblwidth = 0;
  int32_t lblheight = 0;
  int32_t tipleft = 0;
  int32_t tiptop = 0;
  int32_t tipwidth = 0;
  int32_t tipheight = 0;
  bool capvisible = true;           // label shown
  bool tipvisible = true;           // tip shown
  bool allownull = false;           // the value may be empty when the report runs
  std::string yesvalue;             // value of a ticked check box (escaped)
  std::string novalue;              // value of an unticked check box (escaped)
  std::string keyvalues;            // option group items: value@caption joined by "~" (escaped)
  bool autocleardata = false;       // the condition takes part in clearing
  std::string currentValue;         // the value entered when the report runs (not stored)
  TValuePairCollection valuePairs;  // keyvalues split by ParseKeyValues (not stored)

  // The control kind as a number: empty counts as 0; text that is not a number
  // gives -1 (no control).
  int Kind() const;
  // Fills valuePairs from keyvalues: every "~" ends an item, and an item with
  // "@" gives the value before its first "@" and the caption after it; items
  // without "@" are skipped.
  void ParseKeyValues();
};

}  // namespace scr
