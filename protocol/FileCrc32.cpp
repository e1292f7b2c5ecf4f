#include "protocol/FileCrc32.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace scr {

// libdeflate's CRC-32 (the same as zlib's: reflected, all ones in and out) runs
// on the carry-less multiply instructions, several times faster than zlib's.
uint32_t Crc32Update(uint32_t crc, std::string_view bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

FileCrc FileCrc32(const std::filesystem::path& file) {
  FileCrc result;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = true;
    return result;
  }
  std::vector<char> block(1 << 20);
  uint32_t crc = 0;
  int64_t size = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      result.error = true;
      return result;
    }
    if (n == 0) break;
    crc = Crc32Update(crc, std::string_view(block.data(), static_cast<size_t>(n)));
    size += n;
  }
  ::close(fd);
  result.crc = crc;
  result.size = size;
  return result;
}

}  // namespace scr
