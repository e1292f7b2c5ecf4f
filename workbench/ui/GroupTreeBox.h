#pragma once
// A drop-down of the bookmark groups shown as a tree: each group indented below
// its parent, parents selectable, and a first, empty entry for "no group".
#include <QComboBox>
#include <string>
#include <vector>

#include "workbench/core/BookMarkHandler.h"

namespace scr {

class TGroupTreeBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TGroupTreeBox(QWidget* parent = nullptr);

  // Empties the box and fills it from the tree; the selection becomes "no group".
  void Fill(const std::vector<TBookTreeNode>& tree);
  // The selected group's id; empty for none.
  std::string SelectedGroupId() const;
  // Selects the group (none when it is not in the box).
  void SelectGroup(const std::string& id);

 private:
  void Add(const std::vector<TBookTreeNode>& nodes, int depth);
};

}  // namespace scr
