/*
 * Draws a transfer's progress. Update stores the latest counts and redraws the line in place, but
 * only on a terminal and only for totals above kThreshold, at most once per kRedraw. Finish writes
 * the final line from the counts Update stored last, so it shows nothing unless Update ran first.
 * Line builds that text from Bytes and the time elapsed since construction.
 */
#include "tools/qbsql/ProgressBar.h"

#include <cstdio>

namespace scr::qbsql {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, bool terminal, std::string label)
    : out_(out),
      terminal_(terminal),
      label_(std::move(label)),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

double ProgressBar::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string ProgressBar::Bytes(int64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  } else if (bytes < (int64_t{1} << 20)) {
    std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024);
  } else if (bytes < (int64_t{1} << 30)) {
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1 << 20));
  } else {
    std::snprintf(text, sizeof text, "%.2f GiB", double(bytes) / (1 << 30));
  }
  return text;
}

std::string ProgressBar::Line(const std::string& label, int64_t done, int64_t total,
                              double seconds) {
  // The done share is scaled to kBarWidth cells and truncated: 15 MiB of 20 MiB gives 30 × 0.75 =
  // 22 '#' and 8 '.'. A zero total draws an empty bar rather than dividing by zero.
  const int filled =
      total > 0 ? static_cast<int>(kBarWidth * static_cast<double>(done) / double(total)) : 0;
  std::string line = label + " [";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarWidth - filled), '.');
  line += "] " + Bytes(done) + " / " + Bytes(total);
  // The rate is the average since construction, not the current speed, and it is left out while no
  // time has elapsed.
  if (seconds > 0) line += "  " + Bytes(static_cast<int64_t>(double(done) / seconds)) + "/s";
  return line;
}

void ProgressBar::Update(int64_t done, int64_t total) {
  done_ = done;
  total_ = total;
  if (total <= kThreshold || !terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The update where done reaches total is drawn even inside the throttle interval, so the bar
  // always ends full.
  if (drawn_ && now - lastDraw_ < kRedraw && done < total) return;
  lastDraw_ = now;
  drawn_ = true;
  // "\r" and erase to the end of the line: the bar is redrawn where it stands.
  out_ << '\r' << Line(label_, done, total, Seconds()) << "\x1b[K" << std::flush;
}

void ProgressBar::Finish() {
  if (total_ <= kThreshold) return;
  if (terminal_) out_ << '\r';
  out_ << Line(label_, done_, total_, Seconds()) << (terminal_ ? "\x1b[K\n" : "\n") << std::flush;
}

}  // namespace scr::qbsql
