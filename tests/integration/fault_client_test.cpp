// Clients that die half-way: in the middle of an upload, of a download and of a
// packaged answer, ending with a reset (a killed process with unread input) or an
// orderly close. The service frees the worker, leaves no trace of the broken
// transfer (no document, no stored file, no package file; the upload's temporary
// file stays, as after every upload, until the worker's next upload of that name)
// and the worker's next client finds everything as if nothing had happened. Also: the temporary
// folder becomes unusable while the service runs.
#include <gtest/gtest.h>

#include "protocol/ZlibCodec.h"
#include "tests/integration/archive_Support.h"
#include "tests/integration/hostile_Support.h"

namespace scr::test {
namespace {

// How a client process ends: killed with input it never read (the kernel resets
// the connection) or closing its socket in order.
struct ClientEnd {
  const char* name;
  bool reset;
};
const ClientEnd kEnds[] = {{"reset", true}, {"orderly close", false}};

void EndConnection(TcpSocket& socket, bool reset) {
  if (reset) {
    const linger hard{1, 0};
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  socket.Close();
}

class FaultClient : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A dataset file of many chunks that compress badly, more than the socket
    // buffers on the way hold.
    ASSERT_TRUE(direct_->Execute("create table rows_of_text (id integer, body text)"));
    ASSERT_TRUE(direct_->Execute(
        "insert into rows_of_text with recursive c(x) as (select 1 union all select x + 1 "
        "from c where x < 100000) select x, hex(randomblob(48)) from c"));
  }

  // A client whose receive buffer is small, so that a transfer to it is still
  // under way when it dies.
  std::unique_ptr<ArchiveClient> SlowReader() {
    auto client = std::make_unique<ArchiveClient>();
    client->Bridge().Socket().SetBufferSizes(4096);
    EXPECT_TRUE(client->Connect(*service_));
    return client;
  }

  int EndedConnections() const { return service_->CountInLog("网络错误！"); }

  // Ends the client's connection and waits until the service has let go of it, so
  // that the next count of ended connections is exact.
  void EndAndWait(ArchiveClient& client, bool reset) {
    const int ended = EndedConnections();
    EndConnection(client.Bridge().Socket(), reset);
    ASSERT_TRUE(service_->LogReaches("网络错误！", ended + 1));
  }

  // Regular files below folder (the folder itself may be gone).
  static std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(it->path());
    }
    return files;
  }
  fs::path TempFolder() const { return service_->Root() / "temp"; }

  // A SELECT_PACKAGE whose first package and follow-ups are read whole.
  std::string PackagedAnswer(ArchiveClient& client, int* followUps) {
    std::string bytes;
    const std::string first = Utf8ToGb18030(
        client.Next().BuildSql("SELECT_PACKAGE", "select * from rows_of_text order by id"));
    if (!client.Bridge().SendPackage(first)) return {};
    ResponseReader reader;
    reader.SetRecordDataSink([&bytes](std::string_view hex) { bytes.append(hex); });
    std::string raw;
    if (client.Bridge().ReceivePackage(raw) != TdbProxySvBridge::kOk) return {};
    reader.ReadResponse(Gb18030ToUtf8(raw));
    if (reader.Rec().errorCode != 0) return "FAIL " + reader.Rec().errorText;
    *followUps = 0;
    while (static_cast<int64_t>(bytes.size() / 2) < reader.RecordDataSize()) {
      if (client.Bridge().ReceivePackage(raw) != TdbProxySvBridge::kOk) return {};
      reader.ReadResponse(Gb18030ToUtf8(raw));
      ++*followUps;
    }
    return bytes;
  }
};

TEST_P(FaultClient, AClientKilledInTheMiddleOfAnUploadLeavesNoTrace) {
  const std::string bytes = RandomBytes(3 * ArchiveClient::kBlock, 7);
  for (const ClientEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    {
      auto client = Client();
      ASSERT_EQ(client->Begin("big.bin").errorCode, 0);
      ASSERT_EQ(client->Data("big.bin", bytes.substr(0, ArchiveClient::kBlock)).errorCode, 0);
      // Half of the next block's packet is out when the client dies.
      const std::string packet = RawPacket(ZlibCompress(Utf8ToGb18030(client->Next().BuildFileData(
          "FILE_SEND_DATA", "big.bin", bytes.substr(ArchiveClient::kBlock, ArchiveClient::kBlock),
          0, 0))));
      ASSERT_TRUE(client->Bridge().Socket().SendText(packet.substr(0, packet.size() / 2)));
      EndAndWait(*client, end.reset);
    }
    EXPECT_EQ(DocumentRows(), 0);
    EXPECT_TRUE(FilesBelow(store_).empty());

    // The same worker takes the next client, whose upload of the same name is its own.
    auto next = Client();
    const std::string other = RandomBytes(ArchiveClient::kBlock + 99, 8);
    const FileAnswer up = next->Upload("big.bin", other, 1);
    ASSERT_EQ(up.resultCode, "SUCCESS");
    const Download d = next->Load(up.docId, 1);
    EXPECT_EQ(d.first.crc, CrcOf(other));
    EXPECT_EQ(CrcOf(d.bytes), CrcOf(other));
    EXPECT_EQ(next->Ask(next->Next().BuildSql("DELETE", "delete from qbs_doc")).resultCode,
              "SUCCESS");
    for (const fs::path& file : FilesBelow(store_)) fs::remove(file);
    EndAndWait(*next, false);
  }
}

