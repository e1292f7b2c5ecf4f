/*
 * Writes an export into a pending file's temporary path and commits it over the target only after
 * WriteTo has finished and the stream has closed without error.
 */
#include "workbench/core/StreamExportWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "workbench/reports/PendingFile.h"

namespace scr {

TExportResult TStreamExportWriter::Write(const TExportSource& source,
                                         const std::filesystem::path& target,
                                         TExportControl& control) {
  TPendingFile pending(target);
  if (!pending.Ready()) return TExportResult::Failed(pending.Error());
  std::ofstream out(pending.TempPath(), std::ios::binary | std::ios::trunc);
  if (!out) return TExportResult::Failed(std::strerror(errno));
  if (!WriteTo(source, out, control)) return TExportResult::Cancelled();
  out.close();
  // Write errors that are still buffered show up only when close flushes, so the stream state is
  // checked again.
  if (!out) return TExportResult::Failed(std::strerror(errno));
  if (!pending.Commit()) return TExportResult::Failed(pending.Error());
  return TExportResult::Done();
}

}  // namespace scr
