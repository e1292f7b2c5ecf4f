#pragma once
// Draws the group lines of a grouped grid in bold on a shaded ground.
#include <QStyledItemDelegate>

class TGroupLineDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
