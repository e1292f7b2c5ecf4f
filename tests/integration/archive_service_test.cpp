// The document archive through the real service on SQLite and PostgreSQL: load
// modes 0 to 3 with their file names and versions, downloads in chunks, proofs by
// CRC and size, and uploads of two clients at once.
#include <thread>

#include "tests/integration/archive_Support.h"

namespace scr::test {
namespace {

class ArchiveService : public ArchiveFixture {};

TEST_P(ArchiveService, DocumentsGetIdsAndVersionsByLoadMode) {
  auto client = Client();
  const std::string first = RandomBytes(1000, 1);
  const std::string second = RandomBytes(2000, 2);

  // Mode 1: a new document, version 0 as "<id>.0" in the month folder.
  FileAnswer a = client->Upload("report.txt", first, 1);
  ASSERT_EQ(a.resultCode, "SUCCESS");
  const std::string id = a.docId;
  EXPECT_EQ(id.substr(0, 10), TDocIdCreator::MakeDocId(TDocPathHandler::Today(), 0).substr(0, 10));
  const fs::path v0 = MonthFolder() / (id + ".0");
  EXPECT_EQ(ReadAll(v0), first);
  EXPECT_EQ(Versions(id),
            (std::vector<std::vector<std::string>>{{"0", "report.txt", v0.string(), ".txt"}}));

  // The next mode-1 upload draws the next counter value.
  FileAnswer b = client->Upload("it's \"quoted\".pdf", second, 1);
  ASSERT_EQ(b.resultCode, "SUCCESS");
  const std::string other = b.docId;
  EXPECT_EQ(CounterOf(other), CounterOf(id) + 1);
  ASSERT_EQ(Versions(other).size(), 1u);
  EXPECT_EQ(Versions(other)[0][1], "it's \"quoted\".pdf");  // stored as it is
  EXPECT_EQ(Versions(other)[0][3], ".pdf");

  // Mode 2: version 1 as "<id>.1" in the month folder.
  const std::string third = RandomBytes(3000, 3);
  a = client->Upload("report-v2.txt", third, 2, id);
  ASSERT_EQ(a.resultCode, "SUCCESS");
  EXPECT_EQ(a.docId, id);
  const fs::path v1 = MonthFolder() / (id + ".1");
  EXPECT_EQ(ReadAll(v1), third);
  ASSERT_EQ(Versions(id).size(), 2u);
  EXPECT_EQ(Versions(id)[1], (std::vector<std::string>{"1", "report-v2.txt", v1.string(), ".txt"}));

  // Mode 3 with versions 0 and 1: the last version is replaced by "<id>.1" in the
  // archive root.
  const std::string fourth = RandomBytes(4000, 4);
  a = client->Upload("report-v3.doc", fourth, 3, id);
  ASSERT_EQ(a.resultCode, "SUCCESS");
  const fs::path replaced = store_ / (id + ".1");
  EXPECT_EQ(ReadAll(replaced), fourth);
  ASSERT_EQ(Versions(id).size(), 2u);
  EXPECT_EQ(Versions(id)[1],
            (std::vector<std::string>{"1", "report-v3.doc", replaced.string(), ".doc"}));

  // Mode 3 with version 0 only: a row for version 1 whose file is "<id>.0".
  const std::string fifth = RandomBytes(10, 5);
  a = client->Upload("again.pdf", fifth, 3, other);
  ASSERT_EQ(a.resultCode, "SUCCESS");
  ASSERT_EQ(Versions(other).size(), 2u);
  EXPECT_EQ(Versions(other)[1][0], "1");
  EXPECT_EQ(Versions(other)[1][2], (store_ / (other + ".0")).string());
  EXPECT_EQ(ReadAll(store_ / (other + ".0")), fifth);

  // Downloads: mode 1 takes the last version, mode 2 the one asked for.
  Download d = client->Load(id, 1);
  ASSERT_EQ(d.first.resultCode, "SUCCESS");
  EXPECT_EQ(d.first.docId, id + ".1");
  EXPECT_EQ(d.first.extension, ".doc");
  EXPECT_EQ(d.first.fileSize, 4000);
  EXPECT_EQ(d.first.crc, CrcOf(fourth));
  EXPECT_EQ(d.bytes, fourth);
  d = client->Load(id, 2, 0);
  ASSERT_EQ(d.first.resultCode, "SUCCESS");
  EXPECT_EQ(d.first.docId, id + ".0");
  EXPECT_EQ(d.bytes, first);

  // Unknown documents, versions and modes fail.
  EXPECT_EQ(client->Load("D000000000", 1).first.errorCode, -2);
  EXPECT_EQ(client->Load(id, 2, 7).first.errorCode, -2);
  EXPECT_EQ(client->Load(id, 4).first.errorCode, -2);
}

TEST_P(ArchiveService, PlainFilesLiveUnderTheArchiveRoot) {
  auto client = Client();
  const std::string bytes = RandomBytes(777, 7);
  // A missing folder is made only when asked for.
  EXPECT_EQ(client->Upload("sub/deep/x.bin", bytes, 0, "", false).errorCode, -2);
  EXPECT_FALSE(fs::exists(store_ / "sub"));
  FileAnswer a = client->Upload("sub/deep/x.bin", bytes, 0, "", true);
  ASSERT_EQ(a.resultCode, "SUCCESS");
  EXPECT_EQ(ReadAll(store_ / "sub" / "deep" / "x.bin"), bytes);
  // A client's path below its base folder begins with a separator.
  ASSERT_EQ(client->Upload("\\sub\\y.bin", bytes, 0).resultCode, "SUCCESS");
  EXPECT_TRUE(fs::exists(store_ / "sub" / "y.bin"));
  EXPECT_EQ(DocumentRows(), 0);

  Download d = client->Load("sub/deep/x.bin", 0);
  ASSERT_EQ(d.first.resultCode, "SUCCESS");
  EXPECT_EQ(d.first.docId, "sub/deep/x.bin");
  EXPECT_EQ(d.first.extension, "");
  EXPECT_EQ(d.bytes, bytes);
  EXPECT_EQ(d.followUps, 1);
  EXPECT_EQ(client->Load("sub/none.bin", 0).first.errorCode, -2);

  // A file of 0 bytes: BEGIN, FINISH, and a download without follow-ups.
  ASSERT_EQ(client->Upload("empty.dat", "", 0).resultCode, "SUCCESS");
  EXPECT_TRUE(fs::exists(store_ / "empty.dat"));
  EXPECT_EQ(fs::file_size(store_ / "empty.dat"), 0u);
  d = client->Load("empty.dat", 0);
  ASSERT_EQ(d.first.resultCode, "SUCCESS");
  EXPECT_EQ(d.first.fileSize, 0);
  EXPECT_EQ(d.first.crc, 0);
  EXPECT_EQ(d.followUps, 0);
  // Nothing else was sent: the next answer is the next request's.
  const FileAnswer next = client->Ask(client->Next().BuildSql("SHAKEHAND", "0"));
  EXPECT_EQ(next.verifyCode, std::to_string(client->Counter()));
}

// Files of several chunks arrive whole; the follow-ups count ceil(size / 524288).
TEST_P(ArchiveService, LargeFilesKeepTheirCrcAcrossChunks) {
  auto client = Client();
  struct Case {
    size_t size;
    int followUps;
  };
  for (const Case c : {Case{0x80000, 1}, Case{0x80001, 2}, Case{3 * 0x80000 + 12345, 4}}) {
    SCOPED_TRACE(c.size);
    const std::string bytes = RandomBytes(c.size, unsigned(c.size));
    const FileAnswer up = client->Upload("big.bin", bytes, 1);
    ASSERT_EQ(up.resultCode, "SUCCESS");
    EXPECT_EQ(FileCrc32(MonthFolder() / (up.docId + ".0")).crc, CrcOf(bytes));
    const Download d = client->Load(up.docId, 1);
    ASSERT_EQ(d.first.resultCode, "SUCCESS");
    EXPECT_EQ(d.first.fileSize, int64_t(c.size));
    EXPECT_EQ(d.first.crc, CrcOf(bytes));
    EXPECT_EQ(d.followUps, c.followUps);
    EXPECT_EQ(CrcOf(d.bytes), CrcOf(bytes));
    EXPECT_EQ(d.bytes.size(), bytes.size());
  }
}

// A proof that does not hold, or a block without data, files nothing.
TEST_P(ArchiveService, MismatchesAndEmptyBlocksFileNothing) {
  auto client = Client();
  const std::string bytes = RandomBytes(5000, 9);
  struct Case {
    const char* what;
    uint32_t crc;
    uint64_t size;
  };
  for (const Case c :
       {Case{"crc", CrcOf(bytes) ^ 1u, bytes.size()}, Case{"size", CrcOf(bytes), bytes.size() + 1},
        Case{"short", CrcOf(bytes), bytes.size() - 1}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(client->Begin("m.bin", 1).resultCode, "SUCCESS");
    ASSERT_EQ(client->Data("m.bin", bytes).resultCode, "SUCCESS");
    const FileAnswer f = client->Finish("m.bin", c.crc, c.size, 1);
    EXPECT_EQ(f.resultCode, "FAIL");
    EXPECT_EQ(f.errorCode, -2);
  }
  EXPECT_EQ(DocumentRows(), 0);
  EXPECT_FALSE(fs::exists(MonthFolder()) && !fs::is_empty(MonthFolder()));

  ASSERT_EQ(client->Begin("m.bin", 1).resultCode, "SUCCESS");
  EXPECT_EQ(client->Data("m.bin", "").errorCode, -2);  // sent as EMPTY()
  // An unknown load mode files nothing either.
  ASSERT_EQ(client->Data("m.bin", bytes).resultCode, "SUCCESS");
  EXPECT_EQ(client->Finish("m.bin", CrcOf(bytes), bytes.size(), 5).errorCode, -2);
  EXPECT_EQ(DocumentRows(), 0);

  // A block with no upload begun on this worker fails.
  auto fresh = Client();
  EXPECT_EQ(fresh->Data("n.bin", bytes).errorCode, -2);
}

// The temporary copy of an upload goes once it is filed, once FINISH failed, and
// once its client is gone.
TEST_P(ArchiveService, UploadsLeaveNoTemporaryCopy) {
  const fs::path temp = service_->Root() / "temp";
  auto client = Client();
  const std::string bytes = RandomBytes(600 * 1024, 11);
  ASSERT_EQ(client->Upload("kept.bin", bytes, 1).resultCode, "SUCCESS");
  EXPECT_TRUE(fs::is_empty(temp));
  ASSERT_EQ(client->Upload("bad.bin", bytes, 7).errorCode, -2);
  EXPECT_TRUE(fs::is_empty(temp));

  ASSERT_EQ(client->Begin("cut.bin", 1).resultCode, "SUCCESS");
  ASSERT_EQ(client->Data("cut.bin", bytes).resultCode, "SUCCESS");
  EXPECT_FALSE(fs::is_empty(temp));
  client.reset();
  EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(temp); }));
}

