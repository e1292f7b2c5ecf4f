#pragma once
// Output held back until it is known to be good: a result is written while its
// rows arrive, but shown only once the whole answer has passed its checks. The
// first bytes, up to a limit (kMemoryLimit unless given), are kept in memory, the
// rest in an unnamed temporary file.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace scr::qbsql {

class HeldOutput : private std::streambuf {
 public:
  static constexpr size_t kMemoryLimit = size_t{64} << 20;

  explicit HeldOutput(size_t memoryLimit = kMemoryLimit);
  ~HeldOutput() override;
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // Where the output is written.
  std::ostream& Stream() { return stream_; }
  // Writes everything held to out; false when the temporary file failed (the
  // output was then incomplete and nothing is written).
  bool Release(std::ostream& out);
  // Why the temporary file failed (an errno value), 0 when it did not.
  int Failure() const { return failure_; }
  size_t Size() const { return size_; }

 private:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  void Hold(const char* data, size_t count);

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  size_t memoryLimit_;
  std::string memory_;
  std::unique_ptr<std::FILE, FileCloser> spill_;
  int failure_ = 0;
  size_t size_ = 0;
  std::ostream stream_;
};

}  // namespace scr::qbsql
