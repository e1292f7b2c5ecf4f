/*
 * Runs one report across several configured servers. It first checks the runner's connection, then
 * refills and shows the server selection dialog. It builds the report's SQL through the runner and
 * hands that SQL, the current report and the ticked servers' connection details to the union
 * analysis window. The selection dialog holds the ticks between ListServers and TickedServers, so
 * the ticked list is only read after the dialog has been accepted.
 */
#include "workbench/ui/BatchAnalysis.h"

#include "workbench/core/DesktopFace.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/ServerSelectDialog.h"
#include "workbench/ui/UnionAnalysisDialog.h"

namespace scr {

TBatchAnalysis::TBatchAnalysis(TStudioConfig& config, TDesktopFace& face,
                               TServerSelectDialog& select, QWidget* window)
    : config_(config), face_(face), select_(select), window_(window) {}

void TBatchAnalysis::ListServers() {
  select_.SetServers(config_.ServerIds());
}

std::vector<TUnionServer> TBatchAnalysis::TickedServers() const {
  std::vector<TUnionServer> servers;
  for (const QString& id : config_.ServerIds()) {
    if (!select_.IsServerSelected(id)) continue;
    // Instance, user and password come from the stored server settings. Host, port and TLS come
    // from the config's Connect lookups for the same id.
    const TServerSettings settings = config_.ReadServer(id, config_.DialogPort());
    servers.push_back({id.toStdString(), config_.ConnectHost(id).toStdString(),
                       config_.ConnectPort(id).toStdString(), settings.instance.toStdString(),
                       settings.user.toStdString(), settings.password.toStdString(),
                       config_.ConnectTls(id)});
  }
  return servers;
}

void TBatchAnalysis::Run(bool connected, TReportFramework& runner, const QString& caption,
                         const std::string& reportid) {
  if (!connected) {
    face_.ShowMessage(QStringLiteral("服务器连接失败!"), TMessageKind::Warning);
    return;
  }
  ListServers();
  // Cancelling the server selection ends the run before any SQL is built.
  if (select_.exec() != QDialog::Accepted) return;
  const QString sql = runner.BuildById(reportid);
  // A blank or whitespace-only statement from BuildById ends the run without opening the union
  // window.
  if (sql.trimmed().isEmpty()) return;
  TUnionAnalysisDialog::RunUnion(window_, face_, caption, sql.toStdString(),
                                 runner.CurrentReportShared(), TickedServers());
}

}  // namespace scr
