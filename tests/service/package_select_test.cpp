// SELECT_PACKAGE in the executor: the first package with its row count and file
// size, the follow-ups that carry the dataset file, the file's values against the
// database's, the failures, and the package file's life (private to its worker,
// gone once its answer has been sent).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "service/ServiceFileTag.h"
#include "tests/service/package_test_support.h"

namespace scr::test {
namespace {

class PackageSelectTest : public PackageBackendTest {
 protected:
  void SetUp() override {
    PackageBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // One column per field type, so that each type's transfer is checked.
    fx_.CreateTable("every",
                    std::string("id integer primary key, small smallint, big bigint, flag boolean, "
                                "ratio double precision, price numeric(10,2), huge numeric(30,10), "
                                "name varchar(40), note text, code char(4), day date, clock time, "
                                "stamp {TS}, data {BLOB}"));
    // The blob holds NUL, 0xFF and XML-special characters; the length 7 is passed explicitly
    // because the literal starts with NUL, which would end a plain C-string copy at zero bytes.
    DbParams blob{DbParam::Bytes("data", std::string("\x00\x01\xFF<>\"&", 7))};
    // Row 1 fills every column with edge values: the smallint minimum, a large bigint that is
    // later compared as exact text, a leap day, non-ASCII text and markup in name, and a newline,
    // quotes and an ampersand in note.
    ASSERT_TRUE(fx_.Direct().ExecuteParams(
        fx_.Sql("insert into {T}every values (1, -32768, 9007199254740993, true, 1.5, 12.5, "
                "12345678901234567890.0123456789, '甲乙 <b>', 'line1\nline2 \"q\" & ''s''', 'ab', "
                "'2024-02-29', '13:45:10', '2024-02-29 13:45:10', :data)"),
        blob))
        << fx_.Direct().LastError();
    ASSERT_TRUE(fx_.Direct().Execute(
        fx_.Sql("insert into {T}every (id) values (2)")))  // every other column null
        << fx_.Direct().LastError();
    // Row 3 holds zeros, empty strings, an empty blob and a timestamp before 1970.
    DbParams empty{DbParam::Bytes("data", std::string())};
    ASSERT_TRUE(fx_.Direct().ExecuteParams(
        fx_.Sql("insert into {T}every values (3, 0, -1, false, -2.5E-10, -0.01, 0, '', '', "
                "'x', '1900-01-01', '00:00:00', '1969-12-31 23:59:59', :data)"),
        empty))
        << fx_.Direct().LastError();
    ASSERT_EQ(fx_.Open().resultCode, "SUCCESS") << fx_.Executor().LastError();
  }

  fs::path PackageFile() { return fx_.Executor().PackageFilePath(); }

  // Fills {T}wide with rows of `width` characters.
  void FillWide(int rows, int width) {
    fx_.CreateTable("wide", "id integer primary key, text varchar(4000)");
    // All rows go in one transaction; row i holds width copies of 'a' + i % 26, so row 1234 holds
    // 'm' because 1234 % 26 = 12.
    ASSERT_TRUE(fx_.Direct().BeginTransaction());
    for (int i = 0; i < rows; ++i) {
      DbParams p{DbParam::Text("t", std::string(static_cast<size_t>(width), char('a' + i % 26)))};
      ASSERT_TRUE(fx_.Direct().ExecuteParams(
          fx_.Sql("insert into {T}wide values (" + std::to_string(i) + ", :t)"), p));
    }
    ASSERT_TRUE(fx_.Direct().Commit());
  }
};

TEST_P(PackageSelectTest, EveryFieldTypeAndNullArriveExactly) {
  const std::string sql = "select * from {T}every order by id";
  // The first answer carries only the row count and the announced file size in recordinfo's
  // recorddatasize; the rows come in the follow-ups.
  const Response first = fx_.Send("SELECT_PACKAGE", sql);
  ASSERT_EQ(first.resultCode, "SUCCESS") << first.errorInfo;
  EXPECT_EQ(first.errorCode, 0);
  EXPECT_EQ(first.errorInfo, "");
  EXPECT_EQ(first.recordCount, 3);
  EXPECT_TRUE(first.fields.empty());  // no STRUCT: the rows travel in the file
  EXPECT_FALSE(first.hasSysTime);
  const int64_t announced =
      std::atoll(AttributeOf(first.text, "recordinfo", "recorddatasize").c_str());

  // The file is the worker's own while its answer goes out.
  EXPECT_TRUE(fs::exists(PackageFile()));
  // The file's path is built from the instance name, "_3_" and the current service file tag, with
  // a .dat extension.
  EXPECT_EQ(PackageFile().filename().string(),
            std::string(ExecFixture::kInstance) + "_3_" + TServiceFileTag::Current() + ".dat");

  const std::vector<FollowUp> followUps = CollectFollowUps(fx_.Executor());
  // Three small rows fit in one chunk, so one follow-up carries the whole file as hex, twice the
  // announced bytes; the file is deleted once that follow-up has gone out.
  ASSERT_EQ(followUps.size(), 1u);
  EXPECT_EQ(followUps[0].response.resultCode, "SUCCESS");
  EXPECT_EQ(followUps[0].response.verifyCode, "7");
  EXPECT_EQ(followUps[0].hex.size(), static_cast<size_t>(2 * announced));
  EXPECT_FALSE(fs::exists(PackageFile())) << "the package file stays after its answer";

  const std::string bytes = JoinPayloads(followUps);
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), announced);
  const DatasetContent file = ReadDataset(bytes);
  ASSERT_TRUE(file.ok) << file.error;
  ASSERT_EQ(file.tables.size(), 1u);

