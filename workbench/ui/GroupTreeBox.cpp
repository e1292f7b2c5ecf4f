/*
 * Fills the combo box depth-first from the bookmark tree. Each group's name is indented by four
 * spaces per level and its id is stored as item data. A node without a group is skipped together
 * with its children.
 */
#include "workbench/ui/GroupTreeBox.h"

namespace scr {

TGroupTreeBox::TGroupTreeBox(QWidget* parent) : QComboBox(parent) {}

void TGroupTreeBox::Fill(const std::vector<TBookTreeNode>& tree) {
  clear();
  // Entry 0 holds an empty id, so SelectedGroupId returns an empty string while it is chosen.
  addItem(QString(), QString());
  Add(tree, 0);
  setCurrentIndex(0);
}

void TGroupTreeBox::Add(const std::vector<TBookTreeNode>& nodes, int depth) {
  for (const auto& node : nodes) {
    if (!node.group) continue;
    addItem(QString(depth * 4, QChar(' ')) + QString::fromStdString(node.group->name),
            QString::fromStdString(node.group->id));
    Add(node.children, depth + 1);
  }
}

std::string TGroupTreeBox::SelectedGroupId() const {
  return currentData().toString().toStdString();
}

void TGroupTreeBox::SelectGroup(const std::string& id) {
  const int index = findData(QString::fromStdString(id));
  // An id not in the box falls back to entry 0, the "no group" entry.
  setCurrentIndex(index < 0 ? 0 : index);
}

}  // namespace scr
