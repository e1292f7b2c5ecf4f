#pragma once
// The instances of the service, in load order, looked up by name without regard to
// letter case. The list file instance.ini in the instances folder names one
// instance file per line (lines holding "#" are comments). The service loads the
// collection once and never changes it; the manager edits it on its one thread.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "serverconf/Instance.h"

namespace scr {

class TInstanceCollection {
 public:
  static constexpr const char* kListFileName = "instance.ini";

  // The process-wide collection, created on first use.
  static TInstanceCollection& Global();

  // Clears the collection and loads the instances listed in folder/instance.ini.
  // A missing list file is logged and leaves the collection empty (false). An
  // instance file with a malformed integer ends the load there (false, logged);
  // the instances read before it stay. Listed files that do not exist are skipped.
  bool Load(const std::filesystem::path& instancesFolder);
  const std::string& LastError() const { return lastError_; }

  const std::filesystem::path& Folder() const { return folder_; }
  void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }

  // First instance whose name matches without regard to case; null when none.
  TInstance* Find(std::string_view name) const;
  int Count() const;
  // Null when out of range.
  TInstance* At(int index) const;
  // The names in collection order joined by "," (no blanks).
  std::string InstanceListText() const;

  // Appends an instance (its folder becomes the collection's) and returns it.
  TInstance& Add(std::unique_ptr<TInstance> instance);
  // Rewrites instance.ini without the instance, then takes it out of the
  // collection; its files stay on disk. False when it is not in the collection or
  // the list cannot be written (the collection is unchanged then).
  bool Remove(const TInstance* instance);
  // The one writer of instance.ini: each instance's own file name in collection
  // order, then extra's (an instance about to be added), then the kept lines.
  bool SaveList(const TInstance* extra = nullptr) const;
  // Lines of instance.ini (decoded) whose instances a failed load left out:
  // SaveList keeps them, so no listed instance drops out of the file.
  void KeepListLines(std::vector<std::string> lines);
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  std::vector<std::unique_ptr<TInstance>> items_;
  std::vector<std::string> keptLines_;
  std::string lastError_;
  bool WriteList(const TInstance* without, const TInstance* extra) const;
};

}  // namespace scr