  // Column names, types and sizes and every value are compared with the same query run directly,
  // null for null.
  DbResultSet expected;
  ASSERT_TRUE(fx_.Direct().Query(fx_.Sql(sql), expected));
  ASSERT_EQ(file.tables[0].columns.size(), expected.ColumnCount());
  for (size_t c = 0; c < expected.ColumnCount(); ++c) {
    SCOPED_TRACE(expected.Column(c).name);
    EXPECT_EQ(file.tables[0].columns[c].name, expected.Column(c).name);
    EXPECT_EQ(file.tables[0].columns[c].type, expected.Column(c).type);
    EXPECT_EQ(file.tables[0].columns[c].size, expected.Column(c).size);
  }
  ASSERT_EQ(file.rows.size(), expected.RowCount());
  for (size_t r = 0; r < expected.RowCount(); ++r) {
    for (size_t c = 0; c < expected.ColumnCount(); ++c) {
      SCOPED_TRACE("row " + std::to_string(r) + " " + expected.Column(c).name);
      ASSERT_EQ(file.rows[r].values[c].has_value(), !expected.IsNull(r, c));
      if (!expected.IsNull(r, c)) {
        EXPECT_EQ(*file.rows[r].values[c], expected.Value(r, c));
      }
    }
  }
  // Spot checks against the literals, so that a shared mistake cannot hide.
  EXPECT_EQ(*file.rows[0].values[static_cast<size_t>(file.Column(0, "name"))], "甲乙 <b>");
  EXPECT_EQ(*file.rows[0].values[static_cast<size_t>(file.Column(0, "data"))],
            std::string("\x00\x01\xFF<>\"&", 7));
  EXPECT_EQ(*file.rows[0].values[static_cast<size_t>(file.Column(0, "day"))], "2024-02-29");
  EXPECT_EQ(*file.rows[0].values[static_cast<size_t>(file.Column(0, "big"))], "9007199254740993");
  // Row 2 set only id, so every later column must be null.
  for (size_t c = 1; c < expected.ColumnCount(); ++c)
    EXPECT_FALSE(file.rows[1].values[c].has_value()) << expected.Column(c).name;
}

TEST_P(PackageSelectTest, ZeroRowsGiveTheColumnsAndNoRows) {
  // With no rows the file still describes its one table with all 14 columns.
  const Response first = fx_.Send("SELECT_PACKAGE", "select * from {T}every where id > 100");
  ASSERT_EQ(first.resultCode, "SUCCESS") << first.errorInfo;
  EXPECT_EQ(first.recordCount, 0);
  const std::vector<FollowUp> followUps = CollectFollowUps(fx_.Executor());
  ASSERT_EQ(followUps.size(), 1u);
  const DatasetContent file = ReadDataset(JoinPayloads(followUps));
  ASSERT_TRUE(file.ok) << file.error;
  EXPECT_EQ(file.tables[0].columns.size(), 14u);
  EXPECT_TRUE(file.rows.empty());
}

TEST_P(PackageSelectTest, AFailedQueryAnswersWithItsErrorAndNoFollowUps) {
  // A query that fails at once answers -2 with the database's text and starts no series.
  const Response first = fx_.Send("SELECT_PACKAGE", "select * from {T}nosuch");
  EXPECT_EQ(first.resultCode, "FAIL");
  EXPECT_EQ(first.errorCode, -2);
  EXPECT_NE(first.errorInfo.find("nosuch"), std::string::npos) << first.errorInfo;
  EXPECT_FALSE(first.hasRecordSet);
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
}

