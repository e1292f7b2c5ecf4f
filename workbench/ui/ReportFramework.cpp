/*
 * Runs reports with conditions: it loads the report collection, lets the user pick a report,
 * builds a condition dialog from its layout and composes SQL from the entered values.
 * CreateConditionPanel replaces any earlier dialog and creates one control per condition, plus a
 * TUIJunction for each value-holding one. LoadLists then fills the list controls through query_,
 * keeping execute disabled until pendingLists_ reaches zero. RunModal waits and returns the
 * script, OpenConditions leaves a non-modal dialog whose executes go to OnExecute, and BuildLinked
 * composes a linked script from a hidden panel once its lists arrive. Closing a dialog sends its
 * report's after-script, and Enter in the controls is filtered to move focus or open lookups.
 */
#include "workbench/ui/ReportFramework.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/ResultTable.h"
#include "workbench/core/ConditionValues.h"
#include "workbench/core/DesktopFace.h"
#include "workbench/core/ReportQuery.h"
#include "workbench/reports/ConditionLayout.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/reports/ScriptComposer.h"
#include "workbench/reports/SplitStatements.h"
#include "workbench/ui/ConditionControlFactory.h"
#include "workbench/ui/FrmReport.h"
#include "workbench/ui/GridColor.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportDesigner.h"
#include "workbench/ui/UIJunction.h"

