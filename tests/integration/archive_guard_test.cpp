// Paths that requests name stay inside their folders: the archive root for plain
// files and for the ids of new versions, the store folder for plain downloads, the
// temporary folder for uploads in progress. "..", absolute paths and links are
// refused, and nothing outside is written.
#include "service/ServiceFileTag.h"
#include "tests/integration/archive_Support.h"

namespace scr::test {
namespace {

class ArchiveGuard : public ArchiveFixture {};

TEST_P(ArchiveGuard, PlainFileNamesCannotLeaveTheArchiveRoot) {
  fs::create_directory_symlink(outside_, store_ / "link");
  WriteAll(outside_ / "secret.txt", "secret");
  auto client = Client();
  const std::string bytes = "payload";
  for (const std::string name : {"../escape.txt", "sub/../../escape.txt", "..\\escape.txt",
                                 "C:\\escape.txt", "\\\\server\\share\\escape.txt",
                                 "//server/escape.txt", "link/escape.txt", "link/new/escape.txt"}) {
    SCOPED_TRACE(name);
    for (const bool createDir : {false, true}) {
      const FileAnswer f = client->Upload(name, bytes, 0, "", createDir);
      EXPECT_EQ(f.resultCode, "FAIL");
      EXPECT_EQ(f.errorCode, -2);
    }
    const Download d = client->Load(name, 0);
    EXPECT_EQ(d.first.errorCode, -2);
    EXPECT_TRUE(d.bytes.empty());
  }
  EXPECT_FALSE(fs::exists(service_->Root() / "escape.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "new"));
  EXPECT_EQ(client->Load("link/secret.txt", 0).first.errorCode, -2);
  EXPECT_EQ(client->Load("../outside/secret.txt", 0).first.errorCode, -2);
  // A link in place of the file itself is refused too.
  fs::create_symlink(outside_ / "secret.txt", store_ / "alias.txt");
  EXPECT_EQ(client->Load("alias.txt", 0).first.errorCode, -2);
  EXPECT_EQ(client->Upload("alias.txt", bytes, 0).errorCode, -2);
  EXPECT_EQ(ReadAll(outside_ / "secret.txt"), "secret");
}

TEST_P(ArchiveGuard, DocumentIdsOfNewVersionsNameFilesOfTheArchive) {
  auto client = Client();
  for (const int mode : {2, 3}) {
    for (const std::string id : {"../../escape", "../escape", "x/../../../escape"}) {
      SCOPED_TRACE(std::to_string(mode) + " " + id);
      EXPECT_EQ(client->Upload("doc.txt", "bytes", mode, id).errorCode, -2);
    }
  }
  EXPECT_EQ(DocumentRows(), 0);
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(service_->Root()))
    if (entry.path().filename().string().find("escape") != std::string::npos)
      found.push_back(entry.path());
  EXPECT_TRUE(found.empty()) << found.front();
}

TEST_P(ArchiveGuard, UploadsStayInTheTemporaryFolderOfTheirWorker) {
  auto client = Client();
  // Names are reduced to their last part, which may not be "..".
  for (const std::string name : {"..", "../..", "C:\\x.txt", "//x.txt", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(client->Begin(name).errorCode, -2);
  }
  // A link planted under a worker's temporary name is not written through.
  WriteAll(outside_ / "victim.txt", "keep");
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const std::string tag = TServiceFileTag::Make(host, service_->Child());
  for (int slot = 1; slot <= 20; ++slot)
    fs::create_symlink(
        outside_ / "victim.txt",
        service_->Root() / "temp" / ("upload" + std::to_string(slot) + "_" + tag + "_victim.txt"));
  EXPECT_EQ(client->Begin("victim.txt").errorCode, -2);
  EXPECT_EQ(client->Data("victim.txt", "overwrite").errorCode, -2);
  EXPECT_EQ(ReadAll(outside_ / "victim.txt"), "keep");

  // A path's folder part is dropped for the temporary file, never followed.
  ASSERT_EQ(client->Upload("/any/folder/ok.txt", "ok", 1).resultCode, "SUCCESS");
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveGuard, ::testing::ValuesIn(ArchiveBackends()),
                         ArchiveBackendName);
INSTANTIATE_TEST_SUITE_P(Tls, ArchiveGuard,
                         ::testing::Values(ArchiveBackend{"Sqlite", false, true}),
                         ArchiveBackendName);

}  // namespace
}  // namespace scr::test
