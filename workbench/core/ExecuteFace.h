#pragma once
// The record behind one query window: its instance, its own query object on the
// server's connection, the result it shows and its display settings. Widgets are
// the window's; this record is what the handlers and the request thread see.
#include <QString>
#include <cstdint>
#include <memory>

#include "client/ResultTable.h"
#include "client/XmlQuery.h"
#include "workbench/core/ServerInfo.h"

namespace scr {
class TReportDefine;
struct TBookMark;
}  // namespace scr

// A report run's result in a query window: the report and the table it produced.
// It describes the window while the grid still shows that table.
struct TShownReport {
  std::shared_ptr<scr::TReportDefine> report;
  std::shared_ptr<const scr::ResultTable> table;
};

struct TExecuteFace {
  uint64_t id = 0;  // owner of the window's requests on the server's thread
  QString instance;
  // The server's connection count when the instance was opened.
  int openedOnConnection = -1;
  std::shared_ptr<TServerInfo> server;
  // Shared with the requests still on their way.
  std::shared_ptr<scr::TXmlQuery> query;
  // The table the grid shows, and the last packaged result.
  std::shared_ptr<const scr::ResultTable> shownTable;
  std::shared_ptr<const scr::ResultTable> packageSet;
  // Display settings taken over from a bookmark or a report run, and the window's
  // own working copy.
  std::shared_ptr<scr::TReportDefine> displaySettings;
  std::shared_ptr<scr::TReportDefine> ownSettings;
  // The bookmark last loaded into the window; its settings are displaySettings.
  std::shared_ptr<scr::TBookMark> bookmark;
  // The condition values of the report run whose result the grid shows.
  QString conditionSummary;
  TShownReport shownReport;
  bool busy = false;

  // The report whose result the grid shows, or null.
  const TShownReport* ShownReport() const {
    return shownReport.report && shownReport.table && shownReport.table == shownTable ? &shownReport
                                                                                      : nullptr;
  }

  // The instance is open on the current connection under the given name.
  bool InstanceOpen(const QString& name) const {
    return !instance.isEmpty() && instance == name && server && server->Bridge().IsConnected() &&
           openedOnConnection == server->ConnectionCount();
  }
};
