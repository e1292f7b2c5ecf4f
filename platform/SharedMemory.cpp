/*
 * Maps a fixed-size POSIX shared memory object, named from a slot and an optional prefix taken
 * from the environment, as a one-message mailbox between processes. The first byte is the flag:
 * zero means empty. It is read with acquire and written with release ordering, so the rest of the
 * text is visible once the flag is set. OpenOrCreate joins or creates the object, OpenExisting
 * joins only a fully sized one, and Release unlinks only what this object created.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace scr {

namespace {

// The service and the manager may run under different accounts of one group.
constexpr mode_t kSectionMode = 0660;

char LoadFirst(char* view) {
  return std::atomic_ref<char>(*view).load(std::memory_order_acquire);
}

void StoreFirst(char* view, char c) {
  std::atomic_ref<char>(*view).store(c, std::memory_order_release);
}

}  // namespace

SharedMemory::~SharedMemory() {
  Release();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : slotName_(std::move(other.slotName_)),
      objectName_(std::move(other.objectName_)),
      view_(std::exchange(other.view_, nullptr)),
      created_(std::exchange(other.created_, false)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    Release();
    slotName_ = std::move(other.slotName_);
    objectName_ = std::move(other.objectName_);
    view_ = std::exchange(other.view_, nullptr);
    created_ = std::exchange(other.created_, false);
  }
  return *this;
}

// Slot "status" with the prefix variable set to "t1_" gives "/t1_status"; with the variable unset
// it gives "/status".
std::string SharedMemory::ObjectName(const std::string& slotName) {
  const char* prefix = std::getenv(kPrefixVariable);
  std::string name = "/";
  if (prefix != nullptr) name += prefix;
  name += slotName;
  return name;
}

bool SharedMemory::Map(int fd) {
  void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  view_ = static_cast<char*>(p);
  return true;
}

void SharedMemory::OpenOrCreate(const std::string& slotName) {
  // The same slot is already mapped, so it is kept as it is.
  if (view_ != nullptr && slotName == slotName_) return;
  Release();
  const std::string object = ObjectName(slotName);
  bool created = false;
  int fd = shm_open(object.c_str(), O_RDWR, 0);
  // Only a missing object leads to creation. O_EXCL makes one of two racing processes the creator,
  // and the other, on EEXIST, opens the creator's object.
  if (fd < 0 && errno == ENOENT) {
    fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, kSectionMode);
    if (fd >= 0) {
      created = true;
      fchmod(fd, kSectionMode);  // not narrowed by the umask
    } else if (errno == EEXIST) {
      fd = shm_open(object.c_str(), O_RDWR, 0);
    }
  }
  if (fd < 0) {
    throw std::runtime_error("CreateFileMapping failed with error code " + std::to_string(errno));
  }
  struct stat st {};
  // The object grows to kSize only when it is smaller. On failure it is unlinked only if this call
  // created it.
  if (fstat(fd, &st) != 0 ||
      (static_cast<size_t>(st.st_size) < kSize && ftruncate(fd, static_cast<off_t>(kSize)) != 0)) {
    const int err = errno;
    close(fd);
    if (created) shm_unlink(object.c_str());
    throw std::runtime_error("CreateFileMapping failed with error code " + std::to_string(err));
  }
  if (!Map(fd)) {
    const int err = errno;
    close(fd);
    if (created) shm_unlink(object.c_str());
    throw std::runtime_error("MapViewOfFile failed with error code " + std::to_string(err));
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  slotName_ = slotName;
  objectName_ = object;
  created_ = created;
}

bool SharedMemory::OpenExisting(const std::string& slotName) {
  Release();
  const std::string object = ObjectName(slotName);
  const int fd = shm_open(object.c_str(), O_RDWR, 0);
  if (fd < 0) return false;
  struct stat st {};
  // A section still being sized by its creator is not mapped: touching pages
  // beyond its end would raise SIGBUS.
  const bool ok = fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= kSize && Map(fd);
  close(fd);
  if (!ok) return false;
  slotName_ = slotName;
  objectName_ = object;
  created_ = false;
  return true;
}

// Reopens the object by name for fchown; false when nothing is mapped or the owner change is
// refused.
bool SharedMemory::ShareWith(uid_t uid, gid_t gid) {
  if (view_ == nullptr) return false;
  const int fd = shm_open(objectName_.c_str(), O_RDWR, 0);
  if (fd < 0) return false;
  const bool ok = fchown(fd, uid, gid) == 0;
  close(fd);
  return ok;
}

void SharedMemory::Release() {
  if (view_ != nullptr) {
    munmap(view_, kSize);
    view_ = nullptr;
  }
  // The creator removes the name, so later openers find no object while existing mappings keep
  // their memory.
  if (created_) shm_unlink(objectName_.c_str());
  created_ = false;
  slotName_.clear();
  objectName_.clear();
}

bool SharedMemory::IsFree() const {
  return view_ == nullptr || LoadFirst(view_) == '\0';
}

std::string SharedMemory::ReadBytes() const {
  if (view_ == nullptr) return {};
  const char first = LoadFirst(view_);
  if (first == '\0') return {};
  // Looks for the terminator after the first byte and takes all kSize bytes when there is none.
  // The first byte is then replaced with the atomically loaded value, since the plain copy may
  // hold a later one.
  const void* end = std::memchr(view_ + 1, '\0', kSize - 1);
  const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - view_) : kSize;
  std::string text(view_, n);
  text[0] = first;
  return text;
}

void SharedMemory::WriteBytes(std::string_view text) {
  if (view_ == nullptr) return;
  // Text is cut to kSize - 1 bytes so the terminator fits. For "abc", n = 3: "bc" goes to bytes 1
  // and 2, zero to byte 3, and 'a' to byte 0 last. Empty text only clears the flag.
  const size_t n = std::min(text.size(), kSize - 1);
  if (n == 0) {
    StoreFirst(view_, '\0');
    return;
  }
  std::memcpy(view_ + 1, text.data() + 1, n - 1);
  view_[n] = '\0';
  StoreFirst(view_, text[0]);
}

std::string SharedMemory::TakeBytes() {
  std::string text = ReadBytes();
  // The flag is cleared only when there was a message, so an empty slot is left untouched.
  if (!text.empty()) StoreFirst(view_, '\0');
  return text;
}

}  // namespace scr
