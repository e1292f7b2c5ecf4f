/*
 * Keeps the workbench's bookmarks and bookmark groups in memory and mirrors them to files in the
 * bookmark folder. Load reads groups.conf with an XML scanner, then bookmarks.ini key by key, and
 * pulls in each bookmark's script and settings files. Reads go through folders_.ReadPath and
 * writes through folders_.WritePath, and text is converted between UTF-8 in memory and GB18030 on
 * disk. The Add, Delete, Update and AddGroup calls clear errors_, change the vectors and rewrite
 * the files. SaveBookmarks rewrites the whole list and every script file, so changing one bookmark
 * rewrites them all. TreeBuilder nests the flat group list by parentId for GroupTree and MenuTree.
 */
#include "workbench/core/BookMarkHandler.h"

#include <ctime>
#include <set>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/FileContent.h"
#include "platform/IniFile.h"
#include "protocol/XmlScanner.h"

namespace scr {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kList = "bookmarks.ini";
constexpr std::string_view kGroups = "groups.conf";
constexpr std::string_view kSection = "common";

std::string Stamp(std::time_t seconds) {
  // Local time, formatted as 14 digits from year down to second; two calls within the same second
  // give the same text.
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

std::string Key(size_t n, std::string_view field) {
  // Key(3, "file") gives "bookmark.3.file".
  return "bookmark." + std::to_string(n) + "." + std::string(field);
}

// The text of a file saved as lines: each line ends with CR LF.
std::string AsLines(std::string_view script) {
  std::string out;
  // An empty script gives an empty file rather than a lone CR LF.
  if (script.empty()) return out;
  // Existing CR LF pairs are first reduced to LF so they are not doubled. Every piece then gets CR
  // LF, the last one included, so "a\nb" becomes "a\r\nb\r\n".
  for (const std::string& line : Split(ReplaceAll(script, "\r\n", "\n"), "\n")) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string FromLines(std::string_view text) {
  std::string script = ReplaceAll(text, "\r\n", "\n");
  // Drops the one newline AsLines put after the last line, so "a\r\nb\r\n" reads back as "a\nb".
  if (!script.empty() && script.back() == '\n') script.pop_back();
  return script;
}

}  // namespace

TBookMarkHandler::TBookMarkHandler(fs::path folder, const TWorkbenchFolders& folders)
    : folder_(std::move(folder)), folders_(folders) {}

void TBookMarkHandler::Load() {
  // Both vectors are cleared first, so a second Load replaces the contents rather than appending
  // to them.
  groups_.clear();
  bookmarks_.clear();
  LoadGroups();
  LoadBookmarks();
}

void TBookMarkHandler::LoadGroups() {
  const auto text = ReadFileContent(folders_.ReadPath(InstallPath(std::string(kGroups))));
  // With no groups.conf the group list stays empty.
  if (!text) return;
  const std::string utf8 = Gb18030ToUtf8Lossless(*text);
  XmlScanner scanner(utf8, false);
  for (auto event = scanner.Next(); event != XmlScanner::Event::End; event = scanner.Next()) {
    if (event != XmlScanner::Event::StartTag && event != XmlScanner::Event::EmptyTag) continue;
    // Only start or empty tags named bookgroup count; duplicate ids are kept as separate groups.
    if (!XmlScanner::SameName(scanner.Name(), "bookgroup")) continue;
    groups_.push_back({std::string(scanner.AttributeValue("id")),
                       std::string(scanner.AttributeValue("name")),
                       std::string(scanner.AttributeValue("parent"))});
  }
}

void TBookMarkHandler::LoadBookmarks() {
  const IniFile ini(folders_.ReadPath(InstallPath(std::string(kList))));
  // Numbering must be contiguous from 0. The first empty name ends the list, so entries after a
  // gap are never read.
  for (size_t n = 0;; ++n) {
    auto bookmark = std::make_shared<TBookMark>();
    bookmark->name = ini.ReadString(kSection, Key(n, "name"));
    if (bookmark->name.empty()) break;
    bookmark->scriptFile = ini.ReadString(kSection, Key(n, "file"));
    bookmark->groupId = ini.ReadString(kSection, Key(n, "group"));
    bookmark->settingsFile = ini.ReadString(kSection, Key(n, "rpt"));
    // A missing or unreadable script file leaves the script empty; the bookmark is still listed.
    if (!bookmark->scriptFile.empty()) {
      if (auto text = ReadFileContent(folders_.ReadPath(InstallPath(bookmark->scriptFile))))
        bookmark->script = FromLines(Gb18030ToUtf8Lossless(*text));
    }
    if (!bookmark->settingsFile.empty()) {
      const fs::path settings = folders_.ReadPath(InstallPath(bookmark->settingsFile));
      std::error_code ec;
      // The file name is set even when the file does not exist yet, so the settings object knows
      // its file before anything is written.
      if (fs::exists(settings, ec)) bookmark->settings->LoadFromFile(settings);
      bookmark->settings->SetFileName(settings);
    }
    bookmarks_.push_back(std::move(bookmark));
  }
}

const TBookGroup* TBookMarkHandler::FindGroup(std::string_view id) const {
  // Exact comparison; the first group with that id wins.
  for (const auto& group : groups_)
    if (group.id == id) return &group;
  return nullptr;
}

TBookMarkPtr TBookMarkHandler::FindBookmark(std::string_view name) const {
  for (const auto& bookmark : bookmarks_)
    if (IEquals(bookmark->name, name)) return bookmark;
  return nullptr;
}

namespace {

class TreeBuilder {
 public:
  TreeBuilder(const std::vector<TBookGroup>& groups, const std::vector<TBookMarkPtr>* bookmarks)
      : groups_(groups), bookmarks_(bookmarks) {}

  void Fill(const std::string& parent, std::vector<TBookTreeNode>& nodes) {
    for (const auto& group : groups_) {
      // visited_ keeps each group to a single node. This covers two groups sharing an id, which
      // makes Fill run twice for that id, and a group whose id equals its own parentId, which
      // would otherwise recurse forever.
      if (group.parentId != parent || !visited_.insert(&group).second) continue;
      // A node's bookmarks are placed before its sub-groups, matching the menu layout.
      TBookTreeNode node{&group, nullptr, {}};
      if (bookmarks_)
        for (const auto& bookmark : *bookmarks_)
          if (bookmark->groupId == group.id) node.children.push_back({nullptr, bookmark, {}});
      Fill(group.id, node.children);
      nodes.push_back(std::move(node));
    }
  }

 private:
  const std::vector<TBookGroup>& groups_;
  const std::vector<TBookMarkPtr>* bookmarks_;
  std::set<const TBookGroup*> visited_;
};

}  // namespace

std::vector<TBookTreeNode> TBookMarkHandler::GroupTree() const {
  std::vector<TBookTreeNode> nodes;
  // With no bookmark list, the tree holds groups only.
  TreeBuilder(groups_, nullptr).Fill("", nodes);
  return nodes;
}

std::vector<TBookTreeNode> TBookMarkHandler::MenuTree() const {
  std::vector<TBookTreeNode> nodes;
  TreeBuilder(groups_, &bookmarks_).Fill("", nodes);
  // Bookmarks without a group follow the group submenus. A bookmark whose groupId names no
  // reachable group appears nowhere in the menu.
  for (const auto& bookmark : bookmarks_)
    if (bookmark->groupId.empty()) nodes.push_back({nullptr, bookmark, {}});
  return nodes;
}

std::string TBookMarkHandler::NewFileStamp(std::chrono::system_clock::time_point now) const {
  // Moves one second at a time until neither a listed bookmark nor a file on disk uses the stamp
  // with either extension. If only S.rpt exists on disk, S+1s is tried next.
  for (std::time_t seconds = std::chrono::system_clock::to_time_t(now);; ++seconds) {
    const std::string stamp = Stamp(seconds);
    bool taken = false;
    for (const auto& bookmark : bookmarks_)
      taken = taken || bookmark->scriptFile == stamp + ".script" ||
              bookmark->settingsFile == stamp + ".rpt";
    std::error_code ec;
    for (const char* ext : {".script", ".rpt"})
      taken = taken || fs::exists(folders_.ReadPath(InstallPath(stamp + ext)), ec);
    if (!taken) return stamp;
  }
}

// Checks only the groups in memory, not any file.
std::string TBookMarkHandler::NewGroupId(std::chrono::system_clock::time_point now) const {
  for (std::time_t seconds = std::chrono::system_clock::to_time_t(now);; ++seconds) {
    const std::string id = Stamp(seconds);
    if (!FindGroup(id)) return id;
  }
}

void TBookMarkHandler::Fail(const fs::path& file, const std::string& reason) {
  // The reason is added in parentheses only when one was given.
  errors_.push_back("保存文件失败: " + file.string() + (reason.empty() ? "" : " (" + reason + ")"));
}

bool TBookMarkHandler::WriteText(const std::string& fileName, std::string_view utf8) {
  const fs::path target = folders_.WritePath(InstallPath(fileName));
  std::string reason;
  // Text is encoded to GB18030 and written to the write location, which may differ from where it
  // was read.
  if (ReplaceFileContent(target, Utf8ToGb18030Lossless(utf8), &reason)) return true;
  Fail(target, reason);
  return false;
}

bool TBookMarkHandler::SaveSettings(const TBookMark& bookmark) {
  const fs::path target = folders_.WritePath(InstallPath(bookmark.settingsFile));
  std::string error;
  if (bookmark.settings->SaveToFile(target, &error)) return true;
  errors_.push_back(error);
  return false;
}

bool TBookMarkHandler::AddBookmark(TBookMarkPtr bookmark) {
  errors_.clear();
  // The script file is written with the list.
  const bool settingsSaved = SaveSettings(*bookmark);
  bookmarks_.push_back(std::move(bookmark));
  // SaveBookmarks runs first, so the list is saved whatever happened to the settings.
  return SaveBookmarks() && settingsSaved;
}

bool TBookMarkHandler::DeleteBookmark(const TBookMarkPtr& bookmark) {
  // Removes by pointer identity, so other bookmarks with the same name stay. The removed
  // bookmark's own files are left on disk; only the list and the remaining scripts are rewritten.
  std::erase(bookmarks_, bookmark);
  errors_.clear();
  return SaveBookmarks();
}

bool TBookMarkHandler::UpdateScript(const TBookMarkPtr& bookmark, std::string script) {
  // The shared bookmark is changed in place before saving, so memory holds the new script even
  // when the save fails.
  bookmark->script = std::move(script);
  errors_.clear();
  return SaveBookmarks();
}

bool TBookMarkHandler::SaveBookmarks() {
  const fs::path listFile = folders_.WritePath(InstallPath(std::string(kList)));
  IniFile ini(listFile);
  // Only a list file that did not exist yet is switched to CR LF line ends.
  if (!ini.Existed()) ini.SetCrLf(true);
  // The whole section is cleared so keys of removed bookmarks past the new count do not linger;
  // reading would otherwise pick them up again.
  ini.EraseSection(kSection);
  for (size_t n = 0; n < bookmarks_.size(); ++n) {
    const auto& bookmark = *bookmarks_[n];
    ini.WriteString(kSection, Key(n, "name"), bookmark.name);
    ini.WriteString(kSection, Key(n, "file"), bookmark.scriptFile);
    ini.WriteString(kSection, Key(n, "group"), bookmark.groupId);
    ini.WriteString(kSection, Key(n, "rpt"), bookmark.settingsFile);
  }
  bool ok = ini.Save();
  if (!ok) Fail(listFile, {});
  for (const auto& bookmark : bookmarks_)
    if (!bookmark->scriptFile.empty())
      ok = WriteText(bookmark->scriptFile, AsLines(bookmark->script)) && ok;
  return ok;
}

bool TBookMarkHandler::AddGroup(TBookGroup group) {
  groups_.push_back(std::move(group));
  errors_.clear();
  return SaveGroups();
}

bool TBookMarkHandler::SaveGroups() {
  // The whole file is rebuilt from groups_ in memory order, one group per line.
  std::string text = "<groups>\r\n";
  for (const auto& group : groups_)
    text += "<bookgroup id=\"" + group.id + "\" name=\"" + group.name + "\" parent=\"" +
            group.parentId + "\"></bookgroup>\r\n";
  text += "</groups>\r\n";
  return WriteText(std::string(kGroups), text);
}

}  // namespace scr
