#pragma once
// A writer of one export format. Write goes through a temporary file beside the
// target that is renamed over it when complete: after a failure or a cancel the
// target is as it was before.
#include <filesystem>

#include "workbench/reports/ExportControl.h"
#include "workbench/reports/ExportSource.h"

namespace scr {

class TExportWriter {
 public:
  virtual ~TExportWriter() = default;
  virtual TExportResult Write(const TExportSource& source, const std::filesystem::path& target,
                              TExportControl& control) = 0;

  // Rows between two looks at the cancel request.
  static constexpr size_t kCancelStride = 1024;
};

}  // namespace scr
