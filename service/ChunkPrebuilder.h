#pragma once
// Builds the follow-up packages of a packaged answer on a thread of its own while
// the dataset file is still being written: the bytes of the file come in as they
// are written, and every whole chunk but the first (whose header gets its schema
// offset last) is turned into its package body at once, so that compressing the
// follow-ups runs on the second core beside the reading of the rows rather than
// after it. The chunk holding the end of the file is built later, from the file,
// as are chunks beyond the bound on what may wait here.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace scr {

class ChunkPrebuilder {
 public:
  // Turns the bytes of one chunk into its package body.
  using BuildBody = std::function<std::string(std::string_view bytes)>;

  // maxWaiting: chunks queued or built and not yet taken; later ones are not built
  // here, so memory stays bounded whatever the size of the file.
  ChunkPrebuilder(size_t chunkSize, size_t maxWaiting, BuildBody build);
  // Drops what was not taken and waits for the chunk being built.
  ~ChunkPrebuilder();
  ChunkPrebuilder(const ChunkPrebuilder&) = delete;
  ChunkPrebuilder& operator=(const ChunkPrebuilder&) = delete;

  // The next bytes of the file, in order from its first byte.
  void Append(std::string_view bytes);

  // The body of chunk index (0 is the first), waiting while it is being built;
  // nothing when it is not built here. A body is handed out once.
  std::optional<std::string> Take(uint64_t index);

 private:
  void Queue(std::string bytes);
  void Run();

  const size_t chunkSize_;
  const size_t maxWaiting_;
  const BuildBody build_;
  std::string current_;     // bytes of the chunk being filled
  uint64_t nextIndex_ = 0;  // index of that chunk

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<uint64_t, std::string>> queue_;  // chunks to build, in order
  std::map<uint64_t, std::string> built_;
  std::set<uint64_t> pending_;  // queued or being built
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace scr
