/*
 * Converts a TInstance to and from its six-line XML text and saves it. ToText builds three start
 * tags with StartTag and adds the end tags. FromText walks the start tags with XmlScanner and
 * copies each known attribute into its field, so an attribute missing from the text leaves that
 * field's earlier value. LoadFromFile decodes GB18030 before calling FromText. Save encodes ToText
 * back to GB18030 and writes it before the scheme file.
 */
#include "serverconf/Instance.h"

#include <utility>
#include <vector>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "protocol/XmlScanner.h"
#include "serverconf/ConfFile.h"

namespace scr {

namespace {

using Attrs = std::vector<std::pair<std::string_view, std::string>>;

// "<name a="v"  b="v" c="v">": one extra blank after the first attribute.
std::string StartTag(std::string_view element, const Attrs& attrs) {
  std::string out = "<";
  out += element;
  for (size_t i = 0; i < attrs.size(); ++i) {
    out += ' ';
    out += attrs[i].first;
    out += "=\"";
    out += attrs[i].second;
    out += '"';
    if (i == 0) out += ' ';
  }
  out += '>';
  return out;
}

const char* BoolText(bool value) {
  return value ? "true" : "false";
}

// When ParseInt32 rejects a value, the field is left unchanged. A rejected value v of dbtype gives
// the error "'v' is not a valid integer value (dbtype)".
bool ReadInt(std::string_view name, std::string_view value, int& field, std::string* error) {
  const auto parsed = ParseInt32(value);
  if (!parsed) {
    if (error)
      *error =
          "'" + std::string(value) + "' is not a valid integer value (" + std::string(name) + ")";
    return false;
  }
  field = *parsed;
  return true;
}

}  // namespace

// datasetfile comes from the scheme collection's path when one is set, and otherwise from the
// name, so "sales" gives "sales_sln.xml". The datasetFile_ value read by FromText is not used
// here.
std::string TInstance::SchemeFileName() const {
  if (!schemes.FilePath().empty()) return schemes.FilePath().filename().string();
  return name + "_sln.xml";
}

std::string TInstance::ToText() const {
  std::string out;
  out += StartTag("instance", {{"instancename", name},
                               {"note", note},
                               {"securitylevel", std::to_string(securityLevel)},
                               {"wantverify", BoolText(wantVerify)},
                               {"realsync", BoolText(realSync)},
                               {"datasetfile", SchemeFileName()}});
  // Each later tag starts a new line indented by two spaces, and the database and filestore
  // elements are closed on lines of their own.
  out += "\r\n  ";
  out += StartTag("database", {{"dbtype", std::to_string(kind)},
                               {"dbserver", server},
                               {"dbname", database},
                               {"dbuser", user},
                               {"dbpassword", password},
                               {"trantimeout", std::to_string(tranTimeout)}});
  out += "\r\n  </database>\r\n  ";
  out += StartTag("filestore", {{"storepath", storePath},
                                {"autcreatefolder", BoolText(autoCreateFolder)},
                                {"createfoldbyuser", BoolText(folderPerUser)},
                                {"defaultpath", defaultPath},
                                {"storemode", std::to_string(storeMode)}});
  out += "\r\n  </filestore>\r\n</instance>\r\n";
  return out;
}

bool TInstance::FromText(std::string_view text, std::string* error) {
  // Entities are left as written, which matches ToText writing values without escaping.
  XmlScanner scanner(text, /*decodeEntities=*/false);
  for (auto ev = scanner.Next(); ev != XmlScanner::Event::End; ev = scanner.Next()) {
    // Start tags only: an element written as an empty-element tag is not read.
    if (ev != XmlScanner::Event::StartTag) continue;
    const auto element = scanner.Name();
    for (const auto& a : scanner.Attributes()) {
      const auto& n = a.name;
      const auto& v = a.value;
      // Element names are matched without regard to letter case, but attribute names exactly;
      // unknown elements and attributes are ignored.
      if (IEquals(element, "instance")) {
        if (n == "instancename") {
          name = v;
        } else if (n == "note") {
          note = v;
        } else if (n == "securitylevel") {
          if (!ReadInt(n, v, securityLevel, error)) return false;
        } else if (n == "wantverify") {
          // Only the exact text "true" sets a flag; "True" or "1" read as false.
          wantVerify = v == "true";
        } else if (n == "realsync") {
          realSync = v == "true";
        } else if (n == "datasetfile") {
          datasetFile_ = v;
        }
      } else if (IEquals(element, "database")) {
        if (n == "dbtype") {
          if (!ReadInt(n, v, kind, error)) return false;
        } else if (n == "dbserver") {
          server = v;
        } else if (n == "dbname") {
          database = v;
        } else if (n == "dbuser") {
          user = v;
        } else if (n == "dbpassword") {
          password = v;
        } else if (n == "trantimeout") {
          if (!ReadInt(n, v, tranTimeout, error)) return false;
        }
      } else if (IEquals(element, "filestore")) {
        if (n == "storepath") {
          storePath = v;
        } else if (n == "autcreatefolder") {
          autoCreateFolder = v == "true";
        } else if (n == "createfoldbyuser") {
          folderPerUser = v == "true";
        } else if (n == "defaultpath") {
          defaultPath = v;
        } else if (n == "storemode") {
          if (const auto mode = ParseInt32(v)) storeMode = *mode;  // malformed: ignored
        }
      }
    }
  }
  return true;
}

bool TInstance::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  const auto bytes = conffile::ReadAll(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path.string();
    return false;
  }
  // file is set before parsing, so it holds the path even when FromText then fails.
  file = path;
  return FromText(Gb18030ToUtf8Lossless(*bytes), error);
}

bool TInstance::Save() {
  if (file.empty()) {
    // A new instance takes both paths from name, and the scheme path is replaced here even if it
    // was already set.
    if (!conffile::IsFileStem(name)) return false;  // the file must stay in its folder
    file = folder / (name + ".xml");
    schemes.SetFilePath(folder / (name + "_sln.xml"));
  } else if (schemes.FilePath().empty()) {
    if (!conffile::IsFileStem(name)) return false;
    schemes.SetFilePath(folder / (name + "_sln.xml"));
  }
  if (!conffile::WriteFile(file, Utf8ToGb18030Lossless(ToText()), /*secret=*/true)) return false;
  schemes.SaveToFile();  // a failure here is ignored
  return true;
}

}  // namespace scr
