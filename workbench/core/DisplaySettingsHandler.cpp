#include "workbench/core/DisplaySettingsHandler.h"

#include <QString>

#include "workbench/core/DesktopFace.h"

namespace scr {

namespace {

// System colours as stored: the window, its text and the button face.
constexpr int32_t kWindowColour = static_cast<int32_t>(0xFF000005);
constexpr int32_t kWindowTextColour = static_cast<int32_t>(0xFF000008);
constexpr int32_t kButtonFaceColour = static_cast<int32_t>(0xFF00000F);

void TakeWidths(TReportDefine& settings, const std::vector<TShownColumn>& shown) {
  for (const auto& column : shown)
    if (TReportFieldSet* field = settings.FindFieldSet(column.name); field && column.visible)
      field->dispwidth = column.width;
}

// No grid attribute was ever set: zero sizes, no font names, black everywhere.
bool FreshAttributes(const TReportDefine& s) {
  return s.titleheight == 0 && s.gridheight == 0 && s.titlefontsize == 0 && s.gridfontsize == 0 &&
         s.titlefontname.empty() && s.gridfontname.empty() && s.titlefontcolor == 0 &&
         s.gridfontcolor == 0 && s.gridcolor == 0 && s.footcolor == 0;
}

// The settings describe the grid as it is: every column it has (width, visibility,
// title, footer), its record numbers and frozen columns; a fresh record gets the
// system's colours in place of black, and sorting by a title click as the grid does.
void DescribeGrid(TReportDefine& settings, const TShownGrid& grid) {
  for (const TShownColumn& column : grid.columns) {
    TReportFieldSet* field = settings.FindFieldSet(column.name);
    if (field == nullptr) {
      field = &settings.fieldSets.Add();
      field->fieldname = column.name;
      field->sumtype = column.footerKind;
      field->tiptext = column.tip;
    }
    if (column.visible) field->dispwidth = column.width;
    field->visible = column.visible;
    field->caption = column.title.empty() ? column.name : column.title;
  }
  settings.showrecno = grid.recordNumbers;
  settings.fixcols = grid.frozenColumns;
  if (FreshAttributes(settings)) {
    settings.gridcolor = kWindowColour;
    settings.titlefontcolor = settings.gridfontcolor = kWindowTextColour;
    settings.footcolor = kButtonFaceColour;
    settings.autosort = true;
  }
}

}  // namespace

TApplyScope TDisplaySettingsHandler::EditProperties(TTabDisplaySettings& tab, bool hasResult,
                                                    const TShownGrid& grid, const EditFn& edit) {
  if (!hasResult) return TApplyScope::Nothing;
  tab.working.Clear();
  if (tab.stored) {
    for (const TReportFieldSet& field : tab.stored->fieldSets) tab.working.fieldSets.Add(field);
    CopyGridAttributes(*tab.stored, tab.working);
  } else {
    tab.stored = std::make_shared<TReportDefine>();
  }
  DescribeGrid(tab.working, grid);
  return edit(tab.working, tab.working) ? TApplyScope::Everything : TApplyScope::ExtendedDownward;
}

bool TDisplaySettingsHandler::SaveCurrent(TTabDisplaySettings& tab,
                                          const std::vector<TShownColumn>& shown) {
  if (!tab.stored) return false;
  if (!face_.Ask(
          "系统将保存列的显示/隐藏、列的宽度、合计等属性，如果您只是临时性调整，建议您不要保存，"
          "在表格属性菜单项设置字段属性即可。确定需要保存列属性设置吗?"))
    return false;
  for (const TReportFieldSet& field : tab.working.fieldSets) {
    if (TReportFieldSet* kept = tab.stored->FindFieldSet(field.fieldname))
      *kept = field;
    else
      tab.stored->fieldSets.Add(field);
  }
  TakeWidths(*tab.stored, shown);
  CopyGridAttributes(tab.working, *tab.stored);
  return Write(tab);
}

bool TDisplaySettingsHandler::DeleteStored(TTabDisplaySettings& tab) {
  if (!tab.stored) return false;
  if (!face_.Ask("您确定要删除<" + QString::fromStdString(tab.stored->reportname) +
                 ">列的显示/隐藏、列的宽度、合计等属性设置吗?"))
    return false;
  tab.stored->ClearFieldSets();
  return Write(tab);
}

bool TDisplaySettingsHandler::Write(TTabDisplaySettings& tab) {
  std::string error;
  if (tab.SaveStored(&error)) return true;
  face_.ShowMessage(QString::fromStdString(error), TMessageKind::Error);
  return false;
}

}  // namespace scr
