#pragma once
// The progress of a document transfer on a terminal: a bar, the bytes done of the
// total and the rate, redrawn in place at most ten times a second. Transfers of a
// megabyte or less show nothing; when the stream is not a terminal only the final
// line is written.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace scr::qbsql {

class ProgressBar {
 public:
  static constexpr int64_t kThreshold = 1 << 20;

  ProgressBar(std::ostream& out, bool terminal, std::string label);

  void Update(int64_t done, int64_t total);
  // The final line (only when a bar was due).
  void Finish();

  // "12.5 MiB", "512 B".
  static std::string Bytes(int64_t bytes);
  // The line as drawn: bar, bytes done of total, rate.
  static std::string Line(const std::string& label, int64_t done, int64_t total, double seconds);

 private:
  double Seconds() const;

  std::ostream& out_;
  bool terminal_;
  std::string label_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  int64_t done_ = 0;
  int64_t total_ = 0;
  bool drawn_ = false;
};

}  // namespace scr::qbsql
