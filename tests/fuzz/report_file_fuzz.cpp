// Any report file, as the workbench reads it: GB18030 text decoded first, then
// scanned. The reader must neither crash nor read out of bounds, and what it read
// must be writable again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/TextCodec.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      scr::Gb18030ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  scr::TReportDefine report;
  std::string error;
  report.FromText(text, &error);
  return scr::ReportFileWriter::Write(report).size() == SIZE_MAX ? 1 : 0;
}
