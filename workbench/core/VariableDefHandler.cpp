/*
 * Locates the variable definitions file through the registry, loads it once on first use, and
 * turns the grid's rows back into the set and saves it.
 */
#include "workbench/core/VariableDefHandler.h"

#include "common/StringUtil.h"
#include "platform/Registry.h"

namespace scr {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kOrvanticKey = "Software\\orvantic";
}

TVariableDefHandler::TVariableDefHandler(fs::path installFile, const TWorkbenchFolders& folders)
    : installFile_(std::move(installFile)), folders_(folders) {}

TVariableDefHandler& TVariableDefHandler::Instance() {
  static TVariableDefHandler handler(VarDefFile(Registry(), TWorkbenchFolders::Instance()),
                                     TWorkbenchFolders::Instance());
  return handler;
}

fs::path TVariableDefHandler::VarDefFile(const Registry& registry,
                                         const TWorkbenchFolders& folders) {
  // The service path is read from the first key, then from kServerKeyPath. With none it falls back
  // to the conf folder; otherwise the service "/opt/app/bin" gives "/opt/app/conf/vardef.ini".
  std::string service = Trim(registry.ReadString(kOrvanticKey, kServicePathValue).value_or(""));
  if (service.empty())
    service = Trim(registry.ReadString(kServerKeyPath, kServicePathValue).value_or(""));
  if (service.empty()) return folders.Folder("conf") / "vardef.ini";
  return (fs::path(service) / ".." / "conf" / "vardef.ini").lexically_normal();
}

void TVariableDefHandler::LoadVariables() {
  // loaded_ is set before loading, so a failed load is not tried again.
  if (loaded_) return;
  loaded_ = true;
  variables_.Load(folders_.ReadPath(installFile_));
}

bool TVariableDefHandler::SaveVariables() {
  // The write path can differ from the read path; lastFile_ keeps where the last save went.
  lastFile_ = folders_.WritePath(installFile_);
  return variables_.Save(lastFile_);
}

std::vector<TVariableDefine> TVariableDefHandler::Rows() {
  LoadVariables();
  std::vector<TVariableDefine> rows = variables_.Items();
  // kSpareRows default rows are appended as empty lines for new entries.
  rows.resize(rows.size() + kSpareRows);
  return rows;
}

bool TVariableDefHandler::GridToVariables(const std::vector<TVariableDefine>& rows) {
  LoadVariables();
  variables_.Clear();
  // Rows with blank names, the unused spare rows among them, are dropped; the set is rebuilt from
  // the grid alone.
  for (const auto& row : rows)
    if (!Trim(row.name).empty()) variables_.AddOrUpdate(row);
  return SaveVariables();
}

}  // namespace scr