// Two clients upload a file of the same name at the same time: each worker has a
// temporary file of its own, and the counter gives each document its own id.
TEST_P(ArchiveService, TwoClientsArchiveAtOnce) {
  auto one = Client();
  auto two = Client();
  const std::string a = RandomBytes(0x80000 + 10, 11);
  const std::string b = RandomBytes(0x80000 + 20, 12);
  ASSERT_EQ(one->Begin("same.bin").resultCode, "SUCCESS");
  ASSERT_EQ(two->Begin("same.bin").resultCode, "SUCCESS");
  ASSERT_EQ(one->Data("same.bin", std::string_view(a).substr(0, 0x80000)).resultCode, "SUCCESS");
  ASSERT_EQ(two->Data("same.bin", std::string_view(b).substr(0, 0x80000)).resultCode, "SUCCESS");
  ASSERT_EQ(one->Data("same.bin", std::string_view(a).substr(0x80000)).resultCode, "SUCCESS");
  ASSERT_EQ(two->Data("same.bin", std::string_view(b).substr(0x80000)).resultCode, "SUCCESS");
  const FileAnswer fa = one->Finish("same.bin", CrcOf(a), a.size());
  const FileAnswer fb = two->Finish("same.bin", CrcOf(b), b.size());
  ASSERT_EQ(fa.resultCode, "SUCCESS");
  ASSERT_EQ(fb.resultCode, "SUCCESS");
  EXPECT_NE(fa.docId, fb.docId);
  EXPECT_EQ(ReadAll(MonthFolder() / (fa.docId + ".0")), a);
  EXPECT_EQ(ReadAll(MonthFolder() / (fb.docId + ".0")), b);

  // Uploads in parallel threads draw distinct ids.
  constexpr int kPerClient = 6;
  std::vector<std::string> ids[2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      auto client = std::make_unique<ArchiveClient>();
      if (!client->Connect(*service_)) return;
      for (int i = 0; i < kPerClient; ++i) {
        const FileAnswer f = client->Upload("p.bin", RandomBytes(100, unsigned(t * 100 + i)), 1);
        if (f.resultCode == "SUCCESS") ids[t].push_back(f.docId);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(ids[0].size(), size_t(kPerClient));
  ASSERT_EQ(ids[1].size(), size_t(kPerClient));
  std::vector<std::string> all = ids[0];
  all.insert(all.end(), ids[1].begin(), ids[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
  EXPECT_EQ(DocumentRows(), 2 + 2 * kPerClient);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveService, ::testing::ValuesIn(ArchiveBackends()),
                         ArchiveBackendName);
INSTANTIATE_TEST_SUITE_P(Tls, ArchiveService,
                         ::testing::Values(ArchiveBackend{"Sqlite", false, true}),
                         ArchiveBackendName);

}  // namespace
}  // namespace scr::test
