#pragma once
// What a 批量分析 menu item does once the runner has a connection: the server
// selection dialog listing the configured servers, the report's condition dialog,
// then the union analysis window on the ticked servers.
#include <QString>
#include <string>
#include <vector>

#include "workbench/core/UnionServer.h"

class QWidget;
class TDesktopFace;
class TServerSelectDialog;
class TStudioConfig;

namespace scr {

class TReportFramework;

class TBatchAnalysis {
 public:
  TBatchAnalysis(TStudioConfig& config, TDesktopFace& face, TServerSelectDialog& select,
                 QWidget* window);

  // connected: whether the runner's connection is up; caption: the menu item's.
  void Run(bool connected, TReportFramework& runner, const QString& caption,
           const std::string& reportid);

  // Lists the configured servers in the dialog (ticks of listed ones kept).
  void ListServers();
  // The ticked servers in list order, with the host, port, default instance, user
  // and password the union's own connections use.
  std::vector<TUnionServer> TickedServers() const;

 private:
  TStudioConfig& config_;
  TDesktopFace& face_;
  TServerSelectDialog& select_;
  QWidget* window_;
};

}  // namespace scr
