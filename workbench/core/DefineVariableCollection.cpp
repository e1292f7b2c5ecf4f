/*
 * Keeps the variable list behind a mutex and reads and writes it through IniFile, with each
 * accessor copying items out under the lock. Load builds the new list before it takes the lock, so
 * readers see either the whole old list or the whole new one. Save holds the lock while it writes
 * every key and saves the file.
 */
#include "workbench/core/DefineVariableCollection.h"

#include <algorithm>

#include "common/StringUtil.h"
#include "platform/IniFile.h"

namespace scr {

namespace {
constexpr std::string_view kHeader = "header";
constexpr std::string_view kList = "varlist";

std::string Key(std::string_view prefix, size_t n) {
  return std::string(prefix) + std::to_string(n);
}
}  // namespace

size_t TDefineVariableCollection::Count() const {
  std::lock_guard guard(lock_);
  return items_.size();
}

TVariableDefine TDefineVariableCollection::Item(size_t index) const {
  std::lock_guard guard(lock_);
  // at() throws std::out_of_range for an index past the end.
  return items_.at(index);
}

std::vector<TVariableDefine> TDefineVariableCollection::Items() const {
  std::lock_guard guard(lock_);
  return items_;
}

std::optional<TVariableDefine> TDefineVariableCollection::Find(std::string_view name) const {
  std::lock_guard guard(lock_);
  for (const auto& item : items_)
    if (IEquals(item.name, name)) return item;
  return std::nullopt;
}

void TDefineVariableCollection::AddOrUpdate(const TVariableDefine& variable) {
  std::lock_guard guard(lock_);
  auto found = std::find_if(items_.begin(), items_.end(),
                            [&](const auto& item) { return IEquals(item.name, variable.name); });
  if (found == items_.end())
    items_.push_back(variable);
  else
    *found = variable;
}

void TDefineVariableCollection::Clear() {
  std::lock_guard guard(lock_);
  items_.clear();
}

bool TDefineVariableCollection::Load(const std::filesystem::path& file) {
  IniFile ini(file);
  std::vector<TVariableDefine> loaded;
  // A missing or zero varsize gives an empty list, and so does a negative one, because the loop
  // never runs.
  const int count = ini.ReadInteger(kHeader, "varsize", 0);
  for (int n = 1; n <= count; ++n) {
    const auto i = static_cast<size_t>(n);
    // Keys are numbered from 1, so name.1 fills the first item, and the note key goes into the
    // third field.
    loaded.push_back({ini.ReadString(kList, Key("name.", i)),
                      ini.ReadString(kList, Key("value.", i)),
                      ini.ReadString(kList, Key("note.", i))});
  }
  std::lock_guard guard(lock_);
  items_ = std::move(loaded);
  // items_ is replaced either way. The result is true when the file was read or does not exist,
  // and false only when it exists but IniFile did not read it.
  return ini.Existed() || !std::filesystem::exists(file);
}

bool TDefineVariableCollection::Save(const std::filesystem::path& file) const {
  IniFile ini(file);
  // Only a file that did not exist yet is given CR LF line ends.
  if (!ini.Existed()) ini.SetCrLf(true);
  std::lock_guard guard(lock_);
  // varsize is rewritten to the current count, which is what makes stale higher-numbered keys
  // ignored on the next Load.
  ini.WriteInteger(kHeader, "varsize", static_cast<int>(items_.size()));
  for (size_t n = 1; n <= items_.size(); ++n) {
    const auto& item = items_[n - 1];
    ini.WriteString(kList, Key("name.", n), item.name);
    ini.WriteString(kList, Key("value.", n), item.value);
    ini.WriteString(kList, Key("note.", n), item.remark);
  }
  return ini.Save();
}

}  // namespace scr
