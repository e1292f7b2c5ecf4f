/*
 * Reads, writes and checks one user account. LoadFromFile converts the GB18030 file for FromText,
 * and Save hashes a plain password before ToText is written owner-only. CheckPassword and MayOpen
 * answer at logon and on opening an instance.
 */
#include "serverconf/UserInfo.h"

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "protocol/XmlScanner.h"
#include "serverconf/ConfFile.h"
#include "serverconf/PasswordHash.h"

namespace scr {

namespace {

void AppendAttr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

}  // namespace

// For example "a;;b;" gives {"a","","b"}: the trailing empty piece is dropped and the inner one is
// kept.
std::vector<std::string> TUserInfo::SplitInstances(std::string_view text) {
  if (text.empty()) return {};
  std::vector<std::string> pieces = Split(text, ";");
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// Fields are not cleared first, so an attribute the text lacks keeps the record's value, and a
// later user element overrides an earlier one.
void TUserInfo::FromText(std::string_view text) {
  XmlScanner scanner(text, /*decodeEntities=*/false);
  for (auto ev = scanner.Next(); ev != XmlScanner::Event::End; ev = scanner.Next()) {
    if (ev != XmlScanner::Event::StartTag || !IEquals(scanner.Name(), "user")) continue;
    for (const auto& a : scanner.Attributes()) {
      if (a.name == "username") {
        userName = a.value;
      } else if (a.name == "password") {
        password = a.value;
      } else if (a.name == "description") {
        description = a.value;
      } else if (a.name == "instances") {
        instances = SplitInstances(a.value);
      }
    }
  }
}

bool TUserInfo::LoadFromFile(const std::filesystem::path& path) {
  const auto bytes = conffile::ReadAll(path);
  if (!bytes) return false;
  // file is set only after a successful read.
  file = path;
  FromText(Gb18030ToUtf8Lossless(*bytes));
  return true;
}

std::string TUserInfo::ToText() const {
  std::string out = "<user";
  AppendAttr(out, "username", userName);
  AppendAttr(out, "password", password);
  AppendAttr(out, "description", description);
  // An empty list is written as instances="", which SplitInstances reads back as an empty list.
  AppendAttr(out, "instances", Join(instances, ";"));
  out += " >\r\n</user>\r\n";
  return out;
}

bool TUserInfo::Save(const std::filesystem::path& usersFolder) {
  // The name check covers new accounts only; a loaded account keeps the path it came from.
  if (file.empty() && !conffile::IsFileStem(userName)) return false;  // stays in its folder
  if (!IsPasswordHash(password)) {
    std::string hash = HashPassword(password);
    if (hash.empty()) return false;
    // The record keeps the hash even if the write below fails.
    password = std::move(hash);
  }
  if (file.empty()) file = usersFolder / (userName + ".xml");
  return conffile::WriteFile(file, Utf8ToGb18030Lossless(ToText()), /*secret=*/true);
}

bool TUserInfo::CheckPassword(std::string_view given) const {
  return VerifyPassword(password, given);
}

bool TUserInfo::MayOpen(std::string_view instance) const {
  for (const auto& name : instances) {
    if (IEquals(name, instance)) return true;
  }
  return false;
}

}  // namespace scr
