/*
 * Gathers the command handlers behind the query windows' menus and forwards each call to them with
 * the shared face and the main window. The bookmark handler is read from the bookmarks folder at
 * construction and wrapped by the bookmark actions. Exports start only when the export commands
 * yield a request, and the field settings dialog is made on first use and then reused.
 */
#include "workbench/ui/StudioTools.h"

#include <QWidget>

#include "workbench/core/VariableDefHandler.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/lang/Language.h"
#include "workbench/ui/BookmarkActions.h"
#include "workbench/ui/ExportRunner.h"
#include "workbench/ui/FieldSetDialog.h"
#include "workbench/ui/VariableDefDialog.h"

namespace scr {

TStudioTools::TStudioTools(TDesktopFace& face, QWidget* window)
    : QObject(window),
      face_(face),
      window_(window),
      bookmarks_(std::make_unique<TBookMarkHandler>(
          TWorkbenchFolders::Instance().Folder("bookmarks"), TWorkbenchFolders::Instance())),
      exports_(face),
      displaySettings_(face) {
  // Loading comes before the actions object is handed the handler.
  bookmarks_->Load();
  bookmarkActions_ = new TBookmarkActions(*bookmarks_, face_, window_);
}

TStudioTools::~TStudioTools() = default;

std::function<bool(std::string* error)> TStudioTools::BookmarkSettingsSaver(
    const TBookMarkPtr& bookmark) {
  TBookMarkHandler* handler = bookmarks_.get();
  // The function holds the raw handler, so it must not be called once this object is gone; it
  // keeps its own copy of the bookmark pointer.
  return [handler, bookmark](std::string* error) {
    if (handler->SaveSettings(*bookmark)) return true;
    // On failure, the last recorded error is passed out if a buffer was given; otherwise *error is
    // left as it was.
    if (error && !handler->Errors().empty()) *error = handler->Errors().back();
    return false;
  };
}

void TStudioTools::ShowVariables() {
  TVariableDefDialog::ShowVariables(TVariableDefHandler::Instance(), face_, TLanguage::Instance(),
                                    window_);
}

void TStudioTools::ExportAll(bool ready, const TExportCommands::SourceFn& allRows) {
  // An empty request, for instance when the file dialog gives nothing, starts no export.
  if (auto request = exports_.ExcelCommon(ready, allRows))
    TExportRunner::Start(*request, face_, window_);
}

void TStudioTools::ExportSelection(bool ready, const TExportCommands::SourceFn& selection) {
  if (auto request = exports_.SaveSelection(ready, selection))
    TExportRunner::Start(*request, face_, window_);
}

TApplyScope TStudioTools::EditFieldSettings(TTabDisplaySettings& tab, bool hasResult,
                                            const std::vector<std::string>& columns,
                                            const TShownGrid& grid) {
  if (!fieldSetDialog_) fieldSetDialog_ = new TFieldSetDialog(window_);
  return displaySettings_.EditProperties(
      tab, hasResult, grid, [this, &columns](const TReportDefine& openOn, TReportDefine& into) {
        return fieldSetDialog_->Edit(columns, openOn, into);
      });
}

bool TStudioTools::SaveFieldSettings(TTabDisplaySettings& tab,
                                     const std::vector<TShownColumn>& shown) {
  return displaySettings_.SaveCurrent(tab, shown);
}

bool TStudioTools::DeleteFieldSettings(TTabDisplaySettings& tab) {
  return displaySettings_.DeleteStored(tab);
}

}  // namespace scr
