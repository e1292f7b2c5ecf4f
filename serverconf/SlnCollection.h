#pragma once
// The query schemes of one instance and their file (normally <instance>_sln.xml in
// the instances folder): GB18030 text, CR LF line ends, no declaration.
//
//   <slncollection>
//   <sln slnid="..." caption="..." maintabid="..." >
//   <tab  caption="..." parenttabid="..." TabId="..." TableName="..." linkfields="..."
//   commandtext="..." sftabid="..." ></tab>
//   </sln>
//   (one empty line after every scheme)
//   </slncollection>
//
// Only the command is escaped: "<" "&lt;", ">" "&gt;", '"' "&quote;", a line break
// "&nsp;&nsp;", and a single quote is doubled because the reader turns every pair
// of single quotes into one.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serverconf/Sln.h"

namespace scr {

class TSlnCollection {
 public:
  // Clears the collection and reads the file; false (and no schemes) when the file
  // does not exist. The path is kept for SaveToFile either way.
  bool LoadFromFile(const std::filesystem::path& file);
  // Writes every scheme to the kept path. False on failure.
  bool SaveToFile() const;
  bool SaveToFile(const std::filesystem::path& file);

  const std::filesystem::path& FilePath() const { return file_; }
  void SetFilePath(const std::filesystem::path& file) { file_ = file; }

  TSln& Add(std::unique_ptr<TSln> sln);
  TSln& Add() { return Add(std::make_unique<TSln>()); }
  // Removes and frees the scheme at index; false when out of range.
  bool Remove(int index);
  void Clear() { slns_.clear(); }
  int Count() const { return static_cast<int>(slns_.size()); }
  // Null when out of range.
  TSln* Sln(int index) const;
  // First scheme whose code matches without regard to letter case; null when none.
  TSln* Find(std::string_view slnId) const;

  // The file's text (UTF-8, before conversion to GB18030).
  std::string ToText() const;
  // Replaces the schemes by those of text (UTF-8).
  void FromText(std::string_view text);

  static std::string EscapeCommand(std::string_view command);
  static std::string UnescapeCommand(std::string_view stored);

 private:
  std::filesystem::path file_;
  std::vector<std::unique_ptr<TSln>> slns_;
};

}  // namespace scr
