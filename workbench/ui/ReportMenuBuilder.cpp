#include "workbench/ui/ReportMenuBuilder.h"

#include <QMenu>

#include "workbench/reports/ReportMenuTree.h"

namespace scr {
namespace {

void Add(QMenu* menu, const std::vector<TReportMenuItem>& items,
         const TReportMenuBuilder::Run& run) {
  for (const TReportMenuItem& item : items) {
    const QString caption = QString::fromStdString(item.caption);
    if (item.reportid.empty()) {
      Add(menu->addMenu(caption), item.children, run);
      continue;
    }
    QAction* action = menu->addAction(caption);
    const QString id = QString::fromStdString(item.reportid);
    action->setStatusTip(id);
    action->setToolTip(id);
    action->setData(id);
    QObject::connect(action, &QAction::triggered, menu,
                     [run, reportid = item.reportid, caption] { run(reportid, caption); });
  }
}

}  // namespace

void TReportMenuBuilder::Fill(QMenu* menu, const TReportDefineCollection& reports, TReportMenu kind,
                              Run run) {
  for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    sub->deleteLater();
  menu->clear();
  Add(menu, TReportMenuTree::Build(reports, kind), run);
}

}  // namespace scr
