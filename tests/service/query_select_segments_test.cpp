// A large SELECT answer is written while its rows come and compressed in segments:
// the package text stays what the whole-text path makes, on each back end.
#include <gtest/gtest.h>

#include "protocol/ResultInfo.h"
#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

class QuerySelectSegmentsTest : public ExecBackendTest {
 protected:
  static constexpr int kRows = 2000;

  void SetUp() override {
    ExecBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fx_.CreateTable("item", "id integer primary key, name varchar(40), note varchar(80)");
    const std::string rows =
        GetParam().postgres
            ? "select x, 'name ' || x, case when x % 7 = 0 then null else 'a&l&t;b ' || x end "
              "from generate_series(1, 2000) as g(x)"
            : "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000) "
              "select x, 'name ' || x, case when x % 7 = 0 then null else 'a&l&t;b ' || x end "
              "from c";
    ASSERT_TRUE(fx_.Direct().Execute(fx_.Sql("insert into {T}item (id, name, note) " + rows)))
        << fx_.Direct().LastError();
    ASSERT_EQ(fx_.Open().resultCode, "SUCCESS") << fx_.Executor().LastError();
  }
  void TearDown() override {
    TResultInfo::SetSegmentSize(kDefaultSegment);
    ExecBackendTest::TearDown();
  }

  const size_t kDefaultSegment = TResultInfo::SegmentSize();
};

TEST_P(QuerySelectSegmentsTest, SegmentedAnswerHasTheTextOfTheWholeOne) {
  const std::string sql = "select id, name, note from {T}item order by id";
  TResultInfo::SetSegmentSize(size_t{64} << 20);  // no segments: the text built whole
  const Response whole = fx_.Send("SELECT", sql);
  ASSERT_EQ(whole.resultCode, "SUCCESS") << whole.errorInfo;
  ASSERT_EQ(whole.recordCount, kRows);

  TResultInfo::SetSegmentSize(size_t{8} << 10);  // dozens of segments
  LogWatch log(fx_.LogFolder());
  const Response segmented = fx_.Send("SELECT", sql);
  ASSERT_EQ(segmented.resultCode, "SUCCESS") << segmented.errorInfo;
  EXPECT_EQ(segmented.recordCount, kRows);
  EXPECT_EQ(segmented.rows.size(), size_t{kRows});
  EXPECT_TRUE(segmented.text == whole.text);
  EXPECT_TRUE(log.Contains("build 2000records."));
}

TEST_P(QuerySelectSegmentsTest, FailureAfterSegmentsAnswersAsAFailedQuery) {
  TResultInfo::SetSegmentSize(size_t{8} << 10);
  // abs() of the smallest integer fails at id 1500, after rows enough for segments.
  const Response r =
      fx_.Send("SELECT",
               "select id, name, abs(-9223372036854775807 - (id / 1500)) as v from {T}item "
               "order by id");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_FALSE(r.errorInfo.empty());
  EXPECT_FALSE(r.hasRecordSet);
  EXPECT_TRUE(r.hasSysTime);
  // The executor answers the next request as usual.
  const Response next = fx_.Send("SELECT", "select count(*) from {T}item");
  EXPECT_EQ(next.resultCode, "SUCCESS") << next.errorInfo;
}

INSTANTIATE_TEST_SUITE_P(Backends, QuerySelectSegmentsTest, ::testing::ValuesIn(ExecBackends()),
                         BackendName);

}  // namespace
}  // namespace scr::test
