#pragma once
// Small helpers shared by the configuration files: list files, files written with
// owner-only access, names compared without regard to letter case, and the start
// tags of the line-by-line XML files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scr::conffile {

inline constexpr std::string_view kCrLf = "\r\n";

// The lines of a GB18030 text file, decoded (UTF-8; a byte that does not decode
// is kept in the lossless form of TextCodec.h), split at LF with a CR before it
// removed; nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& file);
// The whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadAll(const std::filesystem::path& file);

// Replaces the file's content through a temporary file and a rename. Files holding
// secrets get mode 0600; others keep their mode (0644 when new). False on any
// failure, the reason in errno.
bool WriteFile(const std::filesystem::path& file, std::string_view bytes, bool secret);

// Lines each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);

// A list file line names a file unless it contains "#" anywhere.
bool IsCommentLine(std::string_view line);

// folder/name, or, when no such file exists, the file of the folder whose name
// matches without regard to letter case (lists written on case-blind systems);
// folder/name when none matches.
std::filesystem::path FindNoCase(const std::filesystem::path& folder,
                                 const std::filesystem::path& name);

// Whether a name (of an instance or an account) can be the stem of a file of its
// folder: not empty, no "/" or NUL, not "." or "..".
bool IsFileStem(std::string_view name);

// The name of a path, or a decoded list-file line, as stored in the files
// (GB18030 bytes).
std::string StoredFromPath(const std::filesystem::path& path);

}  // namespace scr::conffile

namespace scr::conffile {

// The longest prefix of a GB18030 text of at most max bytes that does not end
// inside a character (1, 2 or 4 bytes each).
std::string_view CutGb18030(std::string_view gb, size_t max);

}  // namespace scr::conffile
