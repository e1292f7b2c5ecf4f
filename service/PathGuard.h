#pragma once
// Keeps file names and folders that come in requests inside the folder they belong
// to (the archive root of the open instance, or the temporary folder).
//
// A request path is split at both "\" and "/". One leading separator means "from
// the root" (a client sends its path below a base folder that way); "." parts are
// dropped. Refused: an empty path, a ".." part, two leading separators, a drive
// ("C:") at the start, control characters, and any existing part below the root
// that is a symbolic link (the root itself may be one: the administrator chose it).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class TPathGuard {
 public:
  // The parts of a request path; false (error set) when it is refused.
  static bool Split(std::string_view text, std::vector<std::string>& parts,
                    std::string* error = nullptr);
  // root joined with the parts of text; false when refused or when a part that
  // exists below root is a link.
  static bool Resolve(const std::filesystem::path& root, std::string_view text,
                      std::filesystem::path& out, std::string* error = nullptr);
  // The last part of text (its name part), refused as above; for the temporary
  // upload file, whose folder part is dropped.
  static bool NamePart(std::string_view text, std::string& name, std::string* error = nullptr);
  // The folder part of text: every part but the last (empty when there is one part).
  static bool FolderParts(std::string_view text, std::vector<std::string>& parts,
                          std::string* error = nullptr);
  // Creates root/parts level by level, refusing to pass through a link.
  static bool CreateFolders(const std::filesystem::path& root,
                            const std::vector<std::string>& parts, std::string* error = nullptr);
  // Whether no existing part of path below root is a link (path must lie below root).
  static bool NoLinkBelow(const std::filesystem::path& root, const std::filesystem::path& path,
                          std::string* error = nullptr);
};

}  // namespace scr
