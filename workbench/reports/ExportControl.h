#pragma once
// Shared between an export running on a worker thread and the window watching
// it: rows written so far, and the cancel request. The outcome comes back as a
// TExportResult.
#include <atomic>
#include <cstddef>
#include <string>

namespace scr {

struct TExportControl {
  std::atomic<size_t> rowsDone{0};
  std::atomic<bool> cancel{false};
};

struct TExportResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;  // the system's or the library's reason when not ok

  static TExportResult Done() { return {true, false, {}}; }
  static TExportResult Cancelled() { return {false, true, {}}; }
  static TExportResult Failed(std::string reason) { return {false, false, std::move(reason)}; }
};

}  // namespace scr
