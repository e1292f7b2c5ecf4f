#pragma once
// One table of a query scheme: a data set of the scheme's tree, linked to its parent
// table by master fields. The root table's parent code is "root".
#include <string>

namespace scr {

inline constexpr const char* kRootTabId = "root";

struct TTab {
  std::string tabId;        // TabId
  std::string parentTabId;  // parenttabid; "root" for the root table
  std::string tableName;    // TableName; never empty
  std::string caption;      // caption (note)
  std::string linkFields;   // linkfields: master fields linking to the parent
  std::string commandText;  // commandtext: the SQL whose rows make up the table
  std::string sfTabId;      // sftabid (SW code); stored only

  bool IsRoot() const { return parentTabId == kRootTabId; }
};

}  // namespace scr
