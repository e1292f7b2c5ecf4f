#pragma once
// The pid file of a running service. The running process holds an exclusive lock on
// the file for its whole life, so a stale file (crash, reboot) never reads as running.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace scr {

class ServicePidFile {
 public:
  explicit ServicePidFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~ServicePidFile();
  ServicePidFile(const ServicePidFile&) = delete;
  ServicePidFile& operator=(const ServicePidFile&) = delete;

  // Locks the file and writes this process's id into it. False with the reason
  // when another process holds it or the file cannot be written.
  bool Acquire(std::string& error);
  // Removes the file and drops the lock (also done by the destructor).
  void Release();

  // The id of the process that holds the file, or nothing when none does.
  static std::optional<pid_t> RunningPid(const std::filesystem::path& path);

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace scr
