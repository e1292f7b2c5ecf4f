#pragma once
// Fills a tree with the report groups: top-level groups (empty parentid) in list
// order, each with its children below it. Every item carries its cateid.
class QTreeWidget;
class QTreeWidgetItem;

namespace scr {

class TReportDefineCollection;

class TGroupTree {
 public:
  static constexpr int kGroupIdRole = 0x0100 + 7;  // Qt::UserRole + 7
  // Adds the groups under root (or at the top level of tree when root is nullptr).
  static void Fill(const TReportDefineCollection& reports, QTreeWidget* tree,
                   QTreeWidgetItem* root);
};

}  // namespace scr
