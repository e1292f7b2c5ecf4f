/*
 * Implements the held output as a streambuf behind its own ostream. Every write goes to Hold,
 * which appends to a string while the total stays within the limit. From the first write that
 * would pass the limit, Hold writes to an unnamed temporary file instead. Release copies the
 * string and then the file to the target stream.
 */
#include "tools/qbsql/HeldOutput.h"

#include <cerrno>
#include <vector>

namespace scr::qbsql {
namespace {

int FileError() {
  return errno != 0 ? errno : EIO;
}

}  // namespace

HeldOutput::HeldOutput(size_t memoryLimit) : memoryLimit_(memoryLimit), stream_(this) {}

HeldOutput::~HeldOutput() = default;

HeldOutput::int_type HeldOutput::overflow(int_type c) {
  // An eof passed in is not data; not_eof reports success without storing anything.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  Hold(&byte, 1);
  return c;
}

std::streamsize HeldOutput::xsputn(const char* data, std::streamsize count) {
  Hold(data, static_cast<size_t>(count));
  return count;
}

void HeldOutput::Hold(const char* data, size_t count) {
  // Counted even after a failure, so Size gives every byte written.
  size_ += count;
  if (failure_ != 0) return;
  // Once spilling has begun, all later bytes go to the file, even small ones, which keeps the
  // order memory first, then file.
  if (!spill_ && memory_.size() + count <= memoryLimit_) {
    memory_.append(data, count);
    return;
  }
  if (!spill_) {
    // std::tmpfile's file has no name: nothing is left behind, whatever happens.
    spill_.reset(std::tmpfile());
    if (!spill_) {
      failure_ = FileError();
      return;
    }
  }
  if (std::fwrite(data, 1, count, spill_.get()) != count) failure_ = FileError();
}

bool HeldOutput::Release(std::ostream& out) {
  if (failure_ == 0 && spill_ && std::fflush(spill_.get()) != 0) failure_ = FileError();
  if (failure_ != 0) return false;
  out.write(memory_.data(), static_cast<std::streamsize>(memory_.size()));
  if (spill_) {
    std::rewind(spill_.get());
    std::vector<char> block(size_t{1} << 20);
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), spill_.get())) > 0)
      out.write(block.data(), static_cast<std::streamsize>(got));
  }
  return true;
}

}  // namespace scr::qbsql
