/*
 * Reads a file on a raw descriptor in chunks of kChunkSize bytes into one reused buffer and
 * appends each as hexadecimal text. Open records the size and splits it into whole chunks and a
 * remainder. ReadNextHex and SkipChunk step through the whole chunks, then ReadNextHex sends the
 * remainder once. Close ends the series and deletes the file when that was asked for. A failed
 * read or seek closes the series at once.
 */
#include "service/ChunkedFile.h"
#include "common/Hex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace scr {

namespace {

void SetError(std::string* error, std::string text) {
  // A null pointer means the caller does not want the message.
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

// Not filled first: pages of the buffer cost memory only once a chunk was read.
ChunkedFile::ChunkedFile() : buffer_(std::make_unique_for_overwrite<char[]>(kChunkSize)) {}

ChunkedFile::~ChunkedFile() {
  Close();
}

bool ChunkedFile::Open(const std::filesystem::path& file, bool removeWhenDone, std::string* error) {
  // Closes any earlier series first, so its file is closed and, when marked, removed before the
  // new one opens.
  Close();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  // Only regular files are accepted, since the chunk counts come from st_size.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, "not a readable file: " + file.string());
    ::close(fd);
    return false;
  }
  fd_ = fd;
  file_ = file;
  removeWhenDone_ = removeWhenDone;
  size_ = static_cast<uint64_t>(st.st_size);
  // Example: 1,200,000 bytes give 2 whole chunks of 524288 and a remainder of 151424.
  fullChunks_ = size_ / kChunkSize;
  remainder_ = size_ % kChunkSize;
  chunksSent_ = 0;
  return true;
}

void ChunkedFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    // Removal happens only while a descriptor is open, so a second Close removes nothing; errors
    // are ignored.
    if (removeWhenDone_) {
      std::error_code ec;
      std::filesystem::remove(file_, ec);
    }
  }
  removeWhenDone_ = false;
  // size_ and file_ keep their values after Close.
  fullChunks_ = chunksSent_ = remainder_ = 0;
}

bool ChunkedFile::ReadExactly(uint64_t size, std::string& why) {
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, buffer_.get() + done, size - done);
    // An interrupted read is retried without losing what was already read.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    // End of file before size bytes means the file was cut short after Open.
    if (n == 0) {
      why = "the file is shorter than when it was opened";
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool ChunkedFile::ReadNextHex(std::string& hex, std::string* error) {
  if (!HasMore()) {
    SetError(error, "no chunk left");
    return false;
  }
  const bool whole = chunksSent_ < fullChunks_;
  // In the 1,200,000-byte example, the third call reads the 151424-byte remainder.
  const uint64_t size = whole ? kChunkSize : remainder_;
  std::string why;
  if (!ReadExactly(size, why)) {
    SetError(error, "cannot read " + file_.string() + ": " + why);
    Close();
    return false;
  }
  // Two hex characters per byte.
  hex.reserve(hex.size() + 2 * size);
  AppendHex(hex, std::string_view(buffer_.get(), size));
  if (whole) {
    ++chunksSent_;
  } else {
    // Zeroing the remainder makes HasMore false, so it is sent once; a size that is a whole number
    // of chunks has no remainder call at all.
    remainder_ = 0;
  }
  return true;
}

bool ChunkedFile::SkipChunk(std::string* error) {
  // Only whole chunks can be skipped; the remainder must be read.
  if (!IsOpen() || chunksSent_ >= fullChunks_) {
    SetError(error, "no whole chunk left");
    return false;
  }
  if (::lseek(fd_, static_cast<off_t>(kChunkSize), SEEK_CUR) < 0) {
    SetError(error, "cannot position " + file_.string() + ": " + std::strerror(errno));
    Close();
    return false;
  }
  ++chunksSent_;
  return true;
}

}  // namespace scr
