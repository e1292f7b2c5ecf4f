#pragma once
// A named section of shared memory of 4096 bytes (shm_open + mmap), shared by the
// service and the manager. The section holds one NUL-terminated text starting at
// byte 0; byte 0 being NUL means the slot is free.
//
// Object names: a slot name "X" maps onto the POSIX object "/" + prefix + "X", where
// prefix is the value of the environment variable SCRIVANE_SHM_PREFIX (empty when
// unset). Give every test run, or every service and manager pair on one machine,
// its own prefix so that their slots do not collide; both programs of a pair must
// run with the same prefix. The prefix must not contain "/".
//
// Hand-over between processes: a writer fills bytes 1.. first and stores byte 0
// last (release); a reader loads byte 0 (acquire) before copying and clears byte 0
// only after it has copied the text. A text is therefore taken whole or not at all.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace scr {

class SharedMemory {
 public:
  static constexpr size_t kSize = 4096;
  static constexpr const char* kPrefixVariable = "SCRIVANE_SHM_PREFIX";

  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Opens the section of slotName, creating it with kSize zero bytes when there is
  // none, and maps it. Throws std::runtime_error ("CreateFileMapping failed with
  // error code N" or "MapViewOfFile failed with error code N", N = errno).
  void OpenOrCreate(const std::string& slotName);
  // Opens and maps an existing section; false (and no view) when there is none or
  // it cannot be mapped. Never throws.
  bool OpenExisting(const std::string& slotName);
  // Unmaps; a section this object created is removed from the system as well.
  void Release();
  // Gives the open section to another account (its mode stays 0660), so that a
  // section made by root can be used by a service that runs as that account.
  bool ShareWith(uid_t uid, gid_t gid);

  bool HasView() const { return view_ != nullptr; }
  const std::string& SlotName() const { return slotName_; }

  // Whether the slot holds no text (also true without a view).
  bool IsFree() const;
  // The bytes up to the first NUL (at most kSize); empty without a view.
  std::string ReadBytes() const;
  // Writes text (cut to kSize - 1 bytes) and its NUL; nothing without a view.
  void WriteBytes(std::string_view text);
  // ReadBytes, then marks the slot free.
  std::string TakeBytes();

  // "/" + prefix + slotName.
  static std::string ObjectName(const std::string& slotName);

 private:
  bool Map(int fd);

  std::string slotName_;
  std::string objectName_;
  char* view_ = nullptr;
  bool created_ = false;
};

}  // namespace scr
