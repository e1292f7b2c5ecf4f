/*
 * Creates an empty temporary file beside the target at construction; the caller writes to
 * TempPath, and Commit then renames it over the target.
 */
#include "workbench/reports/PendingFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scr {

TPendingFile::TPendingFile(std::filesystem::path target) : target_(std::move(target)) {
  const std::filesystem::path folder =
      target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  // A hidden name such as .out.csv.XXXXXX in the same folder keeps the rename on one file system.
  std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  ::close(fd);
  temp_ = pattern;
}

TPendingFile::~TPendingFile() {
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
}

bool TPendingFile::Commit() {
  if (temp_.empty()) return false;
  // mkstemp creates the file readable by its owner only, so the mode is widened before the rename.
  if (::chmod(temp_.c_str(), 0644) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace scr
