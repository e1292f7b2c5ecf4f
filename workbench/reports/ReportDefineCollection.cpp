/*
 * Keeps the report folder's catalogue: the list file of report file names, the report definitions
 * it names, the menu group tree and the plain list of group names. LoadReports reads the list and
 * then each report, parking the names it cannot load in unloaded_ so that SaveReports writes them
 * back to the list untouched. SaveReports rewrites the list and then every loaded report's file.
 * LoadGroups and SaveGroups read and write the group tree; NewGroupId makes unique ids, and
 * CanBeParent rejects a parent that would close a loop. Every file is GB18030 on disk with CR LF
 * lines.
 */
#include "workbench/reports/ReportDefineCollection.h"

#include <ctime>
#include <set>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/FileContent.h"
#include "protocol/XmlScanner.h"

namespace scr {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kListFile = "rpt.ini";
constexpr std::string_view kGroupFile = "menugrous.def";
constexpr std::string_view kGroupNameFile = "rptcategorys.conf";
constexpr std::string_view kListHeader = "#define all rpts....";

// The decoded lines of a stored file, CR before LF removed; none when it is missing.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  const auto bytes = ReadFileContent(file);
  // A missing file and an empty file both give no lines.
  if (!bytes || bytes->empty()) return lines;
  lines = Split(Gb18030ToUtf8Lossless(*bytes), "\n");
  // A final LF would otherwise leave one empty line after the last one.
  if (lines.back().empty()) lines.pop_back();
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += kCrLf;
  }
  return text;
}

bool Write(const std::filesystem::path& file, std::string_view utf8, std::string* error) {
  std::string reason;
  if (ReplaceFileContent(file, Utf8ToGb18030Lossless(utf8), &reason)) return true;
  if (error) {
    // Errors accumulate: each failure adds its own line to whatever error already holds.
    if (!error->empty()) *error += '\n';
    *error += "保存报表文件失败: " + file.string() + " (" + reason + ")";
  }
  return false;
}

// The file a list line names: its UTF-8 name, else its name in GB18030 bytes.
std::filesystem::path ListedFile(const std::filesystem::path& directory, std::string_view line) {
  // The list holds names as UTF-8 text; a file whose name on disk is still in GB18030 bytes is
  // found by the second try, and if neither exists the path is empty.
  const std::filesystem::path utf8 = directory / std::string(line);
  std::error_code ec;
  if (std::filesystem::exists(utf8, ec)) return utf8;
  const std::filesystem::path bytes = directory / Utf8ToGb18030Lossless(line);
  return std::filesystem::exists(bytes, ec) ? bytes : std::filesystem::path();
}

}  // namespace

TReportDefineCollection::TReportDefineCollection(std::filesystem::path directory)
    : directory_(std::move(directory)) {
  GroupNames = ReadLines(directory_ / kGroupNameFile);
}

void TReportDefineCollection::LoadReports() {
  reports_.clear();
  unloaded_.clear();
  std::vector<std::string> leftOut;
  std::vector<std::string> unreadable;
  for (const auto& raw : ReadLines(directory_ / kListFile)) {
    const std::string line = Trim(raw);
    // Blank lines and lines starting with '#', the list header among them, are skipped.
    if (line.empty() || line[0] == '#') continue;
    const std::filesystem::path file = ListedFile(directory_, line);
    if (file.empty()) {
      unloaded_.push_back(line);
      continue;
    }
    auto report = std::make_shared<TReportDefine>();
    std::string error;
    const ReportReadStatus status = report->ReadFile(file, &error);
    // A kUnfinished report still loads with what was read; only a bad number or a file that cannot
    // be opened keeps a report out.
    if (status == ReportReadStatus::kBadNumber || status == ReportReadStatus::kUnreadable) {
      // Kept listed, under its own name, and the file left alone.
      unloaded_.push_back(line);
      (status == ReportReadStatus::kBadNumber ? leftOut : unreadable)
          .push_back(file.filename().string() + " (" + error + ")");
      continue;
    }
    reports_.push_back(std::move(report));
  }
  std::vector<std::string> messages;
  for (const std::string& file : unreadable) messages.push_back("出现错误: " + file);
  if (!leftOut.empty())
    messages.push_back("以下报表文件中有无效的数值，未能装入:\n" + Join(leftOut, "\n"));
  // Files that cannot be opened get one line each, while bad-number files share one block; the
  // text stays empty when everything loaded.
  loadMessage_ = Join(messages, "\n");
}

void TReportDefineCollection::LoadGroups() {
  categories.Clear();
  const auto bytes = ReadFileContent(directory_ / kGroupFile);
  if (!bytes) return;
  const std::string text = Gb18030ToUtf8Lossless(*bytes);
  // Entities are left encoded, so SaveGroups writes attribute values back exactly as they were
  // read.
  XmlScanner scanner(text, /*decodeEntities=*/false);
  for (auto event = scanner.Next(); event != XmlScanner::Event::End; event = scanner.Next()) {
    if (event != XmlScanner::Event::StartTag || scanner.Name() != "category") continue;
    // A category tag that lacks an attribute leaves that field empty.
    TCateGoryInfo& group = categories.Add();
    const auto take = [&](std::string_view name, std::string& field) {
      if (const XmlAttribute* a = scanner.FindAttributeExact(name)) field = a->value;
    };
    take("cateid", group.cateid);
    take("catename", group.catename);
    take("parentid", group.parentid);
  }
}

