#pragma once
// A file written under a temporary name in its target's folder and renamed over
// the target only when complete, so a failed or cancelled export leaves nothing
// partial behind: the temporary file is removed unless Commit succeeded.
#include <filesystem>
#include <string>

namespace scr {

class TPendingFile {
 public:
  explicit TPendingFile(std::filesystem::path target);
  ~TPendingFile();
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // False when the temporary file could not be created; Error() says why.
  bool Ready() const { return !temp_.empty(); }
  const std::filesystem::path& TempPath() const { return temp_; }
  // Renames the temporary file over the target (mode 0644).
  bool Commit();
  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
  std::string error_;
};

}  // namespace scr
