/*
 * Tests TRegRecord, the server parameter record kept in the [Params] section of an INI file, and
 * ServerFolders, which derives the server's folders from the service path. Load matches section
 * and keys in any letter case, fills defaults for missing keys and writes most of them back, and
 * creates the file with owner-only access when it is absent. Save writes the keys in a fixed
 * order. TLBCipher is involved for some values: ServerIP is read by deciphering, DataBasePassword
 * is enciphered on save, and TimeOut is read but Save leaves its stored value as it was.
 */
#include "serverconf/RegRecord.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "common/LBCipher.h"
#include "platform/IniFile.h"
#include "serverconf/ServerFolders.h"

namespace scr {
namespace {

using Keys = std::vector<std::string>;

// The key order Save writes, which the first load also writes; TimeOut comes after these keys.
const Keys kSaveOrder = {"GSFLAG",
                         "GSName",
                         "ServerIP",
                         "LoginID",
                         "LoginPassword",
                         "TransPort",
                         "TransMaxLink",
                         "TransMaxWaitTime",
                         "TransMaxHoldTime",
                         "RunWithWindows",
                         "StartMin",
                         "StartTransService",
                         "RemoteService",
                         "ODBCDSN",
                         "DataBaseName",
                         "DataBaseIP",
                         "DataBaseLoginID",
                         "DataBasePassword",
                         "AgentPort",
                         "Buffer_Size",
                         "MinMem",
                         "DataBaseConnectionName",
                         "MaxConnections",
                         "CompressLevel",
                         "FirstPackageTimeout",
                         "MaxConnectionsPerAddress",
                         "TransBindAddress",
                         "TlsPort",
                         "TlsCertificate",
                         "TlsKey",
                         "TlsClientCA",
                         "MetricsPort",
                         "MetricsBindAddress"};

// Reads one stored value; "<missing>" comes back when the key is absent, so tests can tell a
// missing key from an empty one.
std::string Value(const std::filesystem::path& file, const char* key) {
  return IniFile(file).ReadString("Params", key, "<missing>");
}

TEST(RegRecordTest, FirstLoadCreatesTheFile) {
  test::TempDir dir;
  const auto file = dir / "conf.ini";
  TRegRecord r;
  ASSERT_TRUE(r.Load(file));

  // A first load writes every saved key and then TimeOut.
  Keys expected = kSaveOrder;
  expected.push_back("TimeOut");
  EXPECT_EQ(IniFile(file).Keys("Params"), expected);
  EXPECT_EQ(test::FileMode(file), 0600u);

  EXPECT_EQ(r.GSFlag, "");
  EXPECT_EQ(r.ServerIP, "");
  EXPECT_EQ(r.TransPort, "6081");
  EXPECT_EQ(r.TransMaxLink, 5);
  EXPECT_EQ(r.TransMaxWaitTime, 300);
  EXPECT_EQ(r.TransMaxHoldTime, 5);
  EXPECT_TRUE(r.RunWithWindows);
  EXPECT_TRUE(r.StartMin);
  EXPECT_TRUE(r.StartTransService);
  EXPECT_FALSE(r.RemoteService);
  EXPECT_EQ(r.AgentPort, "6082");
  // When there is no file at all, Buffer_Size and MinMem default to 0, while the test below shows
  // that a file lacking them gives 8192 and 60.
  EXPECT_EQ(r.Buffer_Size, 0);
  EXPECT_EQ(r.MinMem, 0);
  EXPECT_EQ(r.TimeOut, 60);
  EXPECT_EQ(r.MaxConnections, 200);
  // CompressLevel defaults to automatic, stored as the text auto.
  EXPECT_TRUE(r.CompressLevel.IsAuto());
  EXPECT_EQ(r.FirstPackageTimeout, 10);
  EXPECT_EQ(r.MaxConnectionsPerAddress, 0);
  EXPECT_EQ(r.DataBaseConnectionName, "");
  EXPECT_EQ(r.TlsPort, "0");
  EXPECT_EQ(r.TransBindAddress, "");
  EXPECT_EQ(r.MetricsPort, "0");
  EXPECT_EQ(r.MetricsBindAddress, "127.0.0.1");

  EXPECT_EQ(Value(file, "TransPort"), "6081");
  EXPECT_EQ(Value(file, "RunWithWindows"), "1");
  EXPECT_EQ(Value(file, "RemoteService"), "0");
  EXPECT_EQ(Value(file, "Buffer_Size"), "0");
  EXPECT_EQ(Value(file, "MinMem"), "0");
  EXPECT_EQ(Value(file, "TimeOut"), "60");
  EXPECT_EQ(Value(file, "DataBasePassword"), "");
  EXPECT_EQ(Value(file, "CompressLevel"), "auto");
}

TEST(RegRecordTest, CompressLevelReadsAutoOrOneLevel) {
  const struct {
    const char* stored;
    int level;
  } cases[] = {{"auto", CompressLevel::kAuto}, {"Auto", CompressLevel::kAuto}, {"0", 0}, {"9", 9},
               {"12", CompressLevel::kAuto},   {"fast", CompressLevel::kAuto}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    test::TempDir dir;
    const auto file = dir / "conf.ini";
    test::WriteBytes(file, std::string("[Params]\r\nCompressLevel=") + c.stored + "\r\n");
    TRegRecord r;
    ASSERT_TRUE(r.Load(file));
    EXPECT_EQ(r.CompressLevel.Level(), c.level);
    EXPECT_EQ(Value(file, "CompressLevel"), c.stored) << "the load keeps what it found";
    // Only Save normalizes: afterwards the stored text is what Text() gives for the level read, so
    // "Auto" or "12" become the automatic text.
    ASSERT_TRUE(r.Save(file));
    EXPECT_EQ(Value(file, "CompressLevel"), r.CompressLevel.Text());
  }
}

TEST(RegRecordTest, MissingKeysGetTheirDefaultsWrittenBack) {
  test::TempDir dir;
  const auto file = dir / "conf.ini";
  // A file holding only TransPort: the missing numeric keys get non-zero defaults here, unlike the
  // no-file case above.
  test::WriteBytes(file, "[Params]\r\nTransPort=7000\r\n");
  TRegRecord r;
  ASSERT_TRUE(r.Load(file));
  EXPECT_EQ(r.TransPort, "7000");
  EXPECT_EQ(r.Buffer_Size, 8192);
  EXPECT_EQ(r.MinMem, 60);
  EXPECT_EQ(Value(file, "Buffer_Size"), "8192");
  EXPECT_EQ(Value(file, "MinMem"), "60");
  EXPECT_EQ(Value(file, "TimeOut"), "60");
  EXPECT_EQ(Value(file, "DataBaseConnectionName"), "<missing>");  // not written back
}

TEST(RegRecordTest, ValuesWrittenByHand) {
  test::TempDir dir;
  const auto file = dir / "conf.ini";
  // ServerIP is written enciphered so the load can decipher it; LoginPassword is left plain to
  // show what happens to text that was never enciphered.
  const std::string enciphered = TLBCipher().EncipherText("10.0.0.1");
  test::WriteBytes(file,
                   "[params]\r\n"
                   "gsflag=公司\r\n"
                   "buffer_size=4096\r\n"
                   "SERVERIP=" +
                       enciphered +
                       "\r\n"
                       "LoginPassword=plain-by-hand\r\n"
                       "TransMaxLink=abc\r\n"
                       "TransMaxWaitTime=120\r\n"
                       "RunWithWindows=0\r\n"
                       "StartMin=\r\n"
                       "StartTransService=yes\r\n"
                       "RemoteService=2\r\n"
                       "minmem=x\r\n"
                       "TimeOut=15\r\n");
  // the file is GB18030
  test::WriteBytes(file, Utf8ToGb18030(test::ReadBytes(file)));
  TRegRecord r;
  ASSERT_TRUE(r.Load(file));
  EXPECT_EQ(r.GSFlag, "公司");
  EXPECT_EQ(r.Buffer_Size, 4096);
  EXPECT_EQ(r.ServerIP, "10.0.0.1");
  EXPECT_EQ(r.LoginPassword, "");  // plain text does not decipher
  EXPECT_EQ(r.TransMaxLink, 0);    // not a decimal integer
  EXPECT_EQ(r.TransMaxWaitTime, 120);
  EXPECT_FALSE(r.RunWithWindows);
  EXPECT_TRUE(r.StartMin);  // empty text reads true
  // Of the boolean texts used here, only "0" reads false: "yes" and "2" both give true.
  EXPECT_TRUE(r.StartTransService);
  EXPECT_TRUE(r.RemoteService);
  // A malformed MinMem reads 0, not the default 60 that a missing key gets.
  EXPECT_EQ(r.MinMem, 0);
  EXPECT_EQ(r.TimeOut, 15);
  // keys in other letter cases were found, not added again; the load does not
  // touch values that could not be deciphered
  const Keys keys = IniFile(file).Keys("Params");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Buffer_Size"), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "GSFLAG"), 0);
  EXPECT_EQ(Value(file, "LoginPassword"), "plain-by-hand");
}

TEST(RegRecordTest, SaveEnciphersOnlyTheDatabasePasswordAndKeepsTimeOut) {
  test::TempDir dir;
  const auto file = dir / "conf.ini";
  TRegRecord r;
  ASSERT_TRUE(r.Load(file));
  // TimeOut and the plain ServerIP show which fields Save changes: TimeOut stays 60 on disk, and
  // ServerIP is written as given.
  r.DataBasePassword = "秘密";
  r.ServerIP = "shown-as-stored";
  r.TransPort = "6090";
  r.TimeOut = 999;
  r.MinMem = 1;
  ASSERT_TRUE(r.Save(file));
  EXPECT_EQ(test::FileMode(file), 0600u);
  EXPECT_EQ(Value(file, "TimeOut"), "60");
  EXPECT_EQ(Value(file, "ServerIP"), "shown-as-stored");
  const std::string stored = Value(file, "DataBasePassword");
  EXPECT_NE(stored, "秘密");
  // The stored password differs from the plain text and deciphers back to it.
  EXPECT_EQ(TLBCipher().DecipherText(stored), "秘密");

  TRegRecord back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_EQ(back.DataBasePassword, "秘密");
  EXPECT_EQ(back.ServerIP, "");  // not in the enciphered form
  EXPECT_EQ(back.TransPort, "6090");
  // TimeOut reads the 60 still on disk, not the 999 set before Save.
  EXPECT_EQ(back.TimeOut, 60);
  EXPECT_EQ(back.MinMem, 1);
}

TEST(RegRecordTest, FoldersFromTheServicePath) {
  // The folders sit under the service folder's parent and the parameter file sits inside the
  // service folder; a trailing slash gives the same result.
  const auto f = ServerFolders::FromServicePath("/opt/scrivane/bin");
  EXPECT_EQ(f.paramFile, "/opt/scrivane/bin/conf.ini");
  EXPECT_EQ(f.instances, "/opt/scrivane/instances");
  EXPECT_EQ(f.users, "/opt/scrivane/users");
  EXPECT_EQ(f.cache, "/opt/scrivane/cache");
  EXPECT_EQ(f.logs, "/opt/scrivane/logs");
  EXPECT_EQ(f.temp, "/opt/scrivane/temp");
  EXPECT_EQ(ServerFolders::FromServicePath("/opt/scrivane/bin/").users, "/opt/scrivane/users");
  // an empty servicepath: the parameter file at the root, folders relative
  const auto empty = ServerFolders::FromServicePath("");
  EXPECT_EQ(empty.paramFile, "/conf.ini");
  EXPECT_EQ(empty.instances, "../instances");
  // ParamFile follows the same rule as paramFile.
  EXPECT_EQ(TRegRecord::ParamFile(""), "/conf.ini");
}

}  // namespace
}  // namespace scr
