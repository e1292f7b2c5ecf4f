#pragma once
// The temporary file of an upload in progress: created at FILE_SEND_BEGIN, grown by
// every FILE_SEND_DATA block, closed at FILE_SEND_FINISH and removed once FINISH has
// filed it or failed, when a write fails, when the next BEGIN starts another upload
// and when the client goes. The file is opened without following links and is
// readable by the service only.
#include <filesystem>
#include <string>
#include <string_view>

namespace scr {

class UploadState {
 public:
  UploadState() = default;
  ~UploadState();
  UploadState(const UploadState&) = delete;
  UploadState& operator=(const UploadState&) = delete;

  // Discards an earlier upload, then creates file (replacing an existing one) and
  // keeps it open. False with error set when it cannot be created.
  bool Begin(const std::filesystem::path& file, std::string* error = nullptr);
  // Appends bytes to the open file. False when no file is open or the write fails.
  bool Append(std::string_view bytes, std::string* error = nullptr);
  // Appends the bytes of hexadecimal text (two digits per byte, up to the first
  // character that is no hexadecimal digit); appended counts them.
  bool AppendHex(std::string_view hex, size_t& appended, std::string* error = nullptr);
  void Close();
  // Closes and removes the file of the upload (also after Close).
  void Discard();

  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return file_; }

 private:
  int fd_ = -1;
  std::filesystem::path file_;
  std::string buffer_;  // decoded bytes of the last block
};

}  // namespace scr