bool TReportDefineCollection::SaveReports(std::string* error) {
  std::vector<std::string> lines{std::string(kListHeader)};
  for (const auto& report : reports_) lines.push_back(report->reportname + ".xml");
  for (const auto& name : unloaded_) {
    bool listed = false;
    // Index 0 is the header; an unloaded name that already matches a loaded report's file name,
    // ignoring case, is not listed twice.
    for (size_t i = 1; i < lines.size() && !listed; ++i) listed = IEquals(lines[i], name);
    if (!listed) lines.push_back(name);
  }
  bool ok = Write(directory_ / kListFile, JoinCrLf(lines), error);
  // Each report is saved even after the list or an earlier report failed, and ok tells whether
  // every write succeeded.
  for (const auto& report : reports_) {
    std::string reportError;
    if (!report->SaveToFile(ReportPath(report->reportname), &reportError)) {
      ok = false;
      if (error) *error += (error->empty() ? "" : "\n") + reportError;
    }
  }
  return ok;
}

bool TReportDefineCollection::SaveGroups(std::string* error) const {
  std::string text = "<menugroups>";
  text += kCrLf;
  for (const TCateGoryInfo& group : categories) {
    text += "<category cateid=\"" + group.cateid + "\" catename=\"" + group.catename +
            "\" parentid=\"" + group.parentid + "\" ></category>";
    text += kCrLf;
  }
  text += "</menugroups>";
  text += kCrLf;
  return Write(directory_ / kGroupFile, text, error);
}

bool TReportDefineCollection::SaveGroupNames(std::string* error) const {
  return Write(directory_ / kGroupNameFile, JoinCrLf(GroupNames), error);
}

TReportDefineCollection::ReportPtr TReportDefineCollection::Report(int index) const {
  return index >= 0 && index < Count() ? reports_[static_cast<size_t>(index)] : nullptr;
}

TReportDefineCollection::ReportPtr TReportDefineCollection::FindReport(std::string_view id) const {
  for (const auto& report : reports_)
    if (report->reportid == id) return report;
  return nullptr;
}

void TReportDefineCollection::AddReport(ReportPtr report) {
  if (report) reports_.push_back(std::move(report));
}

bool TReportDefineCollection::RemoveReport(const TReportDefine* report, std::string* error) {
  // The report leaves memory and the list, but its file stays on disk.
  std::erase_if(reports_, [report](const ReportPtr& own) { return own.get() == report; });
  return SaveReports(error);
}

std::filesystem::path TReportDefineCollection::ReportPath(std::string_view reportname) const {
  return directory_ / (std::string(reportname) + ".xml");
}

std::string TReportDefineCollection::CheckReportName(std::string_view name,
                                                     const TReportDefine* self) const {
  // An empty result means the name is usable; the report being renamed is not compared with
  // itself.
  for (const auto& report : reports_)
    if (report.get() != self && IEquals(report->reportname, name)) return "报表名称已存在!";
  // A leading dot, a path separator or a control character would make the file name hidden or
  // unusable.
  bool bad = !name.empty() && name[0] == '.';
  for (const char c : name)
    bad = bad || c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  return bad ? "报表名称中含有不能用于文件名的字符!" : "";
}

TCateGoryInfo* TReportDefineCollection::FindGroup(std::string_view cateid) const {
  return categories.FindIf([&](const TCateGoryInfo& g) { return g.cateid == cateid; });
}

std::string TReportDefineCollection::NewGroupId(std::chrono::system_clock::time_point now) const {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // When the current second's id is taken, the next second is tried, so two groups made in the
  // same second still get distinct ids.
  for (;; ++seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char id[32];
    std::strftime(id, sizeof id, "%Y%m%d%H%M%S", &local);
    if (!FindGroup(id)) return id;
  }
}

bool TReportDefineCollection::CanBeParent(std::string_view cateid,
                                          std::string_view parentid) const {
  std::set<std::string, std::less<>> visited;
  for (std::string_view id = parentid; !id.empty();) {
    // Reaching cateid means the proposed parent sits below the group, so the link would loop;
    // meeting an id twice means an existing loop above that never reaches cateid, and that is
    // accepted.
    if (id == cateid || !visited.emplace(id).second) return id != cateid;
    const TCateGoryInfo* group = FindGroup(id);
    // A parent chain that ends at an unknown id counts as reaching the top.
    if (!group) return true;
    id = group->parentid;
  }
  return true;
}

// An empty parent returns the top-level groups.
std::vector<TCateGoryInfo*> TReportDefineCollection::ChildGroups(std::string_view parent) const {
  std::vector<TCateGoryInfo*> children;
  for (TCateGoryInfo& group : categories)
    if (group.parentid == parent) children.push_back(&group);
  return children;
}

}  // namespace scr
