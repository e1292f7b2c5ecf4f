#pragma once
// The text export formats: a writer that produces its format on a stream. Write
// puts it into a temporary file renamed over the target; the clipboard takes
// the same text from a string stream.
#include <ostream>

#include "workbench/reports/ExportWriter.h"

namespace scr {

class TStreamExportWriter : public TExportWriter {
 public:
  TExportResult Write(const TExportSource& source, const std::filesystem::path& target,
                      TExportControl& control) override;
  // False when cancelled.
  virtual bool WriteTo(const TExportSource& source, std::ostream& out,
                       TExportControl& control) const = 0;

 protected:
  // Calls row(r) for every row, counting them and looking at the cancel request;
  // false when cancelled.
  template <typename RowFn>
  static bool EachRow(const TExportSource& source, TExportControl& control, RowFn row) {
    for (size_t r = 0; r < source.RowCount(); ++r) {
      if (r % kCancelStride == 0 && control.cancel.load(std::memory_order_relaxed)) return false;
      row(r);
      control.rowsDone.store(r + 1, std::memory_order_relaxed);
    }
    return true;
  }
};

}  // namespace scr
