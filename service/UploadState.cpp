/*
 * Writes an upload through a raw file descriptor. Begin creates the file, Append and AppendHex
 * grow it, Close releases the descriptor, and Discard also deletes the file. The path outlives
 * Close, so Discard and the destructor can still remove the file afterwards.
 */
#include "service/UploadState.h"
#include "common/Hex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scr {

namespace {

bool SetError(std::string* error, std::string text) {
  // The error text is optional; either way the result is false, so callers can return it directly.
  if (error != nullptr) *error = std::move(text);
  return false;
}

}  // namespace

UploadState::~UploadState() {
  Discard();
}

bool UploadState::Begin(const std::filesystem::path& file, std::string* error) {
  Discard();
  // O_NOFOLLOW: a link planted under the temporary name is refused, not written through.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return SetError(error, "cannot create " + file.string() + ": " + std::strerror(errno));
  struct stat st {};
  // Checks what was actually opened; a file that is not regular is closed, and file_ stays unset,
  // so it is never unlinked.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return SetError(error, "not a plain file: " + file.string());
  }
  fd_ = fd;
  file_ = file;
  return true;
}

bool UploadState::Append(std::string_view bytes, std::string* error) {
  if (fd_ < 0) return SetError(error, "no upload is open");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a partial write loops for the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      return SetError(error, "cannot write " + file_.string() + ": " + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool UploadState::AppendHex(std::string_view hex, size_t& appended, std::string* error) {
  appended = 0;
  // Decodes into the member buffer, which is reused from block to block; appended stays 0 unless
  // the write succeeds.
  const size_t n = DecodeHex(hex, buffer_);
  if (!Append(buffer_, error)) return false;
  appended = n;
  return true;
}

void UploadState::Close() {
  // Resetting fd_ lets Close and Discard run any number of times without closing twice.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void UploadState::Discard() {
  Close();
  // There is nothing to remove before a successful Begin or after an earlier Discard.
  if (file_.empty()) return;
  ::unlink(file_.c_str());
  file_.clear();
}

}  // namespace scr