// The rows go into the file while they come: a query the database fails after
// thousands of rows answers as a failed query and leaves no file.
TEST_P(PackageSelectTest, AQueryThatFailsAfterManyRowsAnswersFailAndLeavesNoFile) {
  // Both variants give 8999 rows before they fail: by division by zero on PostgreSQL, and on the
  // other backend by abs of the smallest 64-bit integer, which overflows.
  const std::string sql =
      GetParam().postgres
          ? "select case when g < 9000 then g else 1 / (g - g) end from generate_series(1, 10000) g"
          : "with recursive n(g) as (select 1 union all select g + 1 from n where g < 10000) "
            "select case when g < 9000 then g else abs(-9223372036854775807 - 1) end from n";
  const Response first = fx_.Send("SELECT_PACKAGE", sql);
  EXPECT_EQ(first.resultCode, "FAIL");
  EXPECT_EQ(first.errorCode, -2);
  EXPECT_FALSE(first.errorInfo.empty());
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
  EXPECT_FALSE(fs::exists(PackageFile()));
  // The executor still serves a package request after the failure.
  EXPECT_EQ(fx_.Send("SELECT_PACKAGE", "select id from {T}every").resultCode, "SUCCESS");
}

TEST_P(PackageSelectTest, AFileThatCannotBeSavedAnswersFailtWithSizeZero) {
  LogWatch log(fx_.LogFolder());
  // A temp folder that does not exist makes saving fail after the query has run, hence 3 rows with
  // failt!, -8 and size 0.
  fx_.Executor().SetTempFolder(fx_.Root() / "missing");
  const Response first = fx_.Send("SELECT_PACKAGE", "select * from {T}every");
  EXPECT_EQ(first.resultCode, "failt!");
  EXPECT_EQ(first.errorCode, -8);
  EXPECT_EQ(first.recordCount, 3);
  EXPECT_EQ(AttributeOf(first.text, "recordinfo", "recorddatasize"), "0");
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
  EXPECT_TRUE(log.Contains("保存内存集时出现错误: ")) << log.NewText();
  // The connection was opened again and still serves.
  EXPECT_EQ(fx_.Send("SELECT", "select id from {T}every").recordCount, 3);
}

TEST_P(PackageSelectTest, AnotherRequestEndsAnUnfinishedSeriesAndRemovesItsFile) {
  FillWide(700, 1000);  // about 700 KB: two follow-ups
  ASSERT_EQ(fx_.Send("SELECT_PACKAGE", "select * from {T}wide").resultCode, "SUCCESS");
  ASSERT_TRUE(fx_.Executor().HasMoreChunks());
  // FullChunks of 1 puts the file between one and two chunk sizes.
  EXPECT_EQ(fx_.Executor().Chunks().FullChunks(), 1u);
  fx_.Executor().NextChunk();
  ASSERT_TRUE(fx_.Executor().HasMoreChunks());
  ASSERT_TRUE(fs::exists(PackageFile()));

  // Any other request ends the open series, closes the chunks and deletes the file.
  EXPECT_EQ(fx_.Send("SELECT", "select id from {T}every").recordCount, 3);
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
  EXPECT_FALSE(fx_.Executor().Chunks().IsOpen());
  EXPECT_FALSE(fs::exists(PackageFile()));
}

// The follow-ups after the first are built while the file is written; together
// they still carry the file exactly, and another request still ends the series.
TEST_P(PackageSelectTest, FollowUpsBuiltWhileTheFileIsWrittenCarryItExactly) {
  FillWide(2500, 1000);  // about 2.5 MB: the first chunk, three built early, the rest
  const Response first = fx_.Send("SELECT_PACKAGE", "select * from {T}wide order by id");
  ASSERT_EQ(first.resultCode, "SUCCESS") << first.errorInfo;
  const std::vector<FollowUp> followUps = CollectFollowUps(fx_.Executor());
  // Each of the five follow-ups repeats the first answer's verify code.
  ASSERT_EQ(followUps.size(), 5u);
  for (const FollowUp& f : followUps) {
    EXPECT_EQ(f.response.resultCode, "SUCCESS");
    EXPECT_EQ(f.response.verifyCode, first.verifyCode);
  }
  const std::string bytes = JoinPayloads(followUps);
  EXPECT_EQ(std::to_string(bytes.size()), AttributeOf(first.text, "recordinfo", "recorddatasize"));
  const DatasetContent file = ReadDataset(bytes);
  ASSERT_TRUE(file.ok) << file.error;
  ASSERT_EQ(file.rows.size(), 2500u);
  // Row 1234 must hold 1000 copies of 'm'.
  EXPECT_EQ(file.rows[1234].values[1].value_or(""), std::string(1000, char('a' + 1234 % 26)));

  // This time the series ends after two of its chunks, while more are still pending.
  ASSERT_EQ(fx_.Send("SELECT_PACKAGE", "select * from {T}wide").resultCode, "SUCCESS");
  fx_.Executor().NextChunk();
  fx_.Executor().NextChunk();
  EXPECT_EQ(fx_.Send("SELECT", "select id from {T}every").recordCount, 3);
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
  EXPECT_FALSE(fs::exists(PackageFile()));
}

