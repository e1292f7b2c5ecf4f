#pragma once
// The workbench's list of user-defined variables, in list order, looked up by
// name without letter case (the first match wins), and its file vardef.ini:
//   [header] varsize=N
//   [varlist] name.1, value.1, note.1 … name.N, value.N, note.N
// Keys beyond N left from a longer list stay in the file and are ignored. Every
// access holds the list's lock for its duration.
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "workbench/core/VariableDefine.h"

namespace scr {

class TDefineVariableCollection {
 public:
  size_t Count() const;
  TVariableDefine Item(size_t index) const;
  std::vector<TVariableDefine> Items() const;
  std::optional<TVariableDefine> Find(std::string_view name) const;
  // Updates the first variable of that name, else appends one.
  void AddOrUpdate(const TVariableDefine& variable);
  void Clear();

  // A missing file gives an empty list; false when it exists but cannot be read.
  bool Load(const std::filesystem::path& file);
  // False when the file cannot be written.
  bool Save(const std::filesystem::path& file) const;

 private:
  mutable std::mutex lock_;
  std::vector<TVariableDefine> items_;
};

}  // namespace scr
