// Any response text: the reader and the table filling must neither crash nor read
// out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/ResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scr::ResponseReader reader;
  size_t payloadBytes = 0;
  reader.SetRecordDataSink([&](std::string_view hex) { payloadBytes += hex.size(); });
  reader.SetFileSink([&](std::string_view hex) { payloadBytes += hex.size(); });
  reader.ReadResponse(std::string_view(reinterpret_cast<const char*>(data), size));
  scr::ResultTable table;
  reader.FillResultSet(reader.Rec(), table);
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < table.ColumnCount(); ++c) payloadBytes += table.Text(r, c).size();
  }
  return payloadBytes == SIZE_MAX ? 1 : 0;
}
