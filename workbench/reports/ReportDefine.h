#pragma once
// One report: its SQL script, the conditions filled in before it runs, the
// summaries computed over its result, the display settings of its result grid
// and its links to other reports. Result grids and bookmarks use the same class
// for their display settings alone.
//
// Text is UTF-8 in memory (multi-line texts keep CR LF); the file is GB18030
// with CR LF lines and no declaration, and bytes of a file that do not decode
// are carried through unchanged (see ReportFileReader and ReportFileWriter).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/reports/OwnedList.h"
#include "workbench/reports/ReportDetail.h"
#include "workbench/reports/ReportFieldSet.h"
#include "workbench/reports/ReportRelation.h"
#include "workbench/reports/ReportSumInfo.h"
#include "workbench/reports/ValuePair.h"

namespace scr {

// Chart kinds (charttype).
enum ChartKind : int { kChartNoChart = 0, kChartLine = 1, kChartPie = 2, kChartBar = 3 };

// Font styles (titlefontstyle, gridfontstyle).
enum FontStyle : int { kFontRegular = 0, kFontItalic = 1, kFontBold = 2, kFontBoldItalic = 3 };

// Outcome of reading a report file.
enum class ReportReadStatus {
  kRead,        // complete: the last end tag is </report>
  kUnfinished,  // read, but the file does not end with </report>; the fields read are kept
  kBadNumber,   // a number attribute is not a number; reading stopped there
  kUnreadable,  // the file could not be opened
};

class TReportDefine {
 public:
  std::string reportid;       // unique key; equal to reportname in practice
  std::string reportname;     // the report file is reportname + ".xml"
  std::string reportcaption;  // condition dialog caption, menu text, sheet title
  std::string reporttype;     // cateid of the report's group; empty: no group
  std::string department;     // the editor's department text (extra attribute)
  std::string script;         // SQL, statements separated by lines "go" (escaped)
  std::string reportnote;
  int32_t charttype = kChartNoChart;
  bool iscommand = false;  // query (false) or command (true) definition; stored only
  int32_t width = 0;       // condition dialog size when custompos is set
  int32_t height = 0;
  bool custompos = false;           // condition controls at their stored places
  bool autoclearcondition = false;  // clear marked conditions after each non-modal run
  int32_t background = 0;           // colour of the condition dialog's panels
  std::string afterscript;          // run when the condition dialog closes (escaped)

  // Display settings of the result grid.
  int32_t titleheight = 0;
  int32_t fixcols = 0;
  std::string titlefontname;
  int32_t titlefontsize = 0;
  int32_t titlefontcolor = 0;
  int32_t titlefontstyle = kFontRegular;
  bool autosort = false;  // "sort by clicking a title": stored and edited only
  bool showrecno = false;
  bool autofitwidth = false;
  int32_t gridheight = 0;
  int32_t gridcolor = 0;
  std::string gridfontname;
  int32_t gridfontsize = 0;
  int32_t gridfontcolor = 0;
  int32_t gridfontstyle = kFontRegular;
  int32_t footcolor = 0;

  std::string linkfield;  // drill field
  std::string linkreportid;
  std::string linkparamname;
  bool findvisible = true;  // listed in the report menu
  bool batvisible = true;   // listed in the batch analysis menu
  bool cmdvisible = true;   // listed in the command menu
  std::string keysetfield;  // comma-separated key fields of the union summary
  bool displegend = false;  // charts show their legend

  OwnedList<TReportDetail> conditions;  // in the order of the condition panel
  OwnedList<TReportSumInfo> summaries;
  OwnedList<TReportFieldSet> fieldSets;  // one per result column with settings
  OwnedList<TReportRelation> relations;
  std::vector<TValuePair> extractions;  // (doid, keyvalues) pairs; kept as read

  // Path of the file last read or successfully written.
  const std::filesystem::path& FileName() const { return fileName_; }
  void SetFileName(std::filesystem::path path) { fileName_ = std::move(path); }

  // Reads the file into a fresh object and remembers path as its file name.
  // True only for kRead; `error` describes any other outcome.
  bool LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr);
  ReportReadStatus ReadFile(const std::filesystem::path& path, std::string* error = nullptr);
  // Writes the file (through a temporary file and a rename); on success the file
  // name becomes path. On failure `error` is "保存报表文件失败: " + path and the reason.
  bool SaveToFile(const std::filesystem::path& path, std::string* error = nullptr);
  bool Save(std::string* error = nullptr) { return SaveToFile(fileName_, error); }

  // The file's text (UTF-8), and reading it back into a fresh object.
  std::string ToText() const;
  ReportReadStatus FromText(std::string_view text, std::string* error = nullptr);

  // Frees conditions, summaries and field settings (relations stay).
  void Clear();
  // Sets reportid and the copy in every condition.
  void SetReportId(const std::string& id);
  // Appends a condition or summary carrying this report's id.
  TReportDetail& AddCondition(TReportDetail condition = {});
  TReportSumInfo& AddSum(TReportSumInfo summary = {});
  // Exchanges two conditions' places when both belong to this report.
  bool SwapConditions(const TReportDetail* a, const TReportDetail* b);

  // Exact matches, first found; nullptr when none.
  TReportDetail* ConditionByName(std::string_view paraname) const;
  TReportSumInfo* FindSum(std::string_view fieldname) const;
  TReportFieldSet* FindFieldSet(std::string_view fieldname) const;
  bool HasSum(std::string_view fieldname) const { return FindSum(fieldname) != nullptr; }
  void ClearFieldSets() { fieldSets.Clear(); }

  // Summary feeding: ResetSums before the rows of one result, then AddSumValue
  // per value; SumResult is 0 for a field without a summary.
  void ResetSums();
  void AddSumValue(std::string_view fieldname, double value);
  double SumResult(std::string_view fieldname) const;
  // The field of the first summary that is the chart's X (labels) or Y (values)
  // column; empty when none is.
  std::string ChartXField() const { return ChartField(kChartX); }
  std::string ChartYField() const { return ChartField(kChartY); }

 private:
  std::string ChartField(int chartpos) const;

  std::filesystem::path fileName_;
};

}  // namespace scr
