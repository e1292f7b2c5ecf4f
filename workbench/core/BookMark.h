#pragma once
// A bookmark: a named SQL script filed under a group, with the display settings
// of its result grid. Its script and settings live in files of the bookmark
// folder.
#include <memory>
#include <string>

#include "workbench/reports/ReportDefine.h"

namespace scr {

struct TBookMark {
  std::string name;
  std::string scriptFile;    // file name in the bookmark folder
  std::string groupId;       // empty: no group
  std::string script;        // lines apart by "\n"
  std::string settingsFile;  // file name in the bookmark folder
  // Made with the bookmark; a query window that loads the bookmark shares it.
  std::shared_ptr<TReportDefine> settings = std::make_shared<TReportDefine>();
};

}  // namespace scr
