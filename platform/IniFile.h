#pragma once
// INI file access. Sections and keys compare without regard to ASCII letter case;
// comments, the order of sections and keys and every entry the program does not
// touch are kept when the file is saved. Names and values are UTF-8 here and
// GB18030 in the file (a file that starts with a UTF-8 byte-order mark is read
// and written as UTF-8 instead). The file is decoded before it is parsed, so
// any character of the code page may stand in a section name, key or value,
// and a name or value read and written again gives the same bytes; sections are
// kept one blank line apart. A line that holds a NUL byte ends what is read: it
// and all after it are written back as they were.
//
// Writes change the data in memory; Save puts it into the file. One object is
// used from one thread at a time.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class IniFile {
 public:
  // Reads the file when it exists; a missing file reads as empty.
  explicit IniFile(std::filesystem::path path);
  ~IniFile();
  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Reads the file again, dropping unsaved changes. False when it exists but
  // cannot be read (the data is then empty); a missing file gives true.
  bool Reload();
  // True when the last read found the file.
  bool Existed() const { return existed_; }
  // Lines end with CR LF when the file read had them or when asked for here
  // (files the workbench shares with its Windows-era peers); LF otherwise.
  void SetCrLf(bool crlf) { crlf_ = crlf; }
  bool CrLf() const { return crlf_; }

  // Writes the whole file (through a temporary file and a rename, so a reader
  // never sees half a file). `mode` sets the file's permissions, for example
  // 0600 for a file that holds secrets; without it an existing file keeps its
  // mode and a new one gets 0644. False when it could not be written.
  bool Save(std::optional<mode_t> mode = std::nullopt) const { return SaveAs(path_, mode); }
  // The same into another file (a per-user copy of an installed file): comments
  // and other programs' entries go with it.
  bool SaveAs(const std::filesystem::path& file, std::optional<mode_t> mode = std::nullopt) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const;
  // Decimal, with an optional sign, or hexadecimal after "$" or "0x"; blanks
  // around the number are ignored. Anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // A number: non-zero is true; also "true"/"false", "yes"/"no" in any case.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Names in the order of the file (new ones after).
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  struct Data;

  // The name the data holds a section under (see NameEmptyHeaders).
  std::string_view SectionName(std::string_view section) const;

  std::filesystem::path path_;
  std::unique_ptr<Data> data_;
  bool existed_ = false;
  bool utf8File_ = false;
  bool crlf_ = false;
  bool headCommentJoined_ = false;
  bool emptyHeader_ = false;  // the file has a header "[]"
  std::string tailComment_;
  std::string unreadTail_;  // from the line with the first NUL byte on, as in the file
};

}  // namespace scr