TEST_P(PackageSelectTest, AFileThatBreaksOffEndsTheSeriesWithFailMinusOne) {
  FillWide(700, 1000);
  ASSERT_EQ(fx_.Send("SELECT_PACKAGE", "select * from {T}wide").resultCode, "SUCCESS");
  // Cutting the file below one chunk makes the next read short.
  fs::resize_file(PackageFile(), 1000);  // shorter than the chunk the executor expects
  ASSERT_TRUE(fx_.Executor().HasMoreChunks());
  // That follow-up answers FAIL -1 and ends the series instead of sending further chunks.
  const std::string body = fx_.Executor().NextChunk()->TakeBody();
  const Response r = ReadResponse(body);
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -1);
  EXPECT_EQ(r.verifyCode, "7");
  EXPECT_FALSE(fx_.Executor().HasMoreChunks()) << "a broken file must not keep the worker sending";
}

TEST_P(PackageSelectTest, TwoWorkersOnOneInstanceKeepTheirOwnFiles) {
  // A second worker on the same instance, with its own slot text and temp folder.
  TUserInfoHandler users;
  DispatcherContext context;
  context.slotText = "4";
  srv::TXmlQuery other(fx_.Instances(), users, context);
  other.Executor().SetTempFolder(fx_.Root() / "temp");
  ReadResponse(other.ProcessPackage(Package("OPEN_INSTANCE", "work @@  @@  @@ true")));

  ASSERT_EQ(fx_.Send("SELECT_PACKAGE", "select id from {T}every where id = 1").resultCode,
            "SUCCESS");
  const Response second = ReadResponse(other.ProcessPackage(
      Package("SELECT_PACKAGE", fx_.Sql("select id, name from {T}every where id < 3"), "8")));
  ASSERT_EQ(second.resultCode, "SUCCESS") << second.errorInfo;
  // Each worker's package file has its own path, so neither series reads or deletes the other's
  // file.
  EXPECT_NE(fx_.Executor().PackageFilePath(), other.Executor().PackageFilePath());

  const DatasetContent mine = ReadDataset(JoinPayloads(CollectFollowUps(fx_.Executor())));
  const DatasetContent theirs = ReadDataset(JoinPayloads(CollectFollowUps(other.Executor())));
  ASSERT_TRUE(mine.ok) << mine.error;
  ASSERT_TRUE(theirs.ok) << theirs.error;
  EXPECT_EQ(mine.rows.size(), 1u);
  EXPECT_EQ(mine.tables[0].columns.size(), 1u);
  EXPECT_EQ(theirs.rows.size(), 2u);
  EXPECT_EQ(theirs.tables[0].columns.size(), 2u);
  // Once the second worker's series has been sent, its temp folder holds nothing.
  EXPECT_TRUE(fs::is_empty(fx_.Root() / "temp"));
}

TEST_P(PackageSelectTest, ANewClientFindsNoPendingChunks) {
  FillWide(700, 1000);
  ASSERT_EQ(fx_.Send("SELECT_PACKAGE", "select * from {T}wide").resultCode, "SUCCESS");
  const fs::path file = PackageFile();
  // A reset for a new client closes the open series and deletes its file without sending it.
  fx_.Query().Reset();
  EXPECT_FALSE(fx_.Executor().Chunks().IsOpen());
  EXPECT_FALSE(fs::exists(file));
}

// Runs every SELECT_PACKAGE case once per native backend.
INSTANTIATE_TEST_SUITE_P(Backends, PackageSelectTest, ::testing::ValuesIn(NativeBackends()),
                         BackendName);

}  // namespace
}  // namespace scr::test
