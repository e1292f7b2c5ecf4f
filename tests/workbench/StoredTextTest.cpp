// Every stored file of the workbench, hand-written in GB18030 with characters
// whose second byte is syntax of the file ("]" of 廬, "\" of 誠, ...), characters
// outside GB2312 and a four-byte character: read whole, and written back with the
// same bytes.
#include <gtest/gtest.h>

#include "common/StringUtil.h"
#include "tests/platform/TempDir.h"
#include "tests/support/TrapText.h"
#include "workbench/core/BookMarkHandler.h"
#include "workbench/core/DefineVariableCollection.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/reports/ReportDefineCollection.h"

namespace scr {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

using test::Stored;

// Each test writes its files under the temporary folder dir.
class StoredTextTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(StoredTextTest, ReportFolder) {
  // Each trap character runs the whole round trip on its own; SCOPED_TRACE adds c.why to any
  // failure so the character at fault is named.
  for (const auto& c : test::TrapChars()) {
    SCOPED_TRACE(c.why);
    // name is the trap text as the code under test holds it in memory, and gb is the same text as
    // GB18030 bytes, which is what the files must contain.
    const std::string name = test::TrapName(c);
    const std::string gb = test::TrapNameGb(c);
    // The folder is named after the character's second byte, masked with 0xFF so a signed char
    // gives 0..255 rather than a negative number; for example, a second byte 0x5D gives reports93.
    const fs::path folder = dir / ("reports" + std::to_string(c.gb18030[1] & 0xFF));
    fs::create_directories(folder);
    {
      TReportDefine report;
      report.reportid = name;
      report.reportname = name;
      report.reportcaption = name;
      // The script puts the name inside quotes, inside brackets and as a bare word, so a second
      // byte that is ']' or a quote would end those if the text were read byte by byte.
      report.script = "select '" + name + "' as [" + name + "] from " + name;
      ASSERT_TRUE(report.SaveToFile(folder / (name + ".xml")));
    }
    const std::string reportBytes = ReadBytes(folder / (name + ".xml"));
    // The saved XML must hold the caption as raw GB18030 bytes; reportBytes is kept so the later
    // save of the collection can be checked to rewrite this file unchanged.
    EXPECT_NE(reportBytes.find(Stored(" reportcaption=\"%T%\" ", gb)), std::string::npos);
    // Hand-written index, menu groups and group names in the layout the collection reads, each
    // with CR LF line ends; %T%%T% is the name twice, and group 2 has the first group as its
    // parent.
    const std::string list = Stored("#define all rpts....\r\n%T%.xml\r\n", gb);
    const std::string groups = Stored(
        "<menugroups>\r\n<category cateid=\"%T%\" catename=\"%T%\" parentid=\"\" ></category>\r\n"
        "<category cateid=\"2\" catename=\"%T%%T%\" parentid=\"%T%\" ></category>\r\n"
        "</menugroups>\r\n",
        gb);
    const std::string groupNames = Stored("%T%\r\n%T%%T%\r\n", gb);
    WriteBytes(folder / "rpt.ini", list);
    WriteBytes(folder / "menugrous.def", groups);
    WriteBytes(folder / "rptcategorys.conf", groupNames);

    // Group names are already read by the constructor, before LoadReports and LoadGroups are
    // called.
    TReportDefineCollection collection(folder);
    EXPECT_EQ(collection.GroupNames, (std::vector<std::string>{name, name + name}));
    collection.LoadReports();
    const auto report = collection.FindReport(name);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->reportcaption, name);
    EXPECT_EQ(report->script, "select '" + name + "' as [" + name + "] from " + name);
    collection.LoadGroups();
    ASSERT_NE(collection.FindGroup(name), nullptr);
    EXPECT_EQ(collection.FindGroup(name)->catename, name);
    ASSERT_NE(collection.FindGroup("2"), nullptr);
    EXPECT_EQ(collection.FindGroup("2")->parentid, name);

    // Saving every part back must give the hand-written bytes exactly, line ends and the list's
    // header line included.
    ASSERT_TRUE(collection.SaveReports());
    ASSERT_TRUE(collection.SaveGroups());
    ASSERT_TRUE(collection.SaveGroupNames());
    EXPECT_EQ(ReadBytes(folder / "rpt.ini"), list);
    EXPECT_EQ(ReadBytes(folder / (name + ".xml")), reportBytes);
    EXPECT_EQ(ReadBytes(folder / "menugrous.def"), groups);
    EXPECT_EQ(ReadBytes(folder / "rptcategorys.conf"), groupNames);
  }
}

