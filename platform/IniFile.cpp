#include "platform/IniFile.h"

// Header-only use: the templates are instantiated here for our own name order.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/FileContent.h"

namespace scr {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Case-blind order for names held as GB18030 (or UTF-8) bytes. Only ASCII
// letters fold; a byte that follows a GB18030 lead byte is compared as it is,
// because trail bytes 0x41-0x5A and 0x61-0x7A are parts of other characters.
struct NameLess {
  bool operator()(const char* left, const char* right) const {
    bool trail = false;
    for (; *left && *right; ++left, ++right) {
      unsigned char a = static_cast<unsigned char>(*left);
      unsigned char b = static_cast<unsigned char>(*right);
      if (!trail) {
        a = static_cast<unsigned char>(LowerAscii(static_cast<char>(a)));
        b = static_cast<unsigned char>(LowerAscii(static_cast<char>(b)));
      }
      if (a != b) return a < b;
      trail = !trail && a >= 0x81;
    }
    return *right != 0;
  }
};

using Ini = CSimpleIniTempl<char, NameLess, SI_ConvertA<char>>;

template <typename Names>
std::vector<const char*> InLoadOrder(Names names) {
  names.sort(typename Ini::Entry::LoadOrder());
  std::vector<const char*> out;
  for (const auto& e : names) out.push_back(e.pItem);
  return out;
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  text = TrimView(text);
  std::string_view hex;
  if (!text.empty() && text.front() == '$')
    hex = text.substr(1);
  else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    hex = text.substr(2);
  else
    return ParseInt32(text);
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Values hold no line breaks (multi-line values are off), so every LF ends a line.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

struct IniFile::Data {
  Ini ini{false, false, false};  // not UTF-8, no repeated keys, no multi-line values
  Data() { ini.SetSpaces(false); }
};

IniFile::IniFile(std::filesystem::path path)
    : path_(std::move(path)), data_(std::make_unique<Data>()) {
  Reload();
}

IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

bool IniFile::Reload() {
  data_ = std::make_unique<Data>();
  existed_ = false;
  utf8File_ = false;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return true;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = std::move(buffer).str();
  if (in.bad()) return false;
  existed_ = true;
  if (std::string_view(text).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    utf8File_ = true;
    text.erase(0, kUtf8Bom.size());
  }
  if (text.find("\r\n") != std::string::npos) crlf_ = true;
  return data_->ini.LoadData(text) >= 0;
}

bool IniFile::Save(std::optional<mode_t> mode) const {
  std::string text;
  if (utf8File_) text.assign(kUtf8Bom);
  if (data_->ini.Save(text) < 0) return false;
  if (crlf_) text = WithCrLf(text);

  return ReplaceFileContent(path_, text, nullptr, mode);
}

std::string IniFile::ToFile(std::string_view utf8) const {
  return utf8File_ ? std::string(utf8) : Utf8ToGb18030(utf8);
}

std::string IniFile::FromFile(const char* text) const {
  return utf8File_ ? std::string(text) : Gb18030ToUtf8(text);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  const char* value = data_->ini.GetValue(ToFile(section).c_str(), ToFile(key).c_str(), nullptr);
  return value ? FromFile(value) : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const char* value = data_->ini.GetValue(ToFile(section).c_str(), ToFile(key).c_str(), nullptr);
  if (!value) return defaultValue;
  return ParseIniInteger(value).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  const char* value = data_->ini.GetValue(ToFile(section).c_str(), ToFile(key).c_str(), nullptr);
  if (!value) return defaultValue;
  const std::string_view text = TrimView(value);
  if (auto number = ParseIniInteger(text)) return *number != 0;
  if (IEquals(text, "true") || IEquals(text, "yes")) return true;
  if (IEquals(text, "false") || IEquals(text, "no")) return false;
  return defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  data_->ini.SetValue(ToFile(section).c_str(), ToFile(key).c_str(), ToFile(value).c_str());
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const {
  return data_->ini.GetSection(ToFile(section).c_str()) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return data_->ini.KeyExists(ToFile(section).c_str(), ToFile(key).c_str());
}

std::vector<std::string> IniFile::Sections() const {
  Ini::TNamesDepend names;
  data_->ini.GetAllSections(names);
  std::vector<std::string> out;
  for (const char* name : InLoadOrder(names)) out.push_back(FromFile(name));
  return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  Ini::TNamesDepend names;
  data_->ini.GetAllKeys(ToFile(section).c_str(), names);
  std::vector<std::string> out;
  for (const char* name : InLoadOrder(names)) out.push_back(FromFile(name));
  return out;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  data_->ini.Delete(ToFile(section).c_str(), ToFile(key).c_str());
}

void IniFile::EraseSection(std::string_view section) {
  data_->ini.Delete(ToFile(section).c_str(), nullptr);
}

}  // namespace scr
