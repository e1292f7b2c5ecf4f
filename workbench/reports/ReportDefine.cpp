/*
 * Loads and saves a report definition. File bytes are converted between GB18030 and UTF-8 around
 * ReportFileReader and ReportFileWriter, and the object remembers the path it was read from or
 * last saved to. Lookups search the owned lists by exact name, and summary feeding is forwarded to
 * TReportSumInfo.
 */
#include "workbench/reports/ReportDefine.h"

#include "common/TextCodec.h"
#include "platform/FileContent.h"
#include "workbench/reports/ReportFileReader.h"
#include "workbench/reports/ReportFileWriter.h"

namespace scr {

bool TReportDefine::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  return ReadFile(path, error) == ReportReadStatus::kRead;
}

ReportReadStatus TReportDefine::ReadFile(const std::filesystem::path& path, std::string* error) {
  std::string reason;
  const auto bytes = ReadFileContent(path, &reason);
  // An unreadable file still leaves a blank object that carries the path, so a later Save goes to
  // the same place.
  if (!bytes) {
    *this = TReportDefine();
    fileName_ = path;
    if (error) *error = reason;
    return ReportReadStatus::kUnreadable;
  }
  const ReportReadStatus status = FromText(Gb18030ToUtf8Lossless(*bytes), error);
  fileName_ = path;
  return status;
}

ReportReadStatus TReportDefine::FromText(std::string_view text, std::string* error) {
  // A reload starts from a fresh object, so nothing of an earlier file (fields
  // the new file leaves out, its relations) stays behind.
  std::filesystem::path fileName = std::move(fileName_);
  *this = TReportDefine();
  // The name is carried across the reset, so FromText called on its own keeps the object's file.
  fileName_ = std::move(fileName);
  return ReportFileReader::Read(text, *this, error);
}

std::string TReportDefine::ToText() const {
  return ReportFileWriter::Write(*this);
}

bool TReportDefine::SaveToFile(const std::filesystem::path& path, std::string* error) {
  std::string reason;
  if (path.empty()) {
    reason = "no file name";
  } else if (ReplaceFileContent(path, Utf8ToGb18030Lossless(ToText()), &reason)) {
    fileName_ = path;
    return true;
  }
  if (error) *error = "保存报表文件失败: " + path.string() + " (" + reason + ")";
  return false;
}

// Relations, extractions and scalar fields are left as they are.
void TReportDefine::Clear() {
  conditions.Clear();
  summaries.Clear();
  fieldSets.Clear();
}

void TReportDefine::SetReportId(const std::string& id) {
  reportid = id;
  for (TReportDetail& condition : conditions) condition.reportid = id;
}

TReportDetail& TReportDefine::AddCondition(TReportDetail condition) {
  // The new item takes the current reportid; a later SetReportId updates the conditions but not
  // the summaries.
  condition.reportid = reportid;
  return conditions.Add(std::move(condition));
}

TReportSumInfo& TReportDefine::AddSum(TReportSumInfo summary) {
  summary.reportid = reportid;
  return summaries.Add(std::move(summary));
}

bool TReportDefine::SwapConditions(const TReportDetail* a, const TReportDetail* b) {
  return conditions.Swap(a, b);
}

TReportDetail* TReportDefine::ConditionByName(std::string_view paraname) const {
  // Names are compared with letter case here, unlike the drill-down's condition lookup.
  return conditions.FindIf([&](const TReportDetail& c) { return c.paraname == paraname; });
}

TReportSumInfo* TReportDefine::FindSum(std::string_view fieldname) const {
  return summaries.FindIf([&](const TReportSumInfo& s) { return s.fieldname == fieldname; });
}

TReportFieldSet* TReportDefine::FindFieldSet(std::string_view fieldname) const {
  return fieldSets.FindIf([&](const TReportFieldSet& f) { return f.fieldname == fieldname; });
}

void TReportDefine::ResetSums() {
  for (TReportSumInfo& summary : summaries) summary.Reset();
}

void TReportDefine::AddSumValue(std::string_view fieldname, double value) {
  // Values for fields that have no summary are dropped.
  if (TReportSumInfo* summary = FindSum(fieldname)) summary->AddValue(value);
}

double TReportDefine::SumResult(std::string_view fieldname) const {
  const TReportSumInfo* summary = FindSum(fieldname);
  return summary ? summary->Result() : 0;
}

std::string TReportDefine::ChartField(int chartpos) const {
  const TReportSumInfo* s =
      summaries.FindIf([&](const TReportSumInfo& x) { return x.chartpos == chartpos; });
  return s ? s->fieldname : std::string();
}

}  // namespace scr
