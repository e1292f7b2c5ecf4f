#pragma once
// The logic of the table dialog "表定义": the fields of one table of a scheme and the
// check of "确定(&O)".
#include <QString>
#include <optional>

#include "serverconf/Tab.h"

namespace scr {

struct TabFields {
  QString tabId, tableName, parentTabId, note, linkFields, command, sfTabId;
};

class TTabDialogHandler {
 public:
  // A new table: code from the local time, other fields empty.
  static TabFields NewFields();
  static TabFields FromTab(const TTab& tab);
  static void ToTab(const TabFields& fields, TTab& tab);
  // The first failed check: "表名不能为空!", or '"' in a value other than the command.
  static std::optional<QString> Check(const TabFields& fields);
};

}  // namespace scr
