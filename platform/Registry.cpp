/*
 * Stores registry-style values, each a key path plus a value name, in an INI file where every key
 * path becomes a section. Each call builds a fresh IniFile from file_, and each write saves the
 * whole file at once, so nothing is cached between calls and a change made by another writer is
 * seen on the next call. The service-path helpers read a stored folder and fall back to the
 * executable's own folder.
 */
#include "platform/Registry.h"

#include <cstdlib>
#include <system_error>

#include "common/StringUtil.h"
#include "platform/IniFile.h"

namespace scr {
namespace {

// "\\Software\\X\\" and "Software\\X" both give the section "Software\\X"; inner backslashes stay,
// and case is ignored by IniFile's name order.
std::string SectionOf(std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  return std::string(keyPath);
}

}  // namespace

std::filesystem::path Registry::DefaultFile() {
  // The variable named by kRegistryEnv overrides the default file; set but empty counts as unset.
  const char* named = std::getenv(std::string(kRegistryEnv).c_str());
  if (named != nullptr && *named != '\0') return named;
  return std::filesystem::path(kDefaultRegistryFile);
}

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> Registry::ReadString(std::string_view keyPath,
                                                std::string_view name) const {
  IniFile ini(file_);
  const std::string section = SectionOf(keyPath);
  // Checking first tells a value stored as empty apart from a missing one, which ReadString alone
  // would both return as "".
  if (!ini.ValueExists(section, name)) return std::nullopt;
  return ini.ReadString(section, name);
}

std::optional<int> Registry::ReadInteger(std::string_view keyPath, std::string_view name) const {
  std::optional<std::string> text = ReadString(keyPath, name);
  if (!text) return std::nullopt;
  // Text that ParseInt32 rejects gives nothing, the same as a missing value.
  return ParseInt32(TrimView(*text));
}

bool Registry::WriteString(std::string_view keyPath, std::string_view name,
                           std::string_view value) const {
  std::error_code ec;
  // The folder is created so that the first write can create the file; a failure here is left for
  // Save to report.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  IniFile ini(file_);
  ini.WriteString(SectionOf(keyPath), name, value);
  return ini.Save();
}

bool Registry::WriteInteger(std::string_view keyPath, std::string_view name, int value) const {
  return WriteString(keyPath, name, std::to_string(value));
}

bool Registry::DeleteValue(std::string_view keyPath, std::string_view name) const {
  IniFile ini(file_);
  const std::string section = SectionOf(keyPath);
  // A value that is already absent counts as deleted, and the file is not rewritten.
  if (!ini.ValueExists(section, name)) return true;
  ini.DeleteKey(section, name);
  return ini.Save();
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc/self/exe to read, the current working directory stands in.
  if (ec || exe.empty()) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::string ReadServicePath(const Registry& registry) {
  std::optional<std::string> value = registry.ReadString(kServerKeyPath, kServicePathValue);
  // A stored value of blanks only counts as unset; a non-blank value is returned untrimmed.
  if (value && !TrimView(*value).empty()) return *value;
  return ExecutableFolder().string();
}

bool WriteServicePath(std::string_view folder, const Registry& registry) {
  return registry.WriteString(kServerKeyPath, kServicePathValue, folder);
}

}  // namespace scr
