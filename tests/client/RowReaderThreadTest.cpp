// Rows read on a second thread while the text is fed: the same rows in order, and
// a failure of the reading that neither blocks the feeder nor goes unreported.
#include "client/RowReaderThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ResponseText.h"
#include "tests/support/Pieces.h"

namespace scr {
namespace {

using test::Cell;
using test::Response;

std::string ManyRows(int count) {
  std::vector<std::string> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(Cell("id", false, std::to_string(i)) +
                   Cell("t", false, "row " + std::to_string(i)));
  return Response({{"id", 3, 4}, {"t", 1, 20}}, rows);
}

TEST(RowReaderThread, ReadsEveryRowInOrder) {
  const std::string text = ManyRows(20000);
  ResponseReader reader;
  std::vector<std::string> ids;
  RowStreamReader stream(reader, [&](const ResultTable& batch) {
    for (size_t r = 0; r < batch.RowCount(); ++r) ids.emplace_back(batch.Text(r, 0));
  });
  RowReaderThread thread(stream);
  for (const std::string_view piece : test::CutAt(text, test::CutsEvery(text.size(), 1000)))
    thread.Feed(piece);
  ASSERT_TRUE(thread.Finish());
  ASSERT_EQ(ids.size(), 20000u);
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], std::to_string(i));
  EXPECT_EQ(reader.Rec().errorCode, 0);
}

TEST(RowReaderThread, AFailingSinkFailsTheReadingWithoutBlockingTheFeeder) {
  const std::string text = ManyRows(20000);
  ResponseReader reader;
  int batches = 0;
  RowStreamReader stream(reader, [&](const ResultTable&) {
    if (++batches == 2) throw std::runtime_error("sink failed");
  });
  RowReaderThread thread(stream);
  // Far more pieces than the queue holds.
  for (const std::string_view piece : test::CutAt(text, test::CutsEvery(text.size(), 100)))
    thread.Feed(piece);
  EXPECT_FALSE(thread.Finish());
  EXPECT_EQ(batches, 2);
}

TEST(RowReaderThread, StoppedBeforeTheEndReadsNoFurther) {
  const std::string text = ManyRows(100);
  ResponseReader reader;
  int batches = 0;
  RowStreamReader stream(reader, [&](const ResultTable&) { ++batches; });
  {
    RowReaderThread thread(stream);
    thread.Feed(std::string_view(text).substr(0, text.size() / 2));
  }  // the answer failed: no Finish
  EXPECT_LE(batches, 1);
  EXPECT_LT(stream.RowsRead(), 100u);
}

}  // namespace
}  // namespace scr
