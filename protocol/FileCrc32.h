#pragma once
// CRC-32 of a whole file, as the archive and the client prove a transferred file:
// the CRC of zlib (reflected, initial value and final exclusive-or all ones), read
// in blocks so that a large file is never held in memory at once.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace scr {

struct FileCrc {
  uint32_t crc = 0;
  int64_t size = 0;
  bool error = false;  // the file could not be read: crc and size are then 0
};

FileCrc FileCrc32(const std::filesystem::path& file);

// Continues a CRC over more bytes; start with 0.
uint32_t Crc32Update(uint32_t crc, std::string_view bytes);

}  // namespace scr
