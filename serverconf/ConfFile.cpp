/*
 * File reading and writing for the configuration files. Also ASCII-only name comparison, and a
 * cutter that shortens GB18030 text at character boundaries by looking at each lead byte and the
 * byte after it.
 */
#include "serverconf/ConfFile.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "common/TextCodec.h"
#include "platform/FileContent.h"

namespace scr::conffile {

std::optional<std::string> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& file) {
  const auto bytes = ReadAll(file);
  if (!bytes) return std::nullopt;
  const std::string text = Gb18030ToUtf8Lossless(*bytes);
  std::vector<std::string> lines;
  size_t pos = 0;
  // A final line without LF is kept, and a trailing LF adds no empty line. So "a\n\nb" gives "a",
  // "", "b", while "a\n" gives only "a". An empty file gives no lines.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // Only a CR directly before the LF, or at the very end of the text, is removed; a CR anywhere
    // else stays in the line.
    if (stop > pos && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(pos, stop - pos));
    pos = end + 1;
  }
  return lines;
}

bool WriteFile(const std::filesystem::path& file, std::string_view bytes, bool secret) {
  return ReplaceFileContent(file, bytes, nullptr,
                            secret ? std::optional<mode_t>(0600) : std::nullopt);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += kCrLf;
  }
  return out;
}

namespace {
// Only A to Z change, so bytes of 0x80 and above, as in GB18030 or UTF-8 names, are left as they
// are.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// A file whose name contains "#" therefore cannot be listed.
bool IsCommentLine(std::string_view line) {
  return line.find('#') != std::string_view::npos;
}

std::filesystem::path FindNoCase(const std::filesystem::path& folder,
                                 const std::filesystem::path& name) {
  namespace fs = std::filesystem;
  const fs::path exact = folder / name;
  std::error_code ec;
  // A name with a folder part is returned as folder/name without a scan. A folder that cannot be
  // read yields no entries and gives the exact path.
  if (fs::exists(exact, ec) || name.has_parent_path()) return exact;
  const std::string wanted = name.string();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (EqualsNoCase(entry.path().filename().string(), wanted)) return entry.path();
  }
  return exact;
}

bool IsFileStem(std::string_view name) {
  // The two-character view is needed so that the NUL is part of the set; a plain "/\0" literal
  // would end at the NUL.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string StoredFromPath(const std::filesystem::path& path) {
  return Utf8ToGb18030Lossless(path.string());
}

}  // namespace scr::conffile

namespace scr::conffile {

std::string_view CutGb18030(std::string_view gb, size_t max) {
  if (gb.size() <= max) return gb;
  size_t pos = 0;
  while (pos < gb.size()) {
    const auto lead = static_cast<unsigned char>(gb[pos]);
    size_t len = 1;
    // A lead byte from 0x81 to 0xFE starts a four-byte character when the next byte is 0x30 to
    // 0x39, and a two-byte one otherwise. A lead byte at the very end counts as one byte. Example:
    // with max 4, the bytes 41 81 40 81 40 are cut to three, since the second pair would end at
    // byte five.
    if (lead >= 0x81 && lead <= 0xFE && pos + 1 < gb.size()) {
      const auto second = static_cast<unsigned char>(gb[pos + 1]);
      len = (second >= 0x30 && second <= 0x39) ? 4 : 2;
    }
    if (pos + len > max) break;
    pos += len;
  }
  return gb.substr(0, pos);
}

}  // namespace scr::conffile
