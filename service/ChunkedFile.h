#pragma once
// A file sent to the client as a series of follow-up packages: whole chunks of
// 524288 bytes first, then the remainder, each as upper-case hexadecimal text.
// Packaged answers (SELECT_PACKAGE, SELECT_PRD) hand over their package file,
// which goes when the series ends; downloads hand over the archived document,
// which stays.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace scr {

class ChunkedFile {
 public:
  static constexpr uint64_t kChunkSize = 0x80000;

  ChunkedFile();
  ~ChunkedFile();
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;

  // Ends any previous series and opens file for reading. removeWhenDone: the file
  // is deleted when the series ends (Close). False with error set when the file
  // cannot be opened (nothing is then pending).
  bool Open(const std::filesystem::path& file, bool removeWhenDone, std::string* error = nullptr);
  // Ends the series: closes the stream and, for a package file, deletes it.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  // Chunks or a remainder are still to be sent.
  bool HasMore() const { return IsOpen() && (chunksSent_ < fullChunks_ || remainder_ != 0); }
  // Appends the next chunk (or the remainder) as hexadecimal text to hex. A failed
  // read appends nothing and ends the series, so that a broken file cannot keep
  // the worker sending.
  bool ReadNextHex(std::string& hex, std::string* error = nullptr);
  // Passes over the next whole chunk, whose package was built from the bytes as
  // they were written; false (the series ends) when there is none or the file
  // cannot be positioned.
  bool SkipChunk(std::string* error = nullptr);

  uint64_t Size() const { return size_; }
  uint64_t FullChunks() const { return fullChunks_; }
  uint64_t ChunksSent() const { return chunksSent_; }
  uint64_t Remainder() const { return remainder_; }
  const std::filesystem::path& Path() const { return file_; }

 private:
  bool ReadExactly(uint64_t size, std::string& why);

  int fd_ = -1;
  std::filesystem::path file_;
  bool removeWhenDone_ = false;
  uint64_t size_ = 0;
  uint64_t fullChunks_ = 0;
  uint64_t chunksSent_ = 0;
  uint64_t remainder_ = 0;
  std::unique_ptr<char[]> buffer_;  // one chunk
};

}  // namespace scr
