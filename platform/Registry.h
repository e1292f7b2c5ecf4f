#pragma once
// The machine-wide settings store of the system: an INI file,
// /etc/orvantic/registry.ini (the environment variable ORVANTIC_REGISTRY names
// another file, for tests and per-user installs), with one section per key path
// such as "Software\orvantic\ScrivaneServer". Key paths and value names compare
// without case; a leading or trailing backslash of a key path is ignored.
//
// Every call reads the file afresh, and every write saves it at once, so that
// programs running side by side see each other's values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace scr {

inline constexpr std::string_view kRegistryEnv = "ORVANTIC_REGISTRY";
inline constexpr std::string_view kDefaultRegistryFile = "/etc/orvantic/registry.ini";
inline constexpr std::string_view kServerKeyPath = "Software\\orvantic\\ScrivaneServer";
inline constexpr std::string_view kServicePathValue = "servicepath";

class Registry {
 public:
  // The file named by ORVANTIC_REGISTRY, else the default file.
  static std::filesystem::path DefaultFile();

  explicit Registry(std::filesystem::path file = DefaultFile());

  const std::filesystem::path& File() const { return file_; }

  // Nothing when the key or the value is missing (reading creates nothing).
  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view name) const;
  // Nothing also when the value is not a decimal number.
  std::optional<int> ReadInteger(std::string_view keyPath, std::string_view name) const;
  // Creates the file, its folder and the key as needed. False when it cannot be saved.
  bool WriteString(std::string_view keyPath, std::string_view name, std::string_view value) const;
  bool WriteInteger(std::string_view keyPath, std::string_view name, int value) const;
  bool DeleteValue(std::string_view keyPath, std::string_view name) const;

 private:
  std::filesystem::path file_;
};

// The folder of the running program (from /proc/self/exe).
std::filesystem::path ExecutableFolder();

// The service folder: the value "servicepath" of the server key as stored, or,
// when it is missing or blank, the folder of the running program.
std::string ReadServicePath(const Registry& registry = Registry());
// The install step's half: stores the service folder.
bool WriteServicePath(std::string_view folder, const Registry& registry = Registry());

}  // namespace scr
