#pragma once
// Whole-file reads and writes for the programs' stored files. A write goes to a
// temporary file in the same folder that is renamed over the target, so a reader
// (or a crash) never leaves half a file behind.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace scr {

// The file's bytes; nothing when it cannot be read (reason set, when given).
std::optional<std::string> ReadFileContent(const std::filesystem::path& file,
                                           std::string* reason = nullptr);

// Replaces the file's content. `mode` sets its permissions; without it an
// existing file keeps its mode and a new one gets 0644. Written by root, the file
// keeps its owner, and a new one takes its folder's. A symbolic link is
// followed, so the link stays. False on failure, with the system's reason (also
// left in errno).
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes,
                        std::string* reason = nullptr, std::optional<mode_t> mode = std::nullopt);

// A file that root has just created goes to the owner of its folder (nothing to do
// for other writers). False on failure, with the system's reason.
bool GiveToFolderOwner(const std::filesystem::path& file, std::string* reason = nullptr);

}  // namespace scr
