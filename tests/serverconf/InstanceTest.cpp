/*
 * Tests TInstance saving and TInstanceCollection loading against their files on disk. Each
 * instance is a GB18030 XML file named after the instance, with a scheme file named with an _sln
 * suffix beside it, and the folder's instance.ini lists the instance files one per CR LF line.
 * Saving writes both files and limits the instance file to its owner. The collection loads the
 * list, reads each named file and attaches its schemes, and finds instances by name in any letter
 * case or by index. Removing rewrites the list but leaves the instance file, and names that are
 * not plain file names are refused.
 */
#include "serverconf/Instance.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "serverconf/InstanceCollection.h"

namespace scr {
namespace {

// Sets every field the save writes, giving the byte-for-byte test and the round-trip test one
// shared sample.
TInstance SampleInstance(const std::filesystem::path& folder) {
  TInstance in;
  in.name = "sales";
  in.note = "销售库";
  in.database = "salesdb";
  in.server = "db1";
  in.user = "sa";
  in.password = "pw";
  in.kind = 9;
  in.tranTimeout = 30;
  in.securityLevel = 2;
  in.storePath = "/srv/docs";
  in.defaultPath = "/srv/cache";
  in.autoCreateFolder = true;
  in.folderPerUser = false;
  in.wantVerify = true;
  in.folder = folder;
  in.storeMode = 1;
  in.realSync = true;
  return in;
}

TEST(InstanceTest, WritesSixLinesByteForByte) {
  test::TempDir dir;
  TInstance in = SampleInstance(dir.Path());
  ASSERT_TRUE(in.Save());
  EXPECT_EQ(in.file, dir / "sales.xml");
  // The layout is exact: two spaces after the first attribute of each opening tag, CR LF line
  // ends, and datasetfile derived as the instance name plus _sln.xml; attribute spellings such as
  // autcreatefolder must stay as written.
  const std::string expected =
      "<instance instancename=\"sales\"  note=\"销售库\" securitylevel=\"2\" wantverify=\"true\" "
      "realsync=\"true\" datasetfile=\"sales_sln.xml\">\r\n"
      "  <database dbtype=\"9\"  dbserver=\"db1\" dbname=\"salesdb\" dbuser=\"sa\" "
      "dbpassword=\"pw\" trantimeout=\"30\">\r\n"
      "  </database>\r\n"
      "  <filestore storepath=\"/srv/docs\"  autcreatefolder=\"true\" createfoldbyuser=\"false\" "
      "defaultpath=\"/srv/cache\" storemode=\"1\">\r\n"
      "  </filestore>\r\n"
      "</instance>\r\n";
  // The file is compared with the expected UTF-8 text converted to GB18030, so the note must be
  // written in that encoding.
  EXPECT_EQ(test::ReadBytes(dir / "sales.xml"), Utf8ToGb18030(expected));
  // the password is in the file: owner-only access; the scheme file is written too
  EXPECT_EQ(test::FileMode(dir / "sales.xml"), 0600u);
  EXPECT_TRUE(std::filesystem::exists(dir / "sales_sln.xml"));
}

TEST(InstanceTest, SavedInstanceLoadsBackThroughTheCollection) {
  test::TempDir dir;
  TInstanceCollection instances;
  instances.SetFolder(dir.Path());
  // One scheme with one table is added before saving so the reload can show that the scheme file
  // is read back through the instance.
  auto in = std::make_unique<TInstance>(SampleInstance(dir.Path()));
  TSln& sln = in->schemes.Add();
  sln.slnId = "s";
  sln.AddTab().commandText = "select 1";
  TInstance& added = instances.Add(std::move(in));
  // Save writes the instance file and SaveList writes instance.ini; the load below needs both.
  ASSERT_TRUE(added.Save());
  ASSERT_TRUE(instances.SaveList());
  EXPECT_EQ(test::ReadBytes(dir / "instance.ini"), "sales.xml\r\n");

  TInstanceCollection loaded;
  // A fresh collection loads from the folder and must return each field of the sample, plus the
  // instance file path and the scheme file path.
  ASSERT_TRUE(loaded.Load(dir.Path()));
  ASSERT_EQ(loaded.Count(), 1);
  const TInstance& got = *loaded.At(0);
  const TInstance want = SampleInstance(dir.Path());
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.note, want.note);
  EXPECT_EQ(got.database, want.database);
  EXPECT_EQ(got.server, want.server);
  EXPECT_EQ(got.user, want.user);
  EXPECT_EQ(got.password, want.password);
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.tranTimeout, want.tranTimeout);
  EXPECT_EQ(got.securityLevel, want.securityLevel);
  EXPECT_EQ(got.storePath, want.storePath);
  EXPECT_EQ(got.defaultPath, want.defaultPath);
  EXPECT_EQ(got.autoCreateFolder, want.autoCreateFolder);
  EXPECT_EQ(got.folderPerUser, want.folderPerUser);
  EXPECT_EQ(got.wantVerify, want.wantVerify);
  EXPECT_EQ(got.storeMode, want.storeMode);
  EXPECT_EQ(got.realSync, want.realSync);
  EXPECT_EQ(got.file, dir / "sales.xml");
  EXPECT_EQ(got.schemes.FilePath(), dir / "sales_sln.xml");
  ASSERT_EQ(got.schemes.Count(), 1);
  EXPECT_EQ(got.schemes.Sln(0)->Tab(0)->commandText, "select 1");
}

