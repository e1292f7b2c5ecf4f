/*
 * Turns the menu tree built by ReportMenuTree into nested QMenus. Fill empties the menu, and Add
 * walks the items recursively: groups become submenus and reports become actions that call `run`.
 */
#include "workbench/ui/ReportMenuBuilder.h"

#include <QMenu>

#include "workbench/reports/ReportMenuTree.h"

namespace scr {
namespace {

void Add(QMenu* menu, const std::vector<ReportMenuItem>& items,
         const TReportMenuBuilder::Run& run) {
  for (const ReportMenuItem& item : items) {
    // An item without a report is a group. Its children fill a submenu of the same name.
    if (item.report == nullptr) {
      Add(menu->addMenu(QString::fromStdString(item.group->catename)), item.children, run);
      continue;
    }
    const QString caption = QString::fromStdString(item.report->reportcaption);
    const QString id = QString::fromStdString(item.report->reportid);
    QAction* action = menu->addAction(caption);
    action->setStatusTip(id);
    action->setToolTip(id);
    action->setData(id);
    // The lambda holds reportid and caption by value. With the menu as context, the connection
    // goes away when the menu is deleted.
    QObject::connect(action, &QAction::triggered, menu,
                     [run, reportid = item.report->reportid, caption] { run(reportid, caption); });
  }
}

}  // namespace

void TReportMenuBuilder::Fill(QMenu* menu, const TReportDefineCollection& reports,
                              bool TReportDefine::*flag, Run run) {
  // clear() removes actions but not the submenu objects, which are direct QMenu children. They are
  // deleted once control returns to the event loop.
  for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    sub->deleteLater();
  menu->clear();
  Add(menu, ReportMenuTree::Build(reports, flag), run);
}

}  // namespace scr
