// config.ini of the workbench: the server list's rules, the defaults of each path
// that reads it, and the file as the workbench writes it.
#include "workbench/core/StudioConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TextCodec.h"
#include "tests/platform/TempDir.h"

namespace {

using scr::test::ReadBytes;
using scr::test::WriteBytes;

// Each test writes its own config.ini into dir and opens it through Path().
class StudioConfigTest : public ::testing::Test {
 protected:
  QString Path() const { return QString::fromStdString((dir / "config.ini").string()); }
  // Tests are written in UTF-8 and stored as GB18030, the encoding in which config.ini is read.
  void Write(const std::string& utf8) { WriteBytes(dir / "config.ini", scr::Utf8ToGb18030(utf8)); }

  scr::test::TempDir dir;
};

TEST_F(StudioConfigTest, ServerListStopsAtTheFirstGap) {
  // server.2 is missing, so reading stops after server.1 and branch is not listed although
  // server.3 exists.
  Write("[server_list]\r\nserver.1=总部\r\nserver.3=branch\r\n");
  EXPECT_EQ(TStudioConfig(Path()).ServerIds(), QStringList{QStringLiteral("总部")});
}

TEST_F(StudioConfigTest, EachPathReadsItsOwnDefaults) {
  // known has a section but no server list entry; typed has neither.
  Write("[known]\r\nserver_name=db.example\r\n");
  const TStudioConfig config(Path());
  // Connecting: host and port of an id without a section.
  EXPECT_EQ(config.ConnectHost("typed"), "127.0.0.1");
  EXPECT_EQ(config.ConnectPort("typed"), "6081");
  EXPECT_EQ(config.ConnectHost("known"), "db.example");
  // The configuration dialog.
  const TServerSettings shown = config.ReadServer("typed", "6081");
  EXPECT_EQ(shown.name, "localhost");
  EXPECT_EQ(shown.user, "sa");
  EXPECT_EQ(shown.password, "");
  EXPECT_EQ(config.DefaultServer(), "localhost");
  EXPECT_EQ(config.DialogPort(), "6081");
  EXPECT_EQ(config.ReadLogOptions().path, "../log");
}

TEST_F(StudioConfigTest, DeletingTheSecondOfThreeNumbersTheRestAgainAndKeepsItsSection) {
  // After b is deleted, c is numbered server.2 so the list has no gap, and the [b] section stays,
  // so ConnectHost still finds hb.
  Write("[server_list]\r\nserver.1=a\r\nserver.2=b\r\nserver.3=c\r\n[b]\r\nserver_name=hb\r\n");
  TStudioConfig config(Path());
  config.DeleteServer("b");
  ASSERT_TRUE(config.Save());
  const TStudioConfig reread(Path());
  EXPECT_EQ(reread.ServerIds(), (QStringList{"a", "c"}));
  EXPECT_EQ(reread.ConnectHost("b"), "hb");
}

TEST_F(StudioConfigTest, WritesGb18030WithCrLfKeepsOtherContentAndHidesThePassword) {
  Write("; 注释\r\n[other]\r\nkey=值\r\n");
  TStudioConfig config(Path());
  config.WriteServer(QStringLiteral("总部"), {"10.0.0.5", "6090", "sa", QStringLiteral("密码"),
                                              QStringLiteral("备注"), "demo", "disable", ""});
  config.SetDefaultServer(QStringLiteral("总部"));
  ASSERT_TRUE(config.Save());
  const std::string bytes = ReadBytes(dir / "config.ini");
  // Every line ends with CR LF; blank lines between sections are the INI layer's.
  std::string lines = scr::Gb18030ToUtf8(bytes);
  // The first LF comes right after a CR; the full comparison below then covers every other line
  // end.
  EXPECT_EQ(lines.find("\n"), lines.find("\r\n") + 1);
  // Each pass removes one CR LF of a blank line, so runs of blank lines shrink to none and the
  // expected text needs no blank lines.
  for (size_t at; (at = lines.find("\r\n\r\n")) != std::string::npos;) lines.erase(at, 2);
  EXPECT_EQ(lines,
            "; 注释\r\n[other]\r\nkey=值\r\n"
            "[server_list]\r\nserver.1=总部\r\n"
            "[总部]\r\nserver_name=10.0.0.5\r\nserver_dbName=6090\r\nserver_dbUser=sa\r\n"
            "server_dbPwd=密码\r\nserver_Note=备注\r\ninstance=demo\r\n"
            "server_tls=disable\r\nserver_tlsCA=\r\n"
            "[default]\r\ndefault_server=总部\r\n");
  // The password is stored as readable GB18030 text; what keeps other users from reading the file
  // is its mode 0600, read and write for the owner only.
  EXPECT_NE(bytes.find(scr::Utf8ToGb18030("server_dbPwd=密码\r\n")), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "config.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A server with no server_tls gets Disable, and the value is matched without case; an unknown
// value such as verify gets VerifyFull, the strictest mode, rather than Disable.
TEST_F(StudioConfigTest, TheTransportOfAServerNeverFallsBackToTheClearOnAnOddValue) {
  Write(
      "[old]\r\nserver_name=a\r\n[enc]\r\nserver_tls=REQUIRE\r\n"
      "[full]\r\nserver_tls=verify-full\r\nserver_tlsCA=/etc/ca.pem\r\n"
      "[typo]\r\nserver_tls=verify\r\n");
  const TStudioConfig config(Path());
  using Mode = scr::TTlsSettings::Mode;
  EXPECT_EQ(config.ConnectTls("old").mode, Mode::Disable);
  EXPECT_EQ(config.ConnectTls("enc").mode, Mode::Require);
  EXPECT_EQ(config.ConnectTls("full").mode, Mode::VerifyFull);
  EXPECT_EQ(config.ConnectTls("full").caFile, "/etc/ca.pem");
  EXPECT_EQ(config.ConnectTls("typo").mode, Mode::VerifyFull);
}

TEST_F(StudioConfigTest, LogSizeIsStoredInBytes) {
  Write("[log_options]\r\nlogsize=1500\r\n");
  TStudioConfig config(Path());
  EXPECT_EQ(config.ReadLogOptions().bytes, 1500);
  TLogOptions options = config.ReadLogOptions();
  // Integer division drops anything below a thousand: 1500 / 1000 * 1000 = 1000.
  options.bytes = options.bytes / 1000 * 1000;  // shown as 1 KB and saved back
  config.WriteLogOptions(options);
  ASSERT_TRUE(config.Save());
  EXPECT_EQ(TStudioConfig(Path()).ReadLogOptions().bytes, 1000);
}

}  // namespace

// The first save into the per-user folder writes the whole file there: comments
// come along, and a server deleted before it stays deleted.
TEST_F(StudioConfigTest, FirstSaveIntoThePerUserCopy) {
  // The blank line after the comment survives the save, so the whole file is written out rather
  // than only the changed keys.
  Write("; 注释\r\n\r\n[server_list]\r\nserver.1=a\r\nserver.2=b\r\n");
  const auto user = dir / "user.ini";
  std::filesystem::copy_file(dir / "config.ini", user);  // as the folder lookup copies it
  // Given a second path, the config reads and saves the user copy; config.ini is left as written,
  // still listing b.
  TStudioConfig config(Path(), QString::fromStdString(user.string()));
  config.DeleteServer("b");
  ASSERT_TRUE(config.Save());
  EXPECT_EQ(scr::Gb18030ToUtf8(ReadBytes(user)), "; 注释\r\n\r\n[server_list]\r\nserver.1=a\r\n");
  EXPECT_EQ(scr::Gb18030ToUtf8(ReadBytes(dir / "config.ini")),
            "; 注释\r\n\r\n[server_list]\r\nserver.1=a\r\nserver.2=b\r\n");
}
