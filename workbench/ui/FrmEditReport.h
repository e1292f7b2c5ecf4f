#pragma once
// 报表编辑: the report editor. It works on a copy of the report: conditions,
// summaries, links and the custom layout change the copy, and 确定(&O) hands the
// whole copy back to the caller; 取消(&C) drops it.
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TDesktopFace;

namespace scr {

class TReportDefine;
class TReportDefineCollection;
class TReportParamDialog;
class TReportSumDialog;
class TColorButton;
class TRelationDialog;

class TFrmEditReport : public QDialog {
  Q_OBJECT
 public:
  // The dialogs of conditions, summaries and links are the designer's, kept
  // across editors.
  struct Dialogs {
    TReportParamDialog* param;
    TReportSumDialog* sum;
    TRelationDialog* relation;
  };

  // newMode: the name may be typed; otherwise it is shown read-only. `self` is the
  // report being changed (nullptr for a new one), for the name check.
  TFrmEditReport(const TReportDefine& report, bool newMode, const TReportDefine* self,
                 const TReportDefineCollection& reports, Dialogs dialogs, TDesktopFace& face,
                 QWidget* parent = nullptr);
  ~TFrmEditReport() override;

  // The edited copy with the editor's fields taken over (after 确定(&O)).
  const TReportDefine& Result() const { return *copy_; }

  QTabWidget* Tabs() const { return tabs_; }
  QTableWidget* Conditions() const { return conditions_; }
  QTableWidget* Summaries() const { return summaries_; }
  QTableWidget* Relations() const { return relations_; }

 private:
  QWidget* BuildFields();
  QWidget* BuildTabs();
  void Fill();
  void TakeOver();
  void FillGroups();
  void ListConditions(int select);
  void ListSummaries(int select);
  void ListRelations(int select);
  void BtnOkClick();
  void AddCondition();
  void ChangeCondition();
  void DeleteCondition();
  void MoveCondition(int step);
  void AddSummary();
  void ChangeSummary();
  void DeleteSummary();
  void AddRelation();
  void ChangeRelation();
  void DeleteRelation();
  void BtnCustomPosClick();
  int Row(QTableWidget* table) const;

  std::unique_ptr<TReportDefine> copy_;
  bool newMode_;
  const TReportDefine* self_;
  const TReportDefineCollection& reports_;
  Dialogs dialogs_;
  TDesktopFace& face_;

  QLineEdit* edtName_;
  QComboBox* cmbGroup_;
  QLineEdit* edtDepartment_;
  QLineEdit* edtCaption_;
  QRadioButton* rbQuery_;
  QRadioButton* rbCommand_;
  QSpinBox* spnWidth_;
  QSpinBox* spnHeight_;
  QComboBox* cmbChart_;
  TColorButton* btnColour_;
  QCheckBox* chkLegend_;
  QCheckBox* chkCustomPos_;
  QCheckBox* chkAutoClear_;
  QPlainTextEdit* edtScript_;
  QCheckBox* chkFind_;
  QCheckBox* chkCmd_;
  QCheckBox* chkBat_;
  QPlainTextEdit* edtAfter_;
  QLineEdit* edtNote_;
  QLineEdit* edtKeySet_;
  QLineEdit* edtLinkField_;
  QLineEdit* edtLinkReport_;
  QLineEdit* edtLinkParam_;
  QTabWidget* tabs_;
  QTableWidget* conditions_;
  QTableWidget* summaries_;
  QTableWidget* relations_;
};

}  // namespace scr
