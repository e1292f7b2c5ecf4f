/*
 * Carries out the report list's management commands on the shared report collection.
 * ShowReportList runs the list modally and connects its signals to the private handlers. Each
 * handler reads the list's selection, edits through a TFrmEditReport that shares the three
 * sub-dialogs, writes the change and refreshes the list. Report shows a failed write as an error
 * and emits ReportsChanged in every case; Refuse shows a warning and is the callback the
 * sub-dialogs use to reject input.
 */
#include "workbench/ui/ReportDesigner.h"

#include <QDir>

#include "workbench/core/DesktopFace.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/FrmEditReport.h"
#include "workbench/ui/FrmReport.h"
#include "workbench/ui/RelationDialog.h"
#include "workbench/ui/ReportGroupDialog.h"
#include "workbench/ui/ReportParamDialog.h"
#include "workbench/ui/ReportSumDialog.h"

namespace scr {
namespace {
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
// The file filter used by both import and export.
const QString kFilter = QStringLiteral("xml (*.xml)");
}  // namespace

TReportDesigner::TReportDesigner(TReportDefineCollection& reports, TDesktopFace& face,
                                 QWidget* window)
    : reports_(reports), face_(face), window_(window) {
  // The three sub-dialogs are built once and kept, so each edit starts from their previous
  // contents.
  const auto refuse = [this](const QString& message) { Refuse(message); };
  paramDialog_ = std::make_unique<TReportParamDialog>(refuse, window);
  sumDialog_ = std::make_unique<TReportSumDialog>(refuse, window);
  relationDialog_ = std::make_unique<TRelationDialog>(refuse, window);
}

TReportDesigner::~TReportDesigner() = default;

QString TReportDesigner::Refuse(const QString& message) {
  face_.ShowMessage(message, TMessageKind::Warning);
  return message;
}

void TReportDesigner::Report(bool ok, const std::string& error) {
  if (!ok) face_.ShowMessage(Q(error), TMessageKind::Error);
  emit ReportsChanged();
}

void TReportDesigner::ShowReportList() {
  TfrmReport list(reports_, TfrmReport::Mode::Management, face_, window_);
  // list_ points at the stack-allocated list only while exec runs. The QPointer is cleared when
  // the list is destroyed, so Edit then parents the editor to window_.
  list_ = &list;
  connect(&list, &TfrmReport::NewReport, this, &TReportDesigner::NewReport);
  connect(&list, &TfrmReport::ChangeReport, this, &TReportDesigner::ChangeReport);
  connect(&list, &TfrmReport::DeleteReport, this, &TReportDesigner::DeleteReport);
  connect(&list, &TfrmReport::ImportReport, this, &TReportDesigner::ImportReport);
  connect(&list, &TfrmReport::ExportReport, this, &TReportDesigner::ExportReport);
  connect(&list, &TfrmReport::NewGroup, this, &TReportDesigner::NewGroup);
  connect(&list, &TfrmReport::ChangeGroup, this, &TReportDesigner::ChangeGroup);
  connect(&list, &TfrmReport::DeleteGroup, this, &TReportDesigner::DeleteGroup);
  list.exec();
}

bool TReportDesigner::Edit(const TReportDefine& report, bool newMode, const TReportDefine* self,
                           TReportDefine* result) {
  TFrmEditReport editor(report, newMode, self, reports_,
                        {paramDialog_.get(), sumDialog_.get(), relationDialog_.get()}, face_,
                        list_ != nullptr ? static_cast<QWidget*>(list_) : window_.data());
  // result is written only on accept; a cancelled edit leaves it untouched and returns false.
  if (editor.exec() != QDialog::Accepted) return false;
  *result = editor.Result();
  return true;
}

void TReportDesigner::AddNew(const TReportDefine& edited) {
  auto report = std::make_shared<TReportDefine>(edited);
  // The file path is derived from the report name before adding, and then the whole collection is
  // saved.
  report->SetFileName(reports_.ReportPath(report->reportname));
  reports_.AddReport(report);
  std::string error;
  const bool saved = reports_.SaveReports(&error);
  // The prefix is passed even on success; Report shows the text only when saved is false.
  Report(saved, "出现错误: " + error);
  list_->ShowAll();
  list_->SelectReport(report.get());
}

void TReportDesigner::NewReport() {
  TReportDefine edited;
  if (Edit(TReportDefine(), true, nullptr, &edited)) AddNew(edited);
}

void TReportDesigner::ImportReport() {
  // Imports start in tasks/ beside the program's folder ("../tasks").
  const QString tasks =
      QString::fromStdString(TWorkbenchFolders::Instance().Folder("tasks").string());
  const QString path = face_.PickOpenFile(QStringLiteral("导入"), tasks, kFilter);
  if (path.isEmpty()) return;
  // A file that is not a report still opens the editor with whatever was read; one
  // that cannot be read, or holds a bad number, says why.
  TReportDefine imported;
  std::string error;
  const ReportReadStatus status = imported.ReadFile(path.toStdString(), &error);
  if (status == ReportReadStatus::kUnreadable || status == ReportReadStatus::kBadNumber) {
    face_.ShowMessage(QStringLiteral("出现错误: ") + Q(error), TMessageKind::Error);
    return;
  }
  TReportDefine edited;
  // The import opens in new mode, so confirming it goes through AddNew and gets a file named after
  // the report, not the imported file.
  if (Edit(imported, true, nullptr, &edited)) AddNew(edited);
}

void TReportDesigner::ChangeReport() {
  const std::shared_ptr<TReportDefine> report = list_->SelectedReport();
  if (report == nullptr) {
    face_.ShowMessage(QStringLiteral("请选择待修改的查询定义!"), TMessageKind::Warning);
    return;
  }
  TReportDefine edited;
  if (!Edit(*report, false, report.get(), &edited)) return;
  // The file is taken from the report before it is overwritten: its own file, or a path from its
  // old name when it has none. A report renamed in the editor therefore still writes to its old
  // file.
  const std::filesystem::path file =
      report->FileName().empty() ? reports_.ReportPath(report->reportname) : report->FileName();
  *report = edited;
  std::string error;
  Report(report->SaveToFile(file, &error), error);
  list_->ShowAll();
  list_->SelectReport(report.get());
}

void TReportDesigner::DeleteReport() {
  const std::shared_ptr<TReportDefine> report = list_->SelectedReport();
  if (report == nullptr) {
    face_.ShowMessage(QStringLiteral("请选择待修改的查询定义!"), TMessageKind::Warning);
    return;
  }
  if (!face_.AskYesNo(QStringLiteral("确定删除报表") + Q(report->reportname) + QStringLiteral("?")))
    return;
  std::string error;
  Report(reports_.RemoveReport(report.get(), &error), error);
  list_->ShowAll();
}

void TReportDesigner::ExportReport() {
  const std::shared_ptr<TReportDefine> report = list_->SelectedReport();
  if (report == nullptr) {
    face_.ShowMessage(QStringLiteral("请选择待修改的查询定义!"), TMessageKind::Warning);
    return;
  }
  // Exports start in the current folder ("./").
  QString path = face_.PickSaveFile(
      QStringLiteral("导出"), QDir::current().filePath(Q(report->reportname) + ".xml"), kFilter);
  if (path.isEmpty()) return;
  // .xml is appended unless the name already ends in it, in any letter case, so Report.XML is kept
  // as it is.
  if (!path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) path += QStringLiteral(".xml");
  // A copy is written: the report keeps its own file.
  TReportDefine copy = *report;
  std::string error;
  if (!copy.SaveToFile(path.toStdString(), &error))
    face_.ShowMessage(Q(error), TMessageKind::Error);
}

void TReportDesigner::NewGroup() {
  TReportGroupDialog dialog(
      reports_, [this](const QString& m) { Refuse(m); }, list_);
  dialog.PrepareNew();
  if (dialog.exec() != QDialog::Accepted) return;
  // A missing parent is stored as an empty string.
  reports_.categories.Add({dialog.Id(), dialog.Name(), dialog.Parent().value_or(std::string())});
  std::string error;
  // Both files are written even when the first write fails; their errors are joined by a newline
  // and shown as one message.
  bool ok = reports_.SaveGroups(&error);
  reports_.GroupNames.push_back(dialog.Name());
  std::string namesError;
  if (!reports_.SaveGroupNames(&namesError)) {
    ok = false;
    error += (error.empty() ? "" : "\n") + namesError;
  }
  Report(ok, error);
  list_->RefreshTree();
}

void TReportDesigner::ChangeGroup() {
  const std::optional<std::string> id = list_->SelectedGroup();
  TCateGoryInfo* group = id ? reports_.FindGroup(*id) : nullptr;
  if (group == nullptr) return;  // nothing for 全部
  TReportGroupDialog dialog(
      reports_, [this](const QString& m) { Refuse(m); }, list_);
  dialog.PrepareChange(group->cateid, group->catename, group->parentid);
  if (dialog.exec() != QDialog::Accepted) return;
  group->catename = dialog.Name();
  // The parent changes only when the dialog returns one; otherwise the group keeps its parent.
  if (const std::optional<std::string> parent = dialog.Parent()) group->parentid = *parent;
  std::string error;
  Report(reports_.SaveGroups(&error), error);
  list_->RefreshTree();
}

void TReportDesigner::DeleteGroup() {
  const std::optional<std::string> id = list_->SelectedGroup();
  TCateGoryInfo* group = id ? reports_.FindGroup(*id) : nullptr;
  if (group == nullptr) return;
  if (!face_.AskYesNo(QStringLiteral("确定删除分组:") + Q(group->catename) + QStringLiteral("?")))
    return;
  reports_.categories.Remove(group);
  std::string error;
  Report(reports_.SaveGroups(&error), error);
  list_->RefreshTree();
}

}  // namespace scr