namespace scr {
namespace {

// A dynamic property holding a control's position in junctions_; eventFilter finds it by walking
// up the parents.
const char* const kJunctionIndex = "junctionIndex";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

void Place(QWidget* widget, const TPlace& place) {
  widget->setGeometry(place.left, place.top, place.width, place.height);
}

// Installs the filter on the control and everything inside it, marked with the
// junction it belongs to.
void Watch(QWidget* control, int index, QObject* filter) {
  control->setProperty(kJunctionIndex, index);
  control->installEventFilter(filter);
  // Children also get the filter because key presses go to the focused inner widget, such as the
  // line edit inside an editable combo box.
  for (QWidget* child : control->findChildren<QWidget*>()) child->installEventFilter(filter);
}

}  // namespace

TReportFramework::TReportFramework(TDesktopFace& face, const std::filesystem::path& scriptsFolder,
                                   QWidget* window)
    : face_(face),
      reports_(std::make_unique<TReportDefineCollection>(scriptsFolder)),
      window_(window) {
  reports_->LoadReports();
  reports_->LoadGroups();
  designer_ = std::make_unique<TReportDesigner>(*reports_, face_, window_);
  connect(designer_.get(), &TReportDesigner::ReportsChanged, this,
          &TReportFramework::ReportsChanged);
  // Warnings gathered while loading are shown once, at construction.
  if (!reports_->LoadMessage().empty())
    face_.ShowMessage(Q(reports_->LoadMessage()), TMessageKind::Warning);
}

std::shared_ptr<TReportDefine> TReportFramework::ChooseFromList() {
  // A modal selection list; callers treat a null choice as cancelled.
  TfrmReport list(*reports_, TfrmReport::Mode::Selection, face_, window_);
  list.exec();
  return list.Chosen();
}

QString TReportFramework::SelectAndBuild() {
  std::shared_ptr<TReportDefine> report = ChooseFromList();
  return report != nullptr ? RunModal(std::move(report)) : QString();
}

QString TReportFramework::BuildById(const std::string& reportid) {
  return RunModal(reports_->FindReport(reportid));
}

void TReportFramework::ShowReportList() {
  designer_->ShowReportList();
}

bool TReportFramework::SelectAndOpen() {
  std::shared_ptr<TReportDefine> report = ChooseFromList();
  if (report == nullptr) return false;
  SetCurrentReport(std::move(report));
  OpenConditions();
  return true;
}

TReportFramework::~TReportFramework() {
  if (dialog_ != nullptr) {
    dialog_->onClose = nullptr;  // the after-script needs this object
    delete dialog_;
  }
  delete lookup_;
}

void TReportFramework::SetCurrentReport(std::shared_ptr<TReportDefine> report) {
  report_ = std::move(report);
}

void TReportFramework::CloseOldDialog() {
  if (dialog_ == nullptr) return;
  // Its close runs its own after-script on its own connection (OnClosed decides
  // when); its list requests still on their way answer nobody.
  if (dialog_->isVisible()) dialog_->CloseForm();
  // deleteLater lets events already queued for the old dialog finish before it goes.
  dialog_->hide();
  dialog_->deleteLater();
  dialog_ = nullptr;
  // The junctions belong to the old dialog's controls; clearing them and the pending count keeps
  // its late answers from counting toward the new dialog.
  junctions_.clear();
  lookupJunction_ = nullptr;
  pendingLists_ = 0;
}

void TReportFramework::CreateConditionPanel() {
  CloseOldDialog();
  TReportDefine& report = *report_;
  // The day is fixed once per panel, so initial values and later clears use the same date.
  today_ = QDate::currentDate();
  dialog_ = new TReportConditionDialog(window_);
  // The dialog is not deleted on close; CloseOldDialog and the destructor delete it.
  dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
  // The query as it was when this panel was built; lookups keep using it even if query_ changes
  // later.
  dialogQuery_ = query_;
  dialog_->onCheck = [this](bool& allow) {
    const QString message = TConditionValues::RequiredMessage(*report_);
    if (!message.isEmpty()) {
      face_.ShowMessage(message, TMessageKind::Warning);
      allow = false;
    }
  };
  // The after-script of the report this dialog shows, on this dialog's connection,
  // even when another report and query have become current by the time it closes.
  dialog_->onClose = [this, dialog = dialog_.data(), shown = report_, query = query_] {
    auto send = [this, shown, query] { RunAfterScript(*shown, query); };
    if (lookup_ != nullptr) lookup_->hide();
    if (OnClosed)
      OnClosed(dialog, std::move(send));
    else
      send();
  };
  dialog_->onClear = [this] { ClearConditions(); };
  dialog_->onExecute = [this] {
    const QString sql = ComposeScript();
    // The script is composed before the clear, so an auto-clearing report sends the values just
    // entered and only then resets the controls.
    if (report_->autoclearcondition) ClearConditions();
    if (OnExecute) OnExecute(dialog_, sql);
  };
  const QColor background = TGridColor::ToColor(report.background);
  dialog_->SetBackground(background);

  int width = 0, height = 0;
  // One entry per condition, indexed like report.conditions, plus the dialog's suggested width and
  // height.
  const std::vector<TConditionPlaces> places =
      TConditionLayout::DialogPlaces(report, &width, &height);
  QWidget* area = dialog_->ControlArea();
  int right = 0, bottom = 0;
  for (int index = 0; index < report.conditions.Count(); ++index) {
    TReportDetail& c = *report.conditions.At(index);
    const TConditionPlaces& p = places[static_cast<size_t>(index)];
    // Every condition starts without a value; only controls without a junction get their default
    // below.
    c.currentValue.clear();
    auto* label = new QLabel(Q(c.paraname), area);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(label, p.label);
    label->setVisible(c.capvisible);

    if (c.Kind() == kKindOptions) c.ParseKeyValues();
    if (QWidget* control = TConditionControlFactory::Create(c, background, area)) {
      Place(control, p.control);
      control->setProperty("conditionIndex", index);
      // Only value-holding kinds get a junction and the key filter. The watch index is the
      // junction's position in junctions_, while the condition index is stored separately as
      // conditionIndex.
      if (TConditionValues::HoldsValue(c.Kind())) {
        auto* junction = new TUIJunction(control, index, c);
        junction->Initialize(today_);
        connect(junction, &TUIJunction::LookupRequested, this, &TReportFramework::OpenLookup);
        Watch(control, static_cast<int>(junctions_.size()), this);
        junctions_.push_back(junction);
      } else {
        c.currentValue = c.paravalue;  // a line keeps its default value
      }
      // right and bottom track the furthest edge of every placed widget, to size the scrolled
      // area.
      right = std::max(right, p.control.left + p.control.width);
      bottom = std::max(bottom, p.control.top + p.control.height);
    }

    auto* tip = new QLabel(Q(c.note), area);
    QPalette blue = tip->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    tip->setPalette(blue);
    QFont small = tip->font();
    small.setPointSize(8);
    tip->setFont(small);
    Place(tip, p.tip);
    tip->setVisible(c.tipvisible);
    for (const TPlace& place : {p.label, p.tip}) {
      right = std::max(right, place.left + place.width);
      bottom = std::max(bottom, place.top + place.height);
    }
  }
  dialog_->setWindowTitle(Q(report.reportcaption));
  // The larger of the widgets' extent plus 10 and the dialog size less 20 and 60; widgets ending
  // at 300,200 in a 400x300 dialog give 380x240.
  dialog_->SetControlAreaSize(std::max(right + 10, width - 20), std::max(bottom + 10, height - 60));
  dialog_->resize(width, height);
  LoadLists();
}

void TReportFramework::LoadLists() {
  pendingLists_ = 0;
  for (TUIJunction* junction : junctions_) {
    const int kind = junction->Kind();
    // Only drop-down and pick-list junctions with SQL in advalueid are loaded, and only when a
    // query exists.
    if (kind != kKindDropDown && kind != kKindPickList) continue;
    const std::string sql = junction->Condition().advalueid;
    if (query_ == nullptr || sql.empty()) continue;
    ++pendingLists_;
    query_->Request(TReportRequest::kSelect, sql, junction,
                    [this, junction, dialog = dialog_.data()](TQueryAnswer& answer) {
                      std::vector<std::pair<QString, QString>> rows;
                      const ResultTable& table = answer.table;
                      // A nonzero answer code leaves rows empty; each row gives the pair of its
                      // first two columns, and a missing column reads as empty.
                      for (size_t row = 0; answer.code == 0 && row < table.RowCount(); ++row) {
                        const auto text = [&](size_t column) {
                          if (column >= table.ColumnCount()) return QString();
                          const std::string_view cell = table.Text(row, column);
                          return QString::fromUtf8(cell.data(),
                                                   static_cast<qsizetype>(cell.size()));
                        };
                        rows.emplace_back(text(0), text(1));
                      }
                      junction->SetItems(rows);
                      if (dialog == dialog_.data())
                        ListDone();  // not a list of a dialog replaced meanwhile
                    });
  }
  // With lists pending, execute stays off until ListDone counts the last answer; with none,
  // ListsLoaded fires at once, before the caller shows the dialog.
  if (pendingLists_ > 0) {
    dialog_->SetRunning(true);
  } else {
    emit ListsLoaded();
  }
}

void TReportFramework::ListDone() {
  // Each answer counts down once; at zero, execute is re-enabled and ListsLoaded is emitted, which
  // BuildLinked may be waiting for.
  if (--pendingLists_ > 0) return;
  if (dialog_ != nullptr) dialog_->SetRunning(false);
  emit ListsLoaded();
}

QString TReportFramework::RunModal(std::shared_ptr<TReportDefine> report) {
  if (report == nullptr) return {};
  report_ = std::move(report);
  CreateConditionPanel();
  // exec blocks until the dialog ends; true means the check passed, and the script is then
  // composed from the entered values.
  const bool executed = dialog_->ShowDialog(true);
  if (!executed) return {};
  return ComposeScript();
}

void TReportFramework::OpenConditions() {
  if (report_ == nullptr) return;
  CreateConditionPanel();
  dialog_->ShowDialog(false);
}

void TReportFramework::BuildLinked(std::shared_ptr<TReportDefine> linked,
                                   const TReportRelation& relation,
                                   std::function<void(const QString& sql)> done) {
  if (linked == nullptr) {
    done({});
    return;
  }
  report_ = std::move(linked);
  CreateConditionPanel();
  dialog_->onClose = nullptr;  // never shown: no after-script
  // The relation is copied to the heap because finish may run later, after the caller's relation
  // is gone.
  auto mappings = std::make_shared<TReportRelation>(relation);
  auto finish = [this, mappings, done] {
    RebuildSummary();
    done(Q(ScriptComposer::ComposeLinked(*report_, *mappings)));
  };
  // With no lists to load the values are final, so the script is built now; otherwise a one-shot
  // connection builds it on ListsLoaded.
  if (pendingLists_ == 0) {
    finish();
    return;
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &TReportFramework::ListsLoaded, this, [connection, finish] {
    QObject::disconnect(*connection);
    finish();
  });
}

void TReportFramework::RebuildSummary() {
  conditionSummary_.clear();
  // Each condition adds a leading space, so two conditions A=1 and B=2 give " A:1 B:2".
  for (const TReportDetail& c : report_->conditions)
    conditionSummary_ += QLatin1Char(' ') + Q(c.paraname) + QLatin1Char(':') + Q(c.currentValue);
}

QString TReportFramework::ComposeScript() {
  if (report_ == nullptr) return {};
  RebuildSummary();
  return Q(ScriptComposer::ComposeScript(*report_));
}

void TReportFramework::ClearConditions() {
  for (TUIJunction* junction : junctions_) {
    // Only conditions marked autocleardata are cleared.
    if (junction->Condition().autocleardata) junction->Clear(today_);
  }
}

void TReportFramework::RunAfterScript(const TReportDefine& report,
                                      const std::shared_ptr<TReportQuery>& query) {
  if (report.afterscript.empty() || query == nullptr) return;
  std::vector<std::string> statements;
  // Empty pieces from the split are skipped, so the count matches the requests actually sent.
  for (std::string& statement : SplitStatements(report.afterscript)) {
    if (!statement.empty()) statements.push_back(std::move(statement));
  }
  // All answers share one counter; failures are reported per statement and still count, so three
  // statements emit AfterScriptDone(3) once, after the third answer, and none emit nothing.
  auto left = std::make_shared<int>(static_cast<int>(statements.size()));
  const int count = *left;
  for (std::string& statement : statements) {
    const QString shown = Q(statement);
    // Each answer keeps the query: the dialog that owned it may be gone, and a
    // query that goes drops the requests it still has waiting.
    query->Request(TReportRequest::kExecSql, std::move(statement), this,
                   [this, left, count, shown, query](TQueryAnswer& answer) {
                     if (answer.code != 0) emit AfterScriptFailed(shown, Q(answer.error));
                     if (--*left == 0) emit AfterScriptDone(count);
                   });
  }
}

void TReportFramework::OpenLookup(TUIJunction* junction) {
  if (lookup_ == nullptr) {
    // Created once, parented to the dialog current at that moment, and reused by later lookups.
    lookup_ = new TLookupPopup(dialog_);
    connect(lookup_, &TLookupPopup::Picked, this, [this](const QString& value) {
      if (lookupJunction_ == nullptr) return;
      lookupJunction_->SetLookupValue(value);
      // The picked value goes to the junction that opened the popup, and focus then moves to the
      // control after it.
      const auto it = std::find(junctions_.begin(), junctions_.end(), lookupJunction_);
      FocusNext(static_cast<int>(it - junctions_.begin()));
    });
  }
  lookupJunction_ = junction;
  lookup_->Reset();
  const TReportDetail& c = junction->Condition();
  if (c.advalueid.empty() || dialogQuery_ == nullptr) return;
  // The lookup's SQL takes the values of the conditions as they are now.
  const std::string sql = ScriptComposer::ComposeLookup(*report_, c.advalueid);
  QWidget* control = junction->Control();
  const QString capfield = Q(c.capfield), valfield = Q(c.valfield);
  dialogQuery_->Request(TReportRequest::kSelectPackage, sql, control,
                        [this, control, capfield, valfield](TQueryAnswer& answer) {
                          // Failed answers are ignored; a successful one is shown just below the
                          // control, with capfield and valfield handed to the popup.
                          if (lookup_ == nullptr || answer.code != 0) return;
                          lookup_->ShowResult(answer.table,
                                              control->mapToGlobal(QPoint(0, control->height())),
                                              capfield, valfield);
                        });
}

void TReportFramework::FocusNext(int junctionIndex) {
  const int next = junctionIndex + 1;
  // Past the last junction, focus goes to the execute button, so pressing Enter through every
  // condition lands on execute.
  if (next >= 0 && next < static_cast<int>(junctions_.size())) {
    junctions_[static_cast<size_t>(next)]->Control()->setFocus();
  } else if (dialog_ != nullptr) {
    dialog_->ExecuteButton()->setFocus();
  }
}

bool TReportFramework::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Only plain Enter is handled here; Ctrl+Enter passes on to the dialog's keyPressEvent, which
  // executes.
  if (!enter || (key->modifiers() & Qt::ControlModifier)) return false;
  QWidget* widget = qobject_cast<QWidget*>(watched);
  // The key may arrive at a child of the control; walking up the parents finds the widget that
  // Watch marked.
  while (widget != nullptr && !widget->property(kJunctionIndex).isValid())
    widget = widget->parentWidget();
  if (widget == nullptr) return false;
  const int index = widget->property(kJunctionIndex).toInt();
  TUIJunction* junction = junctions_[static_cast<size_t>(index)];
  switch (junction->Kind()) {
    case kKindMemo:
      return false;  // a new line
    case kKindOptions:
      return true;  // Enter does nothing here
    case kKindLookup:
      OpenLookup(junction);
      return true;
    default:
      FocusNext(index);
      return true;
  }
}

}  // namespace scr
