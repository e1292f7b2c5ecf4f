// Any dataset file: the reader must neither crash nor read out of bounds, and a
// second walk over the same bytes must hand out the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/DatasetReader.h"

namespace {

class Collector : public scr::DatasetVisitor {
 public:
  bool Row(int table, const scr::DatasetRow& row) override {
    text += std::to_string(table) + ":";
    for (size_t c = 0; c < row.ColumnCount(); ++c) {
      if (row.IsNull(c))
        text += '\x01';
      else
        text.append(row.Value(c));
      text += '\x02';
    }
    return true;
  }
  bool BeginDetail(int table) override {
    text += "[" + std::to_string(table);
    return true;
  }
  bool EndDetail(int table) override {
    text += std::to_string(table) + "]";
    return true;
  }
  std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scr::DatasetReader reader;
  if (!reader.Open(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  Collector first;
  const bool read = reader.Read(first);
  Collector second;
  if (reader.Read(second) != read || second.text != first.text) std::abort();
  return 0;
}
