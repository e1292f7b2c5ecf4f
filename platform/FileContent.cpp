#include "platform/FileContent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace scr {
namespace {

bool Fail(std::string* reason, int error) {
  if (reason) *reason = std::strerror(error);
  errno = error;
  return false;
}

// A program run by root (the manager, an install step) must not take the files of
// the service's user away from it. The owner a file written now should have: that
// of the file it replaces, else that of its folder; nothing when root needs no
// change or is not the writer.
std::optional<struct stat> OwnerToKeep(const std::filesystem::path& existing,
                                       const std::filesystem::path& folder) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat st {};
  if (::stat(existing.c_str(), &st) != 0 && ::stat(folder.c_str(), &st) != 0) return std::nullopt;
  if (st.st_uid == 0 && st.st_gid == 0) return std::nullopt;
  return st;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

std::optional<std::string> ReadFileContent(const std::filesystem::path& file, std::string* reason) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    Fail(reason, EISDIR);
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(reason, errno != 0 ? errno : ENOENT);
    return std::nullopt;
  }
  try {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad()) return bytes;
  } catch (const std::ios_base::failure&) {
    // The stream buffer reports a failed read by throwing.
  }
  Fail(reason, errno != 0 ? errno : EIO);
  return std::nullopt;
}

bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes,
                        std::string* reason, std::optional<mode_t> mode) {
  std::error_code ec;
  std::filesystem::path target = file;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
    target = std::filesystem::weakly_canonical(file, ec);
    if (ec) return Fail(reason, ec.value());
  }
  mode_t finalMode = 0644;
  struct stat st {};
  if (mode)
    finalMode = *mode;
  else if (::stat(target.c_str(), &st) == 0)
    finalMode = st.st_mode & 07777;

  std::string tmp = target.string() + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // created 0600: no window with wider rights
  if (fd < 0) return Fail(reason, errno);
  int error = 0;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      done += static_cast<size_t>(n);
  }
  if (const auto owner = OwnerToKeep(target, FolderOf(target));
      error == 0 && owner && ::fchown(fd, owner->st_uid, owner->st_gid) != 0)
    error = errno;
  if (error == 0 && (::fchmod(fd, finalMode) != 0 || ::fsync(fd) != 0)) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tmp.c_str());
    return Fail(reason, error);
  }
  return true;
}

bool GiveToFolderOwner(const std::filesystem::path& file, std::string* reason) {
  const auto owner = OwnerToKeep(FolderOf(file), FolderOf(file));
  if (owner && ::chown(file.c_str(), owner->st_uid, owner->st_gid) != 0) return Fail(reason, errno);
  return true;
}

}  // namespace scr
