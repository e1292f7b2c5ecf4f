/*
 * Walks the report groups depth-first from the empty parent id and creates an item for each group
 * under its parent's item. The shared seen set lets each cateid appear only once, which also stops
 * recursion on a cycle.
 */
#include "workbench/ui/GroupTree.h"

#include <QTreeWidget>
#include <set>
#include <string>

#include "workbench/reports/ReportDefineCollection.h"

namespace scr {
namespace {

void AddChildren(const TReportDefineCollection& reports, const std::string& parent,
                 QTreeWidget* tree, QTreeWidgetItem* under, std::set<std::string>& seen) {
  for (TCateGoryInfo* group : reports.ChildGroups(parent)) {
    if (!seen.insert(group->cateid).second) continue;  // a cycle in a hand-edited file
    auto* item = under != nullptr ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(group->catename));
    item->setData(0, TGroupTree::kGroupIdRole, QString::fromStdString(group->cateid));
    AddChildren(reports, group->cateid, tree, item, seen);
  }
}

}  // namespace

void TGroupTree::Fill(const TReportDefineCollection& reports, QTreeWidget* tree,
                      QTreeWidgetItem* root) {
  std::set<std::string> seen;
  // The empty string stands for the top-level parent.
  AddChildren(reports, std::string(), tree, root, seen);
}

}  // namespace scr
