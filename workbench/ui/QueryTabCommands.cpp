/*
 * Runs the main window's commands against the tab that TQueryTabView reports as active. Bookmark
 * commands go to the tools' bookmark actions, and a chosen bookmark comes back through
 * BookmarkChosen into LoadBookmark. Exports and the field-settings commands also need a non-blank
 * instance (ReadyWindow). Exports hand the tools a callback that builds a table export source from
 * a grid snapshot. The field-settings commands build TTabDisplaySettings from the tab's face, with
 * a saver into the bookmark only when the tab shows a loaded bookmark's settings.
 */
#include "workbench/ui/QueryTabCommands.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "workbench/core/ExecuteFace.h"
#include "workbench/core/GridLook.h"
#include "workbench/reports/TableExportSource.h"
#include "workbench/ui/BookmarkActions.h"
#include "workbench/ui/FooterBar.h"
#include "workbench/ui/GridMenu.h"
#include "workbench/ui/QueryTabView.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/StudioTools.h"

TQueryTabCommands::TQueryTabCommands(TQueryTabView& view, TDesktopFace& desktop, QWidget* parent)
    : QObject(parent), view_(view), tools_(new scr::TStudioTools(desktop, parent)) {
  // A bookmark chosen from the tools' menu comes back here and loads into the active tab.
  connect(&tools_->BookmarkActions(), &scr::TBookmarkActions::BookmarkChosen, this,
          &TQueryTabCommands::LoadBookmark);
}

TQueryWindow* TQueryTabCommands::ReadyWindow() const {
  TQueryWindow* w = view_.ActiveWindow();
  // Returns null when there is no tab, or when the instance text is empty or only whitespace.
  return w && !view_.InstanceText().trimmed().isEmpty() ? w : nullptr;
}

// ---- bookmarks ----

void TQueryTabCommands::AddBookmark() {
  const TQueryWindow* w = view_.ActiveWindow();
  // With no tab open an empty script is passed on.
  tools_->BookmarkActions().AddBookmark(w ? w->editor->toPlainText() : QString());
}

void TQueryTabCommands::ManageBookmarks() {
  tools_->BookmarkActions().ManageBookmarks();
}

void TQueryTabCommands::LoadBookmark(const scr::TBookMarkPtr& bookmark) {
  TQueryWindow* w = view_.ActiveWindow();
  if (!w || !bookmark) return;
  w->editor->setPlainText(QString::fromStdString(bookmark->script));
  // After these two lines displaySettings equals the bookmark's settings, which is the test
  // TabSettings uses to save into the bookmark.
  w->Face()->bookmark = bookmark;
  w->Face()->displaySettings = bookmark->settings;
  view_.SetCaption(w->Face(), QString::fromStdString(bookmark->name));
}

void TQueryTabCommands::UpdateBookmark() {
  const TQueryWindow* w = view_.ActiveWindow();
  if (!w) return;
  // Uses the bookmark the tab loaded last, if any.
  tools_->BookmarkActions().UpdateBookmark(w->Face()->bookmark, w->editor->toPlainText());
}

// ---- exports ----

std::shared_ptr<const scr::TExportSource> TQueryTabCommands::Source(bool selectedOnly) const {
  const TQueryWindow* w = view_.ActiveWindow();
  if (!w) return nullptr;
  const TGridSnapshot grid = scr::TGridMenu::Snapshot(*w->grid, selectedOnly);
  if (!grid.table) return nullptr;
  std::vector<scr::TExportColumn> columns;
  // Titles are looked up by position in the snapshot and default to empty when missing.
  for (size_t i = 0; i < grid.columns.size(); ++i)
    columns.push_back(
        {grid.columns[i], grid.titles.value(static_cast<qsizetype>(i)).toStdString()});
  auto source = std::make_shared<scr::TTableExportSource>(grid.table, columns, grid.rows);
  // The footer sums all rows, so it goes out with all rows only.
  if (!selectedOnly) {
    const QStringList& texts = w->grid->Footer()->Texts();
    std::vector<std::string> footer;
    bool any = false;
    for (size_t column : grid.columns) {
      // Footer texts are indexed by model column number, not by position. Example: snapshot
      // columns {2,5} take titles[0] and [1] but footer texts[2] and [5].
      const QString text = texts.value(static_cast<qsizetype>(column));
      any = any || !text.isEmpty();
      footer.push_back(text.toStdString());
    }
    // A footer with only empty cells is not attached.
    if (any) source->SetFooter(std::move(footer));
  }
  return source;
}

