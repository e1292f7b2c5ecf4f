#pragma once
// The reports and report groups of one scripts folder:
//
//   rpt.ini             the report files, one name per line relative to the folder;
//                       blank lines and lines starting with "#" are skipped. Written
//                       as "#define all rpts...." and one reportname + ".xml" per
//                       report in collection order.
//   reportname.xml      one report (TReportDefine).
//   menugrous.def       the groups: "<menugroups>", one
//                       <category cateid="..." catename="..." parentid="..." ></category>
//                       line per group, "</menugroups>".
//   rptcategorys.conf   the name of every group ever created, one per line.
//
// All of them GB18030 with CR LF lines. Names in rpt.ini are GB18030; on disk a
// report file carries the UTF-8 form of its name, and a file named by the
// GB18030 bytes (copied from Windows) is found too. Every write goes through a
// temporary file and a rename; a failed one is reported with the file's path.
//
// Reports are shared: a window that shows a report keeps it alive after the
// report has been removed from the collection.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/reports/CateGoryInfo.h"
#include "workbench/reports/OwnedList.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {

class TReportDefineCollection {
 public:
  using ReportPtr = std::shared_ptr<TReportDefine>;

  // Sets the folder and reads rptcategorys.conf (missing: no names).
  explicit TReportDefineCollection(std::filesystem::path directory);

  const std::filesystem::path& Directory() const { return directory_; }
  std::vector<std::string> GroupNames;  // the lines of rptcategorys.conf

  // Reads every report listed in rpt.ini whose file exists, appending it also
  // when its file ends early. A file holding a bad number, or one that exists but
  // cannot be read, is left out and LoadMessage() names it with the reason; the
  // reports listed after it still load. Names that were not loaded stay listed
  // when rpt.ini is written again, and their files are left alone.
  void LoadReports();
  // Empty, or one message naming every report file that was left out.
  const std::string& LoadMessage() const { return loadMessage_; }
  // Drops all groups and reads menugrous.def (missing: no groups).
  void LoadGroups();

  // Writes rpt.ini (creating it when missing) and every report to
  // Directory/reportname.xml. On failure `error` holds one line per failed file.
  bool SaveReports(std::string* error = nullptr);
  bool SaveGroups(std::string* error = nullptr) const;
  bool SaveGroupNames(std::string* error = nullptr) const;

  // Reports in the order of rpt.ini, new ones appended.
  int Count() const { return static_cast<int>(reports_.size()); }
  // nullptr when the index is out of range.
  ReportPtr Report(int index) const;
  const std::vector<ReportPtr>& Reports() const { return reports_; }
  // The first report whose reportid equals id exactly.
  ReportPtr FindReport(std::string_view id) const;
  void AddReport(ReportPtr report);
  // Takes the report out of the list and writes the list (its file stays).
  bool RemoveReport(const TReportDefine* report, std::string* error = nullptr);
  // Directory/reportname.xml.
  std::filesystem::path ReportPath(std::string_view reportname) const;

  // Empty when name can be the name of report `self` (nullptr for a new one),
  // else the message: "报表名称已存在!" when another report has it (in any
  // letter case), "报表名称中含有不能用于文件名的字符!" when it cannot be a file
  // name ("/", "\", a control character or a leading ".").
  std::string CheckReportName(std::string_view name, const TReportDefine* self) const;

  OwnedList<TCateGoryInfo> categories;  // from menugrous.def, in file order
  TCateGoryInfo* FindGroup(std::string_view cateid) const;
  // A group id for a group made at `now` ("YYYYMMDDhhmmss", local time), moved on
  // by seconds while a group already has it.
  std::string NewGroupId(
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
  // Whether parentid may become the parent of group cateid: not the group itself
  // nor one of its descendants (an empty parentid always may).
  bool CanBeParent(std::string_view cateid, std::string_view parentid) const;
  // Groups whose parentid is parent, in list order.
  std::vector<TCateGoryInfo*> ChildGroups(std::string_view parent) const;

 private:
  std::filesystem::path directory_;
  std::vector<ReportPtr> reports_;
  std::vector<std::string> unloaded_;  // rpt.ini lines (decoded) of reports not loaded
  std::string loadMessage_;
};

}  // namespace scr
