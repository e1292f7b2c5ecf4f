#pragma once
// A report result written as a workbook laid out like the printed report: title,
// print date, the condition line, the column names, the data, a row of the
// report's summaries and, when given, the chart's picture below. Several results
// make one workbook with a sheet each (the union analysis). Runs on a worker
// thread: the report's summaries are copied, never fed in place.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "workbench/reports/ExportControl.h"
#include "workbench/reports/ExportSource.h"
#include "workbench/reports/ReportSumInfo.h"

namespace scr {

class TReportDefine;
class TSheetWriter;

struct TReportSheet {
  std::string name;                     // sheet name; made valid and unique when written
  std::string title;                    // cell A1
  std::string printedAt;                // "yyyy-MM-dd hh:mm:ss", after "打印日期："
  std::string condition;                // row 3
  const TExportSource* data = nullptr;  // titles are the column names
  std::string picture;                  // PNG at 96 dots per inch, 800 x 400; "" for none
};

class TReportWorkbook {
 public:
  // The picture's size on the sheet, in pixels, and its distance from column A.
  static constexpr int kPictureWidth = 400;
  static constexpr int kPictureHeight = 200;
  static constexpr int kPictureOffset = 10;
  // Rows of a sheet besides the data: four above, the summary row and two below.
  static constexpr uint32_t kLayoutRows = 8;
  static constexpr uint32_t kMaxDataRows = 1048576 - kLayoutRows;
  static constexpr const char* kTooManyRows = "结果超过工作表的最大行数，无法导出!";

  explicit TReportWorkbook(const TReportDefine& report);

  // Writes the sheets in order into target (through a temporary file: a failure or
  // a cancel leaves no file). Sheets without columns are left out.
  TExportResult Write(const std::vector<TReportSheet>& sheets, const std::filesystem::path& target,
                      TExportControl& control);

  // Names as a workbook takes them: ": \ / ? * [ ]" become "_", at most 31
  // characters, "(2)", "(3)" appended to a name already used (compared without
  // letter case); used collects the names given.
  static std::string SheetName(const std::string& wanted, std::set<std::string>& used);
  // Columns a text takes in a cell: two for a wide (CJK) character, one otherwise.
  static size_t DisplayWidth(std::string_view text);

  // The summaries' results of the last sheet written, for tests and callers.
  double SumResult(const std::string& field) const;

 private:
  TExportResult WriteSheet(TSheetWriter& writer, const TReportSheet& sheet, const std::string& name,
                           TExportControl& control);
  void ResetSums();
  void Feed(const std::string& field, double value);

  std::vector<TReportSumInfo> sums_;
};

}  // namespace scr