void TQueryTabCommands::ExportAll() {
  // Only availability is checked here; the export source itself is built by the callback.
  tools_->ExportAll(ReadyWindow() != nullptr, [this] { return Source(false); });
}

void TQueryTabCommands::ExportSelection() {
  tools_->ExportSelection(ReadyWindow() != nullptr, [this] { return Source(true); });
}

// ---- display settings ----

scr::TShownGrid TQueryTabCommands::ShownGrid(const TQueryWindow& window) {
  // One entry per table column, hidden ones included, each with its visibility. Without a table
  // the result is empty.
  scr::TShownGrid shown;
  const TResultGrid& grid = *window.grid;
  const auto& table = grid.Model()->Table();
  if (!table) return shown;
  const QTableView* view = grid.View();
  for (size_t c = 0; c < table->ColumnCount(); ++c) {
    const int column = static_cast<int>(c);
    shown.columns.push_back(
        {table->Column(c).name, view->columnWidth(column), !view->isColumnHidden(column),
         grid.Model()->headerData(column, Qt::Horizontal).toString().toStdString(),
         grid.FooterKind(column), grid.Tip(column).toStdString()});
  }
  shown.recordNumbers = grid.Model()->ShowsRowNumbers();
  shown.frozenColumns = grid.FrozenColumns();
  return shown;
}

scr::TTabDisplaySettings TQueryTabCommands::TabSettings(TExecuteFace& face) {
  // Created on first use, so the dereference below always has an object.
  if (!face.ownSettings) face.ownSettings = std::make_shared<scr::TReportDefine>();
  std::function<bool(std::string*)> save;
  // The settings of a loaded bookmark go into its settings file; a report's into
  // the report's own file.
  if (face.bookmark && face.displaySettings == face.bookmark->settings)
    save = tools_->BookmarkSettingsSaver(face.bookmark);
  return {face.displaySettings, *face.ownSettings, std::move(save)};
}

void TQueryTabCommands::EditFieldSettings() {
  TQueryWindow* w = ReadyWindow();
  if (!w) return;
  const auto table = w->grid->Model()->Table();
  std::vector<std::string> columns;
  if (table)
    for (const auto& column : table->Columns()) columns.push_back(column.name);
  scr::TTabDisplaySettings tab = TabSettings(*w->Face());
  const scr::TApplyScope scope =
      tools_->EditFieldSettings(tab, table != nullptr, columns, ShownGrid(*w));
  // The look is applied only when the dialog chose a scope and a table exists. ExtendedDownward
  // becomes the second argument of ApplyLook.
  if (scope == scr::TApplyScope::Nothing || !table) return;
  w->grid->ApplyLook(ResolveGridLook(tab.working, *table, TLookScope::Everything),
                     scope == scr::TApplyScope::ExtendedDownward);
}

void TQueryTabCommands::SaveFieldSettings() {
  TQueryWindow* w = ReadyWindow();
  if (!w) return;
  scr::TTabDisplaySettings tab = TabSettings(*w->Face());
  tools_->SaveFieldSettings(tab, ShownGrid(*w).columns);
}

void TQueryTabCommands::DeleteFieldSettings() {
  TQueryWindow* w = ReadyWindow();
  if (!w) return;
  scr::TTabDisplaySettings tab = TabSettings(*w->Face());
  tools_->DeleteFieldSettings(tab);
}
