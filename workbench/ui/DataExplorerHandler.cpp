/*
 * Drives a TFrmDataExplorer. ShowRelations resets all state and builds a form listing the
 * relations. OpenRelation has the report framework build the linked report's SQL, and
 * ShowLinkedResult runs that SQL on a fresh query and adds a page. Ended and Cancel keep running_
 * and the form's message and busy state in step. running_ holds the relations in flight, and
 * pageQuery_ is the only page query whose answer is taken.
 */
#include "workbench/ui/DataExplorerHandler.h"

#include "workbench/core/GridLook.h"
#include "workbench/core/ReportQuery.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/FrmDataExplorer.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"

namespace scr {

namespace {

// The byte count is passed explicitly rather than relying on a terminator.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TDataExplorerHandler::TDataExplorerHandler(TReportFramework& runner, TDesktopFace& face,
                                           QWidget* window)
    : QObject(window), runner_(runner), face_(face), window_(window) {}

TDataExplorerHandler::~TDataExplorerHandler() {
  delete form_;
}

void TDataExplorerHandler::ShowRelations(std::shared_ptr<TReportDefine> report,
                                         std::vector<TReportRelation> relations,
                                         QueryFactory makeQuery, bool modal) {
  // The previous run is cancelled and its form deleted before the state is replaced. Late
  // callbacks then meet a different form_ or pageQuery_ and return.
  Cancel();
  delete form_;
  report_ = std::move(report);
  relations_ = std::move(relations);
  makeQuery_ = std::move(makeQuery);
  // One runner query per ShowRelations, reused for every relation opened from this form.
  runnerQuery_ = makeQuery_();
  running_.clear();
  form_ = new TFrmDataExplorer(face_, window_);
  form_->setWindowTitle(Utf8(report_->reportcaption) + QStringLiteral("-企业数据关联浏览"));
  for (const TReportRelation& relation : relations_) form_->AddRelationItem(Utf8(relation.note));
  connect(form_, &TFrmDataExplorer::RelationClicked, this, &TDataExplorerHandler::OpenRelation);
  connect(form_, &TFrmDataExplorer::CancelRequested, this, &TDataExplorerHandler::Cancel);
  // When the form is activated, the first relation opens at once, if there is one.
  connect(form_, &TFrmDataExplorer::Activated, this, [this] {
    if (!relations_.empty()) OpenRelation(0);
  });
  if (modal)
    form_->exec();
  else
    form_->show();
}

void TDataExplorerHandler::OpenRelation(int relation) {
  // With no form or an out-of-range index nothing happens, and RunEnded is not emitted.
  if (!form_ || relation < 0 || size_t(relation) >= relations_.size()) return;
  if (QWidget* page = form_->PageOf(relation)) {
    form_->PageMain->setCurrentWidget(page);
    return;
  }
  // A relation already in flight is not started twice.
  if (running_.count(relation)) return;
  const TReportRelation& chosen = relations_[size_t(relation)];
  std::shared_ptr<TReportDefine> linked = runner_.Reports().FindReport(chosen.reporid);
  form_->SetMessage(QString());
  // A missing linked report gets a message and RunEnded, but running_ is left as it was.
  if (linked == nullptr) {
    form_->SetMessage(QStringLiteral("关联报表不存在: ") + Utf8(chosen.reporid));
    emit RunEnded(relation);
    return;
  }
  running_.insert(relation);
  form_->SetMessage(QStringLiteral("正在查询数据，请稍等..."));
  form_->SetRunning(true);
  // The runner's query and current report must be set before BuildLinked runs.
  runner_.SetQuery(runnerQuery_);
  runner_.SetCurrentReport(linked);
  const QString caption = Utf8(chosen.note);
  // The QPointer copy lets the callback notice a deleted or rebuilt form, because either one fails
  // the comparison with form_.
  QPointer<TFrmDataExplorer> form = form_;
  runner_.BuildLinked(linked, chosen, [this, form, linked, relation, caption](const QString& sql) {
    if (form != form_) return;  // the explorer was built anew meanwhile
    // Empty SQL ends the run with no page.
    if (sql.trimmed().isEmpty()) return Ended(relation);
    ShowLinkedResult(sql, linked, relation, caption);
  });
}

void TDataExplorerHandler::ShowLinkedResult(const QString& sql,
                                            std::shared_ptr<TReportDefine> linked, int relation,
                                            const QString& caption) {
  // Each page gets a new query. Storing it in pageQuery_ means only this latest request's answer
  // is handled.
  auto query = makeQuery_();
  pageQuery_ = query;
  query->Request(
      TReportRequest::kSelectPackage, sql.toStdString(), form_,
      [this, query, linked, relation, caption](TQueryAnswer& answer) {
        if (query != pageQuery_) return;  // cancelled
        // Ended clears the message, so the error text is set after it or it would be wiped.
        if (answer.code != 0) {
          Ended(relation);
          form_->SetMessage(QStringLiteral("Execute command occur error!") + Utf8(answer.error));
          return;
        }
        auto table = std::make_shared<const ResultTable>(std::move(answer.table));
        // The report's look but its font colours and automatic widths.
        form_->AddPage(relation, caption + QStringLiteral("-数据"), table,
                       ResolveGridLook(*linked, *table, TLookScope::ColumnsAndGrid));
        Ended(relation);
      });
}

// The form stays busy while any other relation is still running.
void TDataExplorerHandler::Ended(int relation) {
  running_.erase(relation);
  if (form_) {
    form_->SetMessage(QString());
    form_->SetRunning(!running_.empty());
  }
  emit RunEnded(relation);
}

// The page query is cancelled and dropped, so a late answer is ignored. Every running relation is
// forgotten without RunEnded.
void TDataExplorerHandler::Cancel() {
  if (pageQuery_) pageQuery_->Cancel();
  pageQuery_ = nullptr;
  running_.clear();
  if (form_) {
    form_->SetMessage(QString());
    form_->SetRunning(false);
  }
}

}  // namespace scr
