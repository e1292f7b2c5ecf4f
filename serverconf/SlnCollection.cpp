/*
 * Keeps an instance's query schemes in memory and converts them to and from the scheme file.
 * LoadFromFile turns the GB18030 bytes into UTF-8 for FromText, which builds schemes and tables
 * from start tags. SaveToFile writes ToText back as GB18030 to the path both file methods share.
 * Only a table's command goes through EscapeCommand and UnescapeCommand.
 */
#include "serverconf/SlnCollection.h"

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "protocol/XmlScanner.h"
#include "serverconf/ConfFile.h"

namespace scr {

namespace {

// Writes name="value" with no space around it; the callers add the separators, which gives the
// file its exact spacing.
void AppendAttr(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

}  // namespace

// Walks the command once and replaces each special character, so a'b<c becomes a''b&lt;c; the
// reserve adds an eighth for the growth that escapes cause.
std::string TSlnCollection::EscapeCommand(std::string_view command) {
  std::string out;
  out.reserve(command.size() + command.size() / 8);
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quote;";
        break;
      case '\'':
        out += "''";
        break;
      case '\r':
        // CR LF, a lone CR and a lone LF all become one stored line break, so the
        // table stays on one line of the file.
        if (i + 1 < command.size() && command[i + 1] == '\n') ++i;
        out += "&nsp;&nsp;";
        break;
      case '\n':
        out += "&nsp;&nsp;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Undoes EscapeCommand by replacing across the whole text. Every stored break comes back as CR LF,
// so "x\ny" is stored as "x&nsp;&nsp;y" and loads as "x\r\ny".
std::string TSlnCollection::UnescapeCommand(std::string_view stored) {
  std::string s = ReplaceAll(stored, "&lt;", "<");
  s = ReplaceAll(s, "&gt;", ">");
  s = ReplaceAll(s, "&quote;", "\"");
  s = ReplaceAll(s, "''", "'");
  return ReplaceAll(s, "&nsp;&nsp;", "\r\n");
}

// Schemes and their tables are written in list order, and each scheme ends with an empty line.
std::string TSlnCollection::ToText() const {
  std::string out = "<slncollection>\r\n";
  for (const auto& sln : slns_) {
    out += "<sln ";
    AppendAttr(out, "slnid", sln->slnId);
    out += ' ';
    AppendAttr(out, "caption", sln->caption);
    out += ' ';
    AppendAttr(out, "maintabid", sln->mainTabId);
    out += " >\r\n";
    for (int i = 0; i < sln->TabCount(); ++i) {
      const TTab& tab = *sln->Tab(i);
      out += "<tab  ";
      AppendAttr(out, "caption", tab.caption);
      out += ' ';
      AppendAttr(out, "parenttabid", tab.parentTabId);
      out += ' ';
      AppendAttr(out, "TabId", tab.tabId);
      out += ' ';
      AppendAttr(out, "TableName", tab.tableName);
      out += ' ';
      AppendAttr(out, "linkfields", tab.linkFields);
      out += ' ';
      AppendAttr(out, "commandtext", EscapeCommand(tab.commandText));
      out += ' ';
      AppendAttr(out, "sftabid", tab.sfTabId);
      out += " ></tab>\r\n";
    }
    out += "</sln>\r\n\r\n";
  }
  out += "</slncollection>\r\n";
  return out;
}

// Clears first, so a text with no sln element leaves the collection empty; each tab start tag
// joins the most recent sln.
void TSlnCollection::FromText(std::string_view text) {
  slns_.clear();
  TSln* current = nullptr;
  // Stored files are not escaped as XML: references are left as written.
  XmlScanner scanner(text, /*decodeEntities=*/false);
  for (auto ev = scanner.Next(); ev != XmlScanner::Event::End; ev = scanner.Next()) {
    if (ev != XmlScanner::Event::StartTag) continue;  // the reader sees start tags only
    // Element names are compared in lower case, so <SLN> and <Tab> are read too.
    const std::string element = LowerAscii(scanner.Name());
    if (element == "sln") {
      auto sln = std::make_unique<TSln>();
      for (const auto& a : scanner.Attributes()) {
        // Scheme attributes must match exactly in lower case; unknown ones are ignored and missing
        // ones stay empty.
        if (a.name == "slnid") {
          sln->slnId = a.value;
        } else if (a.name == "caption") {
          sln->caption = a.value;
        } else if (a.name == "maintabid") {
          sln->mainTabId = a.value;
        }
      }
      current = &Add(std::move(sln));
    } else if (element == "tab") {
      if (current == nullptr) continue;  // a table before every scheme is dropped
      auto tab = std::make_unique<TTab>();
      for (const auto& a : scanner.Attributes()) {
        // Table attribute names are lowered because the writer spells TabId and TableName with
        // capitals.
        const std::string name = LowerAscii(a.name);
        if (name == "tabid") {
          tab->tabId = a.value;
        } else if (name == "parenttabid") {
          tab->parentTabId = a.value;
        } else if (name == "caption") {
          tab->caption = a.value;
        } else if (name == "tablename") {
          tab->tableName = a.value;
        } else if (name == "linkfields") {
          tab->linkFields = a.value;
        } else if (name == "commandtext") {
          tab->commandText = UnescapeCommand(a.value);
        } else if (name == "sftabid") {
          tab->sfTabId = UnescapeCommand(a.value);
        }
      }
      current->AddTab(std::move(tab));
    }
  }
}

bool TSlnCollection::LoadFromFile(const std::filesystem::path& file) {
  file_ = file;
  slns_.clear();
  std::error_code ec;
  // The path is kept before this check, so a later SaveToFile creates the missing file.
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const auto bytes = conffile::ReadAll(file);
  if (!bytes) return false;
  FromText(Gb18030ToUtf8Lossless(*bytes));
  return true;
}

bool TSlnCollection::SaveToFile() const {
  if (file_.empty()) return false;
  // The commands name the instance's tables and columns: owner only, as the
  // instance file beside it.
  return conffile::WriteFile(file_, Utf8ToGb18030Lossless(ToText()), /*secret=*/true);
}

bool TSlnCollection::SaveToFile(const std::filesystem::path& file) {
  file_ = file;
  // Forwards to the const overload, which writes to the path just kept.
  return static_cast<const TSlnCollection&>(*this).SaveToFile();
}

// The list takes ownership. The returned reference stays valid while the scheme is listed, because
// the vector holds pointers and not the schemes themselves.
TSln& TSlnCollection::Add(std::unique_ptr<TSln> sln) {
  slns_.push_back(std::move(sln));
  return *slns_.back();
}

bool TSlnCollection::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  slns_.erase(slns_.begin() + index);
  return true;
}

TSln* TSlnCollection::Sln(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return slns_[static_cast<size_t>(index)].get();
}

// Linear search; when codes repeat, the earlier scheme wins.
TSln* TSlnCollection::Find(std::string_view slnId) const {
  for (const auto& sln : slns_) {
    if (IEquals(sln->slnId, slnId)) return sln.get();
  }
  return nullptr;
}

}  // namespace scr
