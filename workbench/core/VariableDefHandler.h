#pragma once
// The logic of the variable list dialog: where vardef.ini lives, loading it on
// first use, the dialog's rows (the variables, then ten empty rows) and taking
// the edited rows back, which saves the file at once.
//
// vardef.ini belongs to the data service installed on this machine: the value
// servicepath under "Software\orvantic" (else under the service's own key) names
// the service's program folder, and the file is its "../conf/vardef.ini". With
// neither value it is the workbench's conf/vardef.ini.
#include <filesystem>
#include <string>
#include <vector>

#include "workbench/core/DefineVariableCollection.h"
#include "workbench/core/WorkbenchFolders.h"

namespace scr {

class Registry;

class TVariableDefHandler {
 public:
  TVariableDefHandler(std::filesystem::path installFile, const TWorkbenchFolders& folders);

  // The program's handler, on the registry and the program's folders.
  static TVariableDefHandler& Instance();
  static std::filesystem::path VarDefFile(const Registry& registry,
                                          const TWorkbenchFolders& folders);

  // Reads the file the first time only.
  void LoadVariables();
  // False when the file could not be written; LastFile() names it.
  bool SaveVariables();
  // The rows to show: one per variable in list order, then ten empty ones.
  std::vector<TVariableDefine> Rows();
  // Rebuilds the list from the grid's rows (blank names dropped, the lower row
  // of a repeated name wins) and saves it.
  bool GridToVariables(const std::vector<TVariableDefine>& rows);

  TDefineVariableCollection& Variables() { return variables_; }
  const std::filesystem::path& LastFile() const { return lastFile_; }

  static constexpr size_t kSpareRows = 10;

 private:
  std::filesystem::path installFile_;
  const TWorkbenchFolders& folders_;
  TDefineVariableCollection variables_;
  bool loaded_ = false;
  std::filesystem::path lastFile_;
};

}  // namespace scr
