#pragma once
// Fills one of the three report drop-down menus from the menu tree: a report item
// has the report's caption, its reportid as hint, and calls `run` when chosen.
#include <functional>
#include <string>

class QMenu;
class QString;

namespace scr {

class TReportDefine;
class TReportDefineCollection;

class TReportMenuBuilder {
 public:
  using Run = std::function<void(const std::string& reportid, const QString& caption)>;
  // Removes every item of the menu and adds the groups and reports anew; flag is
  // &TReportDefine::findvisible, cmdvisible or batvisible.
  static void Fill(QMenu* menu, const TReportDefineCollection& reports, bool TReportDefine::*flag,
                   Run run);
};

}  // namespace scr