TEST(InstanceTest, LoadsTheHandWrittenList) {
  test::TempDir dir;
  // Works on a copy of the fixture folder, so tests that edit or rewrite its files leave the
  // shared one unchanged.
  const auto folder = dir.CopyFixture("instances");
  TInstanceCollection instances;
  ASSERT_TRUE(instances.Load(folder));
  // comment lines, a line with "#" after the name and a missing file are skipped
  EXPECT_EQ(instances.InstanceListText(), "sales,仓库,bare");

  // names are found whatever their letter case
  const TInstance* sales = instances.Find("SALES");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->note, "销售库");
  EXPECT_EQ(sales->kind, 9);
  EXPECT_EQ(sales->server, "127.0.0.1:5432");
  EXPECT_EQ(sales->password, "p&amp;w");  // values are not unescaped
  EXPECT_EQ(sales->tranTimeout, 30);
  EXPECT_EQ(sales->securityLevel, 2);
  EXPECT_FALSE(sales->wantVerify);  // only the exact text "true" is true
  EXPECT_TRUE(sales->realSync);
  EXPECT_TRUE(sales->folderPerUser);
  EXPECT_EQ(sales->storeMode, 1);
  EXPECT_EQ(sales->StoreRoot(), "/srv/docs");
  // folder is set to the folder the list was loaded from.
  EXPECT_EQ(sales->folder, folder);
  ASSERT_EQ(sales->schemes.Count(), 1);  // datasetfile names an existing file
  EXPECT_EQ(sales->schemes.Sln(0)->slnId, "S1");

  const TInstance* stock = instances.Find("仓库");
  ASSERT_NE(stock, nullptr);
  EXPECT_TRUE(stock->wantVerify);
  EXPECT_EQ(stock->storeMode, 0);  // malformed storemode ignored
  // The scheme path is the instance name plus _sln.xml in the folder, even though no schemes are
  // read for this instance.
  EXPECT_EQ(stock->schemes.FilePath(), folder / "仓库_sln.xml");
  EXPECT_EQ(stock->schemes.Count(), 0);

  // an empty-element database tag is not read
  const TInstance* bare = instances.Find("Bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->kind, 0);
  EXPECT_EQ(bare->server, "");
  EXPECT_EQ(bare->database, "");
  EXPECT_EQ(bare->user, "");

  EXPECT_EQ(instances.Find("old"), nullptr);
  // At returns null for any index outside 0 to Count()-1; three instances are loaded here.
  EXPECT_EQ(instances.At(3), nullptr);
  EXPECT_EQ(instances.At(-1), nullptr);
}

TEST(InstanceTest, MalformedIntegerEndsTheLoadKeepingEarlierInstances) {
  test::TempDir dir;
  const auto folder = dir.CopyFixture("instances");
  auto text = test::ReadBytes(folder / "bare.xml");
  // Replaces the 17-character attribute securitylevel="0" with a non-numeric one of the same
  // length in the last listed file.
  text.replace(text.find("securitylevel=\"0\""), 17, "securitylevel=\"x\"");
  test::WriteBytes(folder / "bare.xml", text);
  TInstanceCollection instances;
  // Load reports failure and its error names the file, yet the instances read before that file
  // stay in the collection.
  EXPECT_FALSE(instances.Load(folder));
  EXPECT_NE(instances.LastError().find("bare.xml"), std::string::npos);
  EXPECT_EQ(instances.InstanceListText(), "sales,仓库");
}

TEST(InstanceTest, MissingListGivesAnEmptyCollection) {
  test::TempDir dir;
  TInstanceCollection instances;
  // Without instance.ini the load fails and the collection stays empty, so the list text is empty
  // too.
  EXPECT_FALSE(instances.Load(dir.Path()));
  EXPECT_EQ(instances.Count(), 0);
  EXPECT_EQ(instances.InstanceListText(), "");
}

TEST(InstanceTest, RemoveRewritesTheListAndKeepsTheFile) {
  test::TempDir dir;
  const auto folder = dir.CopyFixture("instances");
  TInstanceCollection instances;
  ASSERT_TRUE(instances.Load(folder));
  ASSERT_TRUE(instances.Remove(instances.Find("sales")));
  // Remove refuses a null instance.
  EXPECT_FALSE(instances.Remove(nullptr));
  // The rewritten list keeps the remaining files in their order; it is read back as GB text
  // because one name is not ASCII.
  EXPECT_EQ(test::ReadGbText(folder / "instance.ini"), "仓库.xml\r\nbare.xml\r\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "sales.xml"));
}

}  // namespace
}  // namespace scr

namespace scr {
namespace {

TEST(InstanceTest, NamesThatAreNoFileNamesAreNotSaved) {
  test::TempDir dir;
  // Empty names, parent references and names with a slash all fail Save; the check after the loop
  // shows that "../escape" wrote nothing outside the folder.
  for (const char* name : {"", "..", "../escape", "a/b"}) {
    TInstance in;
    in.name = name;
    in.folder = dir / "instances";
    EXPECT_FALSE(in.Save()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.xml"));
}

}  // namespace
}  // namespace scr
