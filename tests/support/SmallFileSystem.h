#pragma once
// A small tmpfs mounted on a folder for a test, so that the test can fill it up and
// free it again. Mounting needs root (or the capability); where it is not
// permitted, Mounted() is false and Reason() says why, for the test to skip.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace scr::test {

class SmallFileSystem {
 public:
  SmallFileSystem(std::filesystem::path folder, size_t bytes) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = "cannot mount a small file system on " + folder_.string() + ": " +
                std::strerror(errno) + " (the full-disk tests need root)";
    }
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const std::filesystem::path& Folder() const { return folder_; }

  // Takes every free byte with one file; true when the file system is then full.
  bool Fill() {
    std::ofstream filler(FillerPath(), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
    return !filler.good();
  }
  // Gives the space of Fill back.
  void Free() {
    std::error_code ec;
    std::filesystem::remove(FillerPath(), ec);
  }

 private:
  std::filesystem::path FillerPath() const { return folder_ / ".filler"; }

  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace scr::test
