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
  return false;
}

}  // namespace

std::optional<std::string> ReadFileContent(const std::filesystem::path& file, std::string* reason) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(reason, errno != 0 ? errno : ENOENT);
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Fail(reason, EIO);
    return std::nullopt;
  }
  return bytes;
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
  if (error == 0 && (::fchmod(fd, finalMode) != 0 || ::fsync(fd) != 0)) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tmp.c_str());
    return Fail(reason, error);
  }
  return true;
}

}  // namespace scr
