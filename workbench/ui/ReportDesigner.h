#pragma once
// The report designer: the report list in management mode and its commands (new,
// change, delete, import, export, groups). Every confirmed change is written to
// the scripts folder at once; a failed write is shown.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;
class TDesktopFace;

namespace scr {

class TfrmReport;
class TRelationDialog;
class TReportDefine;
class TReportDefineCollection;
class TReportParamDialog;
class TReportSumDialog;

class TReportDesigner : public QObject {
  Q_OBJECT
 public:
  TReportDesigner(TReportDefineCollection& reports, TDesktopFace& face, QWidget* window);
  ~TReportDesigner() override;

  // Shows the report list in management mode, listing every report; returns when
  // it is closed.
  void ShowReportList();
  TfrmReport* List() const { return list_; }

 signals:
  // Reports or groups were written: menus built from them are out of date.
  void ReportsChanged();

 private:
  void NewReport();
  void ChangeReport();
  void DeleteReport();
  void ImportReport();
  void ExportReport();
  void NewGroup();
  void ChangeGroup();
  void DeleteGroup();
  // Edits report; on 确定(&O) the edited copy is handed to `done`.
  bool Edit(const TReportDefine& report, bool newMode, const TReportDefine* self,
            TReportDefine* result);
  void AddNew(const TReportDefine& report);
  void Report(bool ok, const std::string& error);
  QString Refuse(const QString& message);

  TReportDefineCollection& reports_;
  TDesktopFace& face_;
  QPointer<QWidget> window_;
  QPointer<TfrmReport> list_;
  std::unique_ptr<TReportParamDialog> paramDialog_;
  std::unique_ptr<TReportSumDialog> sumDialog_;
  std::unique_ptr<TRelationDialog> relationDialog_;
};

}  // namespace scr
