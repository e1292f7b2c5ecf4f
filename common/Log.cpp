#include "common/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace scr {
namespace {

using SystemClock = std::chrono::system_clock;

// Lines kept while no folder is known; a program that never sets one (the
// client programs) must not grow without end.
constexpr size_t kMaxLinesWithoutFolder = 100000;
// Lines waiting for the writer; beyond them a line is dropped and counted, so that
// a writer that cannot keep up never holds back a logging thread or fills memory.
constexpr size_t kMaxQueuedLines = 200000;
// The writer's rest after writing a batch.
constexpr int kRestMs = 100;

std::tm LocalTime(SystemClock::time_point when) {
  const std::time_t t = SystemClock::to_time_t(when);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

std::string StampedLine(SystemClock::time_point when, std::string_view text) {
  // A busy service writes thousands of lines a second: the stamp is formatted once
  // a second per thread.
  thread_local std::time_t stampedSecond = -1;
  thread_local char stamp[64];
  thread_local int stampSize = 0;
  const std::time_t second = SystemClock::to_time_t(when);
  if (second != stampedSecond) {
    const std::tm tm = LocalTime(when);
    stampSize =
        std::snprintf(stamp, sizeof(stamp), "<%04d-%02d-%02d %02d:%02d:%02d>", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    stampedSecond = second;
  }
  std::string line;
  line.reserve(static_cast<size_t>(stampSize) + text.size() + 1);
  line.append(stamp, static_cast<size_t>(stampSize)).append(text).push_back('\n');
  return line;
}

std::string FileNameFor(SystemClock::time_point when) {
  const std::tm tm = LocalTime(when);
  char name[64];
  std::snprintf(name, sizeof(name), "log%04d%02d%02d.txt", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday);
  return name;
}

// Appends the lines to the file of the current date in one write. A failure (a
// full disk, an unwritable folder) loses these lines, never the caller's time; a
// part that did get written is cut off again, so the file holds whole lines only.
// Returns "" on success, else the reason.
std::string AppendLines(const std::filesystem::path& folder, SystemClock::time_point now,
                        const std::deque<std::string>& lines) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / FileNameFor(now);
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot open " + file.string() + ": " + std::strerror(errno);
  const off_t start = ::lseek(fd, 0, SEEK_END);
  std::string text;
  for (const auto& line : lines) text += line;
  size_t done = 0;
  std::string failure;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = "cannot write " + file.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      if (start >= 0 && ::ftruncate(fd, start) != 0) {
        // The partial line stays; the next lines still start on a line of their own.
      }
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return failure;
}

class LogService {
 public:
  void Write(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!writer_.joinable()) {
      writer_ = std::thread([this] { Run(); });
      std::atexit(StopLog);
    }
    if (!hasFolder_ && queue_.size() >= kMaxLinesWithoutFolder) return;
    if (queue_.size() >= kMaxQueuedLines) {
      if (dropped_++ == 0) dropReason_ = "too many lines waiting";
      droppedTotal_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    queue_.push_back(StampedLine(Now(), text));
    ++queued_;
    // A writer that rests after a batch takes this line with the next one.
    if (idle_) wake_.notify_one();
  }

  void SetFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    folder_ = folder;
    hasFolder_ = true;
    wake_.notify_one();
  }

  void Flush() {
    std::unique_lock lock(mutex_);
    if (!hasFolder_ || !writer_.joinable()) return;
    const uint64_t target = queued_;
    flushTarget_ = std::max(flushTarget_, target);
    wake_.notify_one();
    done_.wait(lock, [&] { return written_ >= target || stopped_; });
  }

  void Stop() {
    std::unique_lock lock(mutex_);
    if (stopping_) {
      done_.wait(lock, [&] { return stopped_; });
      return;
    }
    stopping_ = true;
    wake_.notify_one();
    std::thread writer = std::move(writer_);
    lock.unlock();
    if (writer.joinable()) writer.join();
    lock.lock();
    queue_.clear();
    stopped_ = true;
    done_.notify_all();
  }

  uint64_t DroppedTotal() const { return droppedTotal_.load(std::memory_order_relaxed); }

  void SetClock(LogClock clock) {
    std::lock_guard lock(clockMutex_);
    clock_ = std::move(clock);
  }

 private:
  SystemClock::time_point Now() {
    std::lock_guard lock(clockMutex_);
    return clock_ ? clock_() : SystemClock::now();
  }

  // Takes every waiting line at once and writes them in arrival order; the file
  // is chosen by the date at which the flush starts. After a batch the writer
  // rests for kRestMs (unless a flush or the stop wants the lines), so that a
  // busy service wakes it a few times a second rather than once per line.
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      idle_ = true;
      wake_.wait(lock, [&] { return stopping_ || (hasFolder_ && !queue_.empty()); });
      idle_ = false;
      if (!hasFolder_ || queue_.empty()) break;  // stopping, nothing (more) to write
      std::deque<std::string> batch;
      batch.swap(queue_);
      const std::filesystem::path folder = folder_;
      const uint64_t taken = batch.size();
      if (dropped_ > 0) {
        // Said in the log as soon as lines reach it again.
        batch.push_front(
            StampedLine(Now(), "日志丢弃了" + std::to_string(dropped_) + "行: " + dropReason_));
      }
      const uint64_t reported = dropped_;
      lock.unlock();
      const std::string failure = AppendLines(folder, Now(), batch);
      lock.lock();
      if (failure.empty()) {
        dropped_ -= reported;
      } else {
        dropped_ += taken;
        droppedTotal_.fetch_add(taken, std::memory_order_relaxed);
        dropReason_ = failure;
      }
      written_ += taken;
      done_.notify_all();
      wake_.wait_for(lock, std::chrono::milliseconds(kRestMs),
                     [&] { return stopping_ || flushTarget_ > written_; });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // lines or a folder arrived, or stop
  std::condition_variable done_;  // lines were written, or the writer stopped
  std::deque<std::string> queue_;
  uint64_t queued_ = 0;
  uint64_t written_ = 0;
  uint64_t flushTarget_ = 0;               // lines up to this number are awaited by Flush
  uint64_t dropped_ = 0;                   // lines lost since the log last said so
  std::atomic<uint64_t> droppedTotal_{0};  // lines lost since the start
  std::string dropReason_;
  bool idle_ = false;  // the writer waits for a first line
  std::filesystem::path folder_;
  bool hasFolder_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  std::thread writer_;

  std::mutex clockMutex_;
  LogClock clock_;
};

// Never destroyed: threads may still log while the process exits, after the
// writer was stopped (their lines are then ignored).
LogService& Service() {
  alignas(LogService) static unsigned char storage[sizeof(LogService)];
  static LogService* service = ::new (storage) LogService();
  return *service;
}

}  // namespace

void WriteLog(std::string_view text) {
  Service().Write(text);
}

void SetLogFolder(const std::filesystem::path& folder) {
  Service().SetFolder(folder);
}

void FlushLog() {
  Service().Flush();
}

void StopLog() {
  Service().Stop();
}

uint64_t LogLinesDropped() {
  return Service().DroppedTotal();
}

void SetLogClock(LogClock clock) {
  Service().SetClock(std::move(clock));
}

}  // namespace scr
