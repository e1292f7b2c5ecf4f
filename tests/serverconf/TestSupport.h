#pragma once
// Shared helpers of the server configuration tests: a private temporary folder, the
// fixtures copied into it, and file bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/TextCodec.h"

namespace scr::test {

inline std::filesystem::path FixtureDir() {
  return std::filesystem::path(SCR_SOURCE_DIR) / "tests/serverconf/fixtures";
}

// A fresh folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "scr-conf-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Copies fixtures/<sub> to <temp>/<sub> and returns it.
  std::filesystem::path CopyFixture(const std::string& sub) const {
    const auto target = path_ / sub;
    std::filesystem::copy(FixtureDir() / sub, target, std::filesystem::copy_options::recursive);
    return target;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The file's text converted from GB18030.
inline std::string ReadGbText(const std::filesystem::path& file) {
  return Gb18030ToUtf8(ReadBytes(file));
}

inline unsigned FileMode(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

}  // namespace scr::test
