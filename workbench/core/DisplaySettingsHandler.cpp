#include "workbench/core/DisplaySettingsHandler.h"

#include <QString>

#include "workbench/core/DesktopFace.h"

namespace scr {

namespace {

void TakeWidths(TReportDefine& settings, const std::vector<TShownColumn>& shown) {
  for (const auto& column : shown)
    if (TReportFieldSet* field = settings.FindFieldSet(column.name))
      field->dispwidth = column.width;
}

}  // namespace

TApplyScope TDisplaySettingsHandler::EditProperties(TTabDisplaySettings& tab, bool hasResult,
                                                    const std::vector<TShownColumn>& shown,
                                                    const EditFn& edit) {
  if (!hasResult) return TApplyScope::Nothing;
  tab.working.Clear();
  const TReportDefine* openOn = &tab.working;
  if (tab.stored) {
    for (const TReportFieldSet& field : tab.stored->fieldSets) tab.working.fieldSets.Add(field);
    CopyGridAttributes(*tab.stored, tab.working);
    TakeWidths(tab.working, shown);
  } else {
    tab.stored = std::make_shared<TReportDefine>();
    openOn = tab.stored.get();
  }
  return edit(*openOn, tab.working) ? TApplyScope::Everything : TApplyScope::ExtendedDownward;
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
