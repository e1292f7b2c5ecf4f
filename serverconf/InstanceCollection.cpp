/*
 * Keeps the service's instances as heap objects owned by one vector. Load fills that vector from
 * the list file and the instance files it names; Add, Remove and SaveList edit it afterwards. For
 * each loaded instance, Load gives its schemes either the dataset file the instance names or a
 * default save path beside it. Every public method except the folder and error accessors locks
 * mutex_; WriteList takes no lock and relies on its callers holding it. Pointers handed out stay
 * valid while the vector grows, since only the unique_ptrs move, and end when Remove, Clear or
 * Load destroys the instance.
 */
#include "serverconf/InstanceCollection.h"

#include <algorithm>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "serverconf/ConfFile.h"

namespace scr {

namespace {

// The name of the instance's file; <name>.xml for one not saved yet.
std::filesystem::path ListName(const TInstance& instance) {
  // Only the file name is listed, since every entry is resolved against the collection folder:
  // "/srv/inst/Sales.XML" lists as "Sales.XML", and an unsaved instance named "sales" lists as
  // "sales.xml".
  if (!instance.file.empty()) return instance.file.filename();
  return instance.name + ".xml";
}

}  // namespace

TInstanceCollection& TInstanceCollection::Global() {
  static TInstanceCollection collection;
  return collection;
}

bool TInstanceCollection::Load(const std::filesystem::path& instancesFolder) {
  namespace fs = std::filesystem;
  std::lock_guard lock(mutex_);
  items_.clear();
  keptLines_.clear();
  lastError_.clear();
  folder_ = instancesFolder;
  const fs::path listFile = folder_ / kListFileName;
  const auto lines = conffile::ReadLines(listFile);
  if (!lines) {
    lastError_ = "实例列表文件不存在: " + listFile.string();
    WriteLog(lastError_);
    return false;
  }
  for (const auto& line : *lines) {
    if (conffile::IsCommentLine(line)) continue;
    // Listed names are matched to files without regard to case, so the line "A.xml" finds a file
    // "a.xml". Blank lines and names with no regular file behind them are passed over below
    // without any error.
    const fs::path file = conffile::FindNoCase(folder_, fs::path(line));
    std::error_code ec;
    if (line.empty() || !fs::is_regular_file(file, ec)) continue;
    auto instance = std::make_unique<TInstance>();
    instance->folder = folder_;
    instance->file = file;
    std::string error;
    if (!instance->LoadFromFile(file, &error)) {
      lastError_ = "读取实例文件失败: " + file.string() + ": " + error;
      WriteLog(lastError_);
      return false;
    }
    // A dataset file that is named and present is loaded. Otherwise the schemes only get a save
    // path, for example "sales_sln.xml" for an instance named "sales".
    const fs::path named = conffile::FindNoCase(folder_, instance->datasetFile_);
    if (!instance->datasetFile_.empty() && fs::is_regular_file(named, ec)) {
      instance->schemes.LoadFromFile(named);
    } else {
      instance->schemes.SetFilePath(folder_ / (instance->name + "_sln.xml"));
    }
    items_.push_back(std::move(instance));
  }
  return true;
}

TInstance* TInstanceCollection::Find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) {
    if (IEquals(item->name, name)) return item.get();
  }
  return nullptr;
}

int TInstanceCollection::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(items_.size());
}

TInstance* TInstanceCollection::At(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

std::string TInstanceCollection::InstanceListText() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const auto& item : items_) {
    if (!text.empty()) text += ',';
    text += item->name;
  }
  return text;
}

TInstance& TInstanceCollection::Add(std::unique_ptr<TInstance> instance) {
  std::lock_guard lock(mutex_);
  instance->folder = folder_;
  items_.push_back(std::move(instance));
  return *items_.back();
}

bool TInstanceCollection::Remove(const TInstance* instance) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const auto& item) { return item.get() == instance; });
  // The list is rewritten before the erase, so a failed write leaves both the file and the
  // collection as they were. After true the instance is destroyed, and the caller's pointer must
  // not be used again.
  if (it == items_.end() || !WriteList(instance, nullptr)) return false;
  items_.erase(it);
  return true;
}

bool TInstanceCollection::SaveList(const TInstance* extra) const {
  std::lock_guard lock(mutex_);
  return WriteList(nullptr, extra);
}

void TInstanceCollection::KeepListLines(std::vector<std::string> lines) {
  std::lock_guard lock(mutex_);
  keptLines_ = std::move(lines);
}

// The caller must hold mutex_. Lines go out in a fixed order: items other than without, then
// extra, then the kept lines; the reserve's +1 is the room for extra.
bool TInstanceCollection::WriteList(const TInstance* without, const TInstance* extra) const {
  std::vector<std::string> lines;
  lines.reserve(items_.size() + 1 + keptLines_.size());
  for (const auto& item : items_) {
    if (item.get() != without) lines.push_back(conffile::StoredFromPath(ListName(*item)));
  }
  if (extra != nullptr) lines.push_back(conffile::StoredFromPath(ListName(*extra)));
  for (const auto& line : keptLines_) lines.push_back(conffile::StoredFromPath(line));
  return conffile::WriteFile(folder_ / kListFileName, conffile::JoinLines(lines),
                             /*secret=*/false);
}

void TInstanceCollection::Clear() {
  std::lock_guard lock(mutex_);
  items_.clear();
  keptLines_.clear();
}

}  // namespace scr