TEST_P(FaultClient, AClientKilledInTheMiddleOfADownloadLeavesTheDocumentWhole) {
  const std::string bytes = RandomBytes(16 * ArchiveClient::kBlock + 5, 9);
  std::string id;
  {
    auto client = Client();
    const FileAnswer up = client->Upload("doc.bin", bytes, 1);
    ASSERT_EQ(up.resultCode, "SUCCESS");
    id = up.docId;
    EndAndWait(*client, false);
  }
  for (const ClientEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    {
      auto client = SlowReader();
      // Only the first package is read; the follow-ups keep coming when it dies.
      const FileAnswer first =
          client->Ask(client->Next().BuildFileLoad("FILE_LOAD_BEGIN", id, 0, 1, id));
      ASSERT_EQ(first.resultCode, "SUCCESS");
      EndAndWait(*client, end.reset);
    }
    auto next = Client();
    const Download d = next->Load(id, 1);
    ASSERT_EQ(d.first.resultCode, "SUCCESS");
    EXPECT_EQ(CrcOf(d.bytes), CrcOf(bytes));
    EXPECT_EQ(FileCrc32(MonthFolder() / (id + ".0")).crc, CrcOf(bytes));
    EndAndWait(*next, false);
  }
}

TEST_P(FaultClient, AClientKilledInTheMiddleOfAPackagedAnswerLeavesNoPackageFile) {
  int followUps = 0;
  std::string whole;
  {
    auto client = Client();
    whole = PackagedAnswer(*client, &followUps);
    ASSERT_GE(followUps, 3) << whole.substr(0, 200);
    EndAndWait(*client, false);
  }
  for (const ClientEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    {
      auto client = SlowReader();
      ASSERT_TRUE(client->Bridge().SendPackage(Utf8ToGb18030(
          client->Next().BuildSql("SELECT_PACKAGE", "select * from rows_of_text order by id"))));
      std::string raw;
      ASSERT_EQ(client->Bridge().ReceivePackage(raw), TdbProxySvBridge::kOk);
      EndAndWait(*client, end.reset);
    }
    EXPECT_TRUE(FilesBelow(TempFolder()).empty()) << FilesBelow(TempFolder()).front();
    auto next = Client();
    int again = 0;
    EXPECT_EQ(PackagedAnswer(*next, &again), whole);
    EXPECT_EQ(again, followUps);
    EndAndWait(*next, false);
  }
}

// The temporary folder turns into something no file can be made in while the
// service runs: uploads and packaged answers fail with a reason, everything else
// goes on, and once the folder is back they work again.
TEST_P(FaultClient, AnUnusableTemporaryFolderFailsOnlyWhatNeedsIt) {
  auto client = Client();
  int followUps = 0;
  const std::string whole = PackagedAnswer(*client, &followUps);
  ASSERT_FALSE(whole.empty());

  fs::rename(TempFolder(), service_->Root() / "temp.away");
  std::ofstream(TempFolder()) << "a file where the folder was";

  EXPECT_EQ(PackagedAnswer(*client, &followUps).rfind("FAIL ", 0), 0u);
  const FileAnswer up = client->Upload("x.bin", "some bytes", 1);
  EXPECT_TRUE(up.answered);
  EXPECT_NE(up.resultCode, "SUCCESS");
  EXPECT_EQ(DocumentRows(), 0);
  EXPECT_TRUE(FilesBelow(store_).empty());
  // Statements and a second client are not affected.
  EXPECT_EQ(client->Ask(client->Next().BuildSql("SELECT", "select count(*) from rows_of_text"))
                .resultCode,
            "SUCCESS");
  auto other = Client();
  EXPECT_TRUE(ProcessAlive(service_->Child()));

  fs::remove(TempFolder());
  fs::rename(service_->Root() / "temp.away", TempFolder());
  EXPECT_EQ(PackagedAnswer(*client, &followUps), whole);
  EXPECT_EQ(client->Upload("x.bin", "some bytes", 1).resultCode, "SUCCESS");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FaultClient, ::testing::Values(ArchiveBackend{"Sqlite", false}),
                         ArchiveBackendName);

}  // namespace
}  // namespace scr::test
