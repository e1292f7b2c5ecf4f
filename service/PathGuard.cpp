/*
 * Checks request paths and joins them onto a root folder without letting them leave it. Split
 * turns the text into checked parts and is the first step of Resolve, NamePart and FolderParts.
 * Resolve then joins the parts to root and has NoLinkBelow walk them on disk. CreateFolders builds
 * folders level by level with checks of its own. Every function signals a refusal by returning
 * false and, when error is non-null, by setting a message.
 */
#include "service/PathGuard.h"

namespace scr {

namespace {

// Always returns false, so refusals can be written as return Refuse(...).
bool Refuse(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

bool TPathGuard::Split(std::string_view text, std::vector<std::string>& parts, std::string* error) {
  parts.clear();
  const std::string shown(text);
  if (text.empty()) return Refuse(error, "empty path");
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      return Refuse(error, "control character in path: " + shown);
    }
  }
  // Two leading separators, such as //host or \\host, are refused before any splitting.
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    return Refuse(error, "absolute path refused: " + shown);
  }
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    return Refuse(error, "absolute path refused: " + shown);
  }
  // The loop runs while start <= size so that the part after the last separator is examined too.
  // For /a//b/./c the parts seen are a, an empty part, b, . and c, and only a, b and c are kept.
  size_t start = IsSeparator(text[0]) ? 1 : 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view part = text.substr(start, end - start);
    // A .. part is refused wherever it sits, even in a/../b, which would stay inside; a name such
    // as ... is kept.
    if (part == "..") return Refuse(error, "path leaves its folder: " + shown);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  // A path made only of separators and dots, such as / or ./., leaves no part and is refused.
  if (parts.empty()) return Refuse(error, "path names no file: " + shown);
  return true;
}

bool TPathGuard::NoLinkBelow(const std::filesystem::path& root, const std::filesystem::path& path,
                             std::string* error) {
  // When path cannot be expressed below root, lexically_relative gives an empty path or one that
  // starts with .., and both are refused.
  const std::filesystem::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") {
    return Refuse(error, "path is not below its folder: " + path.string());
  }
  std::filesystem::path current = root;
  for (const auto& part : relative) {
    if (part == ".") continue;
    current /= part;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(current, ec);
    // Once a part does not exist, nothing deeper can exist either, so there is no link left to
    // find.
    if (ec || !std::filesystem::exists(status)) return true;  // nothing further exists
    // symlink_status reports the link itself rather than its target, so a link is caught even when
    // it points back inside root.
    if (std::filesystem::is_symlink(status)) {
      return Refuse(error, "link refused: " + current.string());
    }
  }
  return true;
}

bool TPathGuard::Resolve(const std::filesystem::path& root, std::string_view text,
                         std::filesystem::path& out, std::string* error) {
  std::vector<std::string> parts;
  if (!Split(text, parts, error)) return false;
  // Split runs first, so a bad path is reported before a missing root; out is left untouched on
  // every refusal.
  if (root.empty()) return Refuse(error, "no folder to resolve in");
  std::filesystem::path path = root;
  for (const std::string& part : parts) path /= part;
  if (!NoLinkBelow(root, path, error)) return false;
  out = std::move(path);
  return true;
}

bool TPathGuard::NamePart(std::string_view text, std::string& name, std::string* error) {
  std::vector<std::string> parts;
  if (!Split(text, parts, error)) return false;
  // Split succeeded, so parts holds at least one element: /docs/a.pdf gives a.pdf.
  name = parts.back();
  return true;
}

bool TPathGuard::FolderParts(std::string_view text, std::vector<std::string>& parts,
                             std::string* error) {
  if (!Split(text, parts, error)) return false;
  // For a.pdf no parts remain; for x/y/a.pdf the parts x and y remain.
  parts.pop_back();
  return true;
}

bool TPathGuard::CreateFolders(const std::filesystem::path& root,
                               const std::vector<std::string>& parts, std::string* error) {
  std::filesystem::path current = root;
  for (const std::string& part : parts) {
    // Parts are checked again here because a caller may pass any list, not only one that came from
    // FolderParts.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of("/\\") != std::string::npos) {
      return Refuse(error, "bad folder name: " + part);
    }
    current /= part;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(current, ec);
    if (std::filesystem::is_symlink(status)) {
      return Refuse(error, "link refused: " + current.string());
    }
    // An existing folder is passed through; an existing file with the same name makes
    // create_directory fail, and the call is refused.
    if (std::filesystem::is_directory(status)) continue;
    if (!std::filesystem::create_directory(current, ec) || ec) {
      return Refuse(error, "cannot create folder " + current.string() +
                               (ec ? ": " + ec.message() : std::string()));
    }
  }
  return true;
}

}  // namespace scr
