/*
 * Walks one folder without recursing, deletes each regular file whose name
 * TServiceFileTag::LeftBehind accepts, and logs every failed removal and the total.
 */
#include "service/LeftoverFiles.h"

#include <string>
#include <system_error>

#include "common/Log.h"
#include "service/ServiceFileTag.h"

namespace scr {

int TLeftoverFiles::Remove(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  // An error opening or advancing the iterator ends the walk quietly; files removed before it are
  // still counted and logged.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (!it->is_regular_file(kind) || !TServiceFileTag::LeftBehind(name)) continue;
    std::error_code gone;
    if (fs::remove(it->path(), gone)) {
      ++removed;
    } else if (gone) {
      WriteLog("删除遗留的临时文件失败: " + it->path().string() + ": " + gone.message());
    }
  }
  if (removed > 0) WriteLog("已删除遗留的临时文件: " + std::to_string(removed) + "个");
  return removed;
}

}  // namespace scr
