/*
 * Shows the cells that have a valid kGroupLevelRole value, the group heading lines, in bold on the
 * palette's alternate base colour; other cells keep the default style.
 */
#include "workbench/ui/GroupLineDelegate.h"

#include "workbench/core/GroupedGridModel.h"

void TGroupLineDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (!index.data(TGroupedGridModel::kGroupLevelRole).isValid()) return;
  option->font.setBold(true);
  option->backgroundBrush = option->palette.alternateBase();
}
