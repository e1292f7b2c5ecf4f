// The real scrivanesrv with its temporary folder, archive store or log folder on a
// small file system that fills up during the work: what failed answers FAIL with
// its reason and leaves nothing behind, nothing stored earlier is damaged, and the
// service goes on serving once there is room again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/integration/archive_Support.h"
#include "tests/support/SmallFileSystem.h"

namespace scr::test {
namespace {

constexpr size_t kSmall = 1024 * 1024;

class FullDisk : public ArchiveFixture {
 protected:
  // Mounts a small file system on one of the service's folders.
  SmallFileSystem* Small(const fs::path& folder) {
    disk_ = std::make_unique<SmallFileSystem>(folder, kSmall);
    return disk_->Mounted() ? disk_.get() : nullptr;
  }
  // The files of a folder but the filler.
  static std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().filename() != ".filler")
        names.push_back(entry.path().lexically_relative(folder).string());
    return names;
  }
  // Unmounted before the staged tree goes, so that no mount point stays behind.
  void TearDown() override {
    disk_.reset();
    ArchiveFixture::TearDown();
  }
  std::string ErrorText(ArchiveClient& client) { return client.Reader().Rec().errorText; }

  std::unique_ptr<SmallFileSystem> disk_;
};

TEST_P(FullDisk, AnUploadThatFillsTheTemporaryFolderFailsAndLeavesNothing) {
  SmallFileSystem* temp = Small(service_->Root() / "temp");
  if (!temp) GTEST_SKIP() << disk_->Reason();
  auto client = Client();
  const std::string big = RandomBytes(3 * kSmall, 1);
  const FileAnswer failed = client->Upload("big.bin", big, 1);
  EXPECT_EQ(failed.resultCode, "FAIL");
  EXPECT_EQ(failed.errorCode, -2);
  EXPECT_NE(ErrorText(*client).find("No space left on device"), std::string::npos)
      << ErrorText(*client);
  EXPECT_EQ(DocumentRows(), 0);
  EXPECT_TRUE(FilesIn(temp->Folder()).empty());
  EXPECT_TRUE(FilesIn(store_).empty());
  EXPECT_TRUE(service_->LogReaches("上传文件<big.bin>失败: cannot write"));

  // The space came back with the partial copy: the next upload goes through.
  const std::string small = RandomBytes(100 * 1024, 2);
  const FileAnswer stored = client->Upload("small.bin", small, 1);
  ASSERT_EQ(stored.resultCode, "SUCCESS");
  EXPECT_EQ(client->Load(stored.docId, 1).bytes, small);
  EXPECT_TRUE(FilesIn(temp->Folder()).empty());
}

TEST_P(FullDisk, AFullArchiveStoreFilesNothingAndKeepsWhatItHolds) {
  SmallFileSystem* store = Small(store_);
  if (!store) GTEST_SKIP() << disk_->Reason();
  auto client = Client();
  const std::string first = RandomBytes(100 * 1024, 3);
  const FileAnswer kept = client->Upload("first.bin", first, 1);
  ASSERT_EQ(kept.resultCode, "SUCCESS");
  const auto storedFiles = FilesIn(store_);
  ASSERT_TRUE(store->Fill());

  struct Case {
    const char* name;
    int mode;
    std::string docId;
  };
  for (const Case& c : {Case{"new document", 1, ""}, Case{"new version", 2, kept.docId},
                        Case{"replaced version", 3, kept.docId}, Case{"plain file", 0, ""}}) {
    SCOPED_TRACE(c.name);
    const FileAnswer failed =
        client->Upload("second.bin", RandomBytes(200 * 1024, 4), c.mode, c.docId);
    EXPECT_EQ(failed.resultCode, "FAIL");
    EXPECT_NE(ErrorText(*client).find("cannot "), std::string::npos) << ErrorText(*client);
    EXPECT_EQ(DocumentRows(), 1);
    EXPECT_EQ(FilesIn(store_), storedFiles);
    EXPECT_TRUE(FilesIn(service_->Root() / "temp").empty());
  }
  EXPECT_TRUE(service_->LogReaches("上传文件<second.bin>失败: ", 4));
  EXPECT_EQ(client->Load(kept.docId, 1).bytes, first);

  store->Free();
  const FileAnswer after = client->Upload("second.bin", RandomBytes(200 * 1024, 5), 2, kept.docId);
  EXPECT_EQ(after.resultCode, "SUCCESS");
  EXPECT_EQ(DocumentRows(), 2);
}

TEST_P(FullDisk, APackagedAnswerThatFillsTheTemporaryFolderFailsAndRemovesItsFile) {
  SmallFileSystem* temp = Small(service_->Root() / "temp");
  if (!temp) GTEST_SKIP() << disk_->Reason();
  const std::string rows =
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < %d) "
      "select i, '" +
      std::string(200, 'p') + "' as body from n";
  auto sql = [&](int count) {
    std::string text = rows;
    text.replace(text.find("%d"), 2, std::to_string(count));
    return text;
  };
  auto client = Client();
  const FileAnswer failed = client->Ask(client->Next().BuildSql("SELECT_PACKAGE", sql(50000)));
  EXPECT_EQ(failed.resultCode, "failt!");
  EXPECT_EQ(failed.errorCode, -8);
  EXPECT_TRUE(FilesIn(temp->Folder()).empty());
  EXPECT_TRUE(service_->LogReaches("保存内存集时出现错误: cannot write"));

  auto next = Client();
  const FileAnswer small = next->Ask(next->Next().BuildSql("SELECT_PACKAGE", sql(10)));
  EXPECT_EQ(small.resultCode, "SUCCESS");
}

TEST_P(FullDisk, AFullLogFolderHoldsUpNoRequestAndCountsWhatItDropped) {
  SmallFileSystem* logs = Small(service_->Root() / "logs");
  if (!logs) GTEST_SKIP() << disk_->Reason();
  ASSERT_TRUE(logs->Fill());
  // Each failed statement logs a line; more than the last page of the file holds.
  auto client = Client();
  const std::string sql = "select * from nosuch" + std::string(300, 'x');
  auto failing = [&] { return client->Ask(client->Next().BuildSql("SELECT", sql)); };
  // The writer takes its lines in batches a tenth of a second apart: go on for a
  // few batches while the disk is full.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  for (int i = 0; i < 100 || std::chrono::steady_clock::now() < until; ++i)
    ASSERT_EQ(failing().resultCode, "FAIL");
  EXPECT_EQ(client->Upload("doc.bin", "bytes", 1).resultCode, "SUCCESS");
  logs->Free();
  failing();
  EXPECT_TRUE(service_->LogReaches("日志丢弃了"));
  EXPECT_TRUE(service_->LogReaches("nosuch"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FullDisk, ::testing::Values(ArchiveBackends().front()),
                         ArchiveBackendName);

}  // namespace
}  // namespace scr::test