TEST_F(StoredTextTest, BookmarksAndVariables) {
  for (const auto& c : test::TrapChars()) {
    SCOPED_TRACE(c.why);
    const std::string name = test::TrapName(c);
    const std::string gb = test::TrapNameGb(c);
    const fs::path home = dir / ("home" + std::to_string(c.gb18030[1] & 0xFF));
    const fs::path folder = home / "bookmarks";
    fs::create_directories(folder);
    // groups.conf, bookmarks.ini and the bookmark's script as the workbench stores them; the
    // script file is the bookmark's file entry, the trap name plus .script.
    const std::string groups = Stored(
        "<groups>\r\n<bookgroup id=\"%T%\" name=\"%T%\" parent=\"\"></bookgroup>\r\n</groups>\r\n",
        gb);
    const std::string list = Stored(
        "[common]\r\nbookmark.0.name=%T%\r\nbookmark.0.file=%T%.script\r\n"
        "bookmark.0.group=%T%\r\nbookmark.0.rpt=\r\n",
        gb);
    const std::string script = Stored("select * from %T%\r\nwhere [%T%] = '%T%'\r\n", gb);
    WriteBytes(folder / "groups.conf", groups);
    WriteBytes(folder / "bookmarks.ini", list);
    WriteBytes(folder / (name + ".script"), script);

    const TWorkbenchFolders folders(home, home / "user");
    TBookMarkHandler handler(folder, folders);
    handler.Load();
    ASSERT_EQ(handler.Bookmarks().size(), 1u);
    EXPECT_EQ(handler.Bookmarks()[0]->name, name);
    EXPECT_EQ(handler.Bookmarks()[0]->groupId, name);
    // On load the script's CR LF becomes LF and the final line end is dropped, while the file on
    // disk keeps its bytes.
    EXPECT_EQ(handler.Bookmarks()[0]->script,
              "select * from " + name + "\nwhere [" + name + "] = '" + name + "'");
    ASSERT_NE(handler.FindGroup(name), nullptr);
    EXPECT_EQ(handler.FindGroup(name)->name, name);
    ASSERT_TRUE(handler.SaveBookmarks());
    // Adding group 2 under the first group must add exactly one line before </groups> and leave
    // the hand-written line byte for byte; saving the bookmarks must rewrite bookmarks.ini
    // unchanged.
    ASSERT_TRUE(handler.AddGroup({"2", name, name}));
    EXPECT_EQ(ReadBytes(folder / "bookmarks.ini"), list);
    EXPECT_EQ(ReadBytes(folder / "groups.conf"),
              ReplaceAll(groups, "</groups>",
                         Stored("<bookgroup id=\"2\" name=\"%T%\" parent=\"%T%\"></bookgroup>\r\n"
                                "</groups>",
                                gb)));
    EXPECT_EQ(ReadBytes(folder / (name + ".script")), script);

    // Variables are numbered from 1 and counted by varsize; note.1 is read into remark, and a save
    // writes the same bytes back.
    const std::string vardef = Stored(
        "[header]\r\nvarsize=1\r\n\r\n[varlist]\r\nname.1=%T%\r\nvalue.1=%T%\r\nnote.1=%T%\r\n",
        gb);
    WriteBytes(home / "vardef.ini", vardef);
    TDefineVariableCollection variables;
    ASSERT_TRUE(variables.Load(home / "vardef.ini"));
    ASSERT_EQ(variables.Count(), 1u);
    EXPECT_EQ(variables.Item(0).name, name);
    EXPECT_EQ(variables.Item(0).value, name);
    EXPECT_EQ(variables.Item(0).remark, name);
    ASSERT_TRUE(variables.Save(home / "vardef.ini"));
    EXPECT_EQ(ReadBytes(home / "vardef.ini"), vardef);
  }
}

// A hand-written config.ini whose default server is named with a trap character:
// the server's own values are read, and connecting (which stores the default
// server) or applying the same values changes nothing but default_server.
TEST_F(StoredTextTest, ConfigIniWithSuchADefaultServer) {
  for (const auto& c : test::TrapChars()) {
    SCOPED_TRACE(c.why);
    const std::string name = test::TrapName(c);
    const std::string gb = test::TrapNameGb(c);
    const std::string head = Stored(
        "[server_list]\r\nserver.1=svc\r\nserver.2=%T%\r\n\r\n"
        "[svc]\r\nserver_name=127.0.0.1\r\nserver_dbName=6081\r\n\r\n"
        "[%T%]\r\nserver_name=10.1.2.3\r\nserver_dbName=6090\r\nserver_dbUser=%T%\r\n"
        "server_dbPwd=%T%\r\nserver_Note=%T%\r\ninstance=%T%\r\nserver_tls=disable\r\n"
        "server_tlsCA=\r\n\r\n"
        "[default]\r\ndefault_server=",
        gb);
    const fs::path file = dir / "config.ini";
    // default_server is the last line, so the file is head followed by the name's raw bytes.
    WriteBytes(file, head + gb + "\r\n");
    const QString path = QString::fromStdString(file.string());
    const QString id = QString::fromStdString(name);

    TStudioConfig config(path);
    EXPECT_EQ(config.ServerIds(), (QStringList{"svc", id}));
    EXPECT_EQ(config.DefaultServer(), id);
    EXPECT_EQ(config.ConnectHost(id), "10.1.2.3");
    EXPECT_EQ(config.ConnectPort(id), "6090");
    // Every text field of the trap-named section reads back as the name.
    const TServerSettings shown = config.ReadServer(id, "6081");
    EXPECT_EQ(shown.user, id);
    EXPECT_EQ(shown.password, id);
    EXPECT_EQ(shown.note, id);
    EXPECT_EQ(shown.instance, id);

    // Changing the default to svc must rewrite only the value after default_server=; the rest of
    // head, the server list and the trap-named section included, stays byte for byte.
    config.SetDefaultServer("svc");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(ReadBytes(file), head + "svc\r\n");
    // Writing the same settings back and restoring the default must give the original file
    // exactly.
    config.SetDefaultServer(id);
    config.WriteServer(id, shown);
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(ReadBytes(file), head + gb + "\r\n");
  }
}

}  // namespace
}  // namespace scr
