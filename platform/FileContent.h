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
// existing file keeps its mode and a new one gets 0644. A symbolic link is
// followed, so the link stays. False on failure, with the system's reason.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes,
                        std::string* reason = nullptr, std::optional<mode_t> mode = std::nullopt);

}  // namespace scr
