/*
 * Checks how the variable definition handler finds its vardef.ini from registry service paths,
 * loads the INI into grid rows, writes grid rows back to the file, and falls back to a per-user
 * copy. Every test gets a fresh temporary folder. The fixture's handler points at conf/vardef.ini,
 * with "studio" as the workbench root and "user" as the per-user root. The tests write the file
 * only after the handler exists, so they expect Rows() to read the file when it is called.
 */
#include "workbench/core/VariableDefHandler.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "tests/platform/TempDir.h"

namespace scr {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class VariableDefHandlerTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  TWorkbenchFolders folders{dir / "studio", dir / "user"};
  fs::path file = dir / "conf" / "vardef.ini";
  // The handler is built as a member, before SetUp runs, so conf/ does not yet exist at
  // construction.
  TVariableDefHandler handler{file, folders};

  void SetUp() override { fs::create_directories(dir / "conf"); }
};

// One row per case: up to two registry values and the file the handler should choose.
struct PathCase {
  const char* name;
  const char* orvantic;  // servicepath under Software\orvantic; null: not set
  const char* server;    // servicepath under the server key; null: not set
  const char* expected;  // relative to the test folder
};

TEST_F(VariableDefHandlerTest, FileFollowsTheServicePath) {
  const PathCase cases[] = {
      {"orvantic key first", "srv/bin", "other/bin", "srv/conf/vardef.ini"},
      {"trailing slash", "srv/bin/", nullptr, "srv/conf/vardef.ini"},
      {"server key next", nullptr, "other/bin", "other/conf/vardef.ini"},
      {"blank value skipped", "  ", "other/bin", "other/conf/vardef.ini"},
      {"neither: workbench conf", nullptr, nullptr, "studio/conf/vardef.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own registry file, named after the case, so values from earlier cases
    // cannot leak into it.
    const fs::path registryFile = dir / (std::string(c.name) + ".ini");
    Registry registry(registryFile);
    // Values are made absolute under the test folder. The handler then takes the conf/ folder
    // beside the service path's folder: "srv/bin" gives "srv/conf/vardef.ini".
    const std::string base = dir.Path().string() + "/";
    if (c.orvantic) registry.WriteString("Software\\orvantic", "servicepath", base + c.orvantic);
    if (c.server) registry.WriteString(kServerKeyPath, "servicepath", base + c.server);
    // For the blank case the value is overwritten with the bare spaces, because the base prefix
    // would otherwise make it non-blank.
    if (c.orvantic && std::string(c.orvantic).find_first_not_of(' ') == std::string::npos)
      registry.WriteString("Software\\orvantic", "servicepath", c.orvantic);
    EXPECT_EQ(TVariableDefHandler::VarDefFile(registry, folders), dir / c.expected);
  }
}

// Made by hand: GB18030 text, CR LF, keys in the order the workbench writes them,
// sections apart as the INI layer writes them.
const std::string kFixture =
    "[header]\r\n"
    "varsize=2\r\n"
    "\r\n"
    "[varlist]\r\n"
    "name.1=\xC8\xD5\xC6\xDA\r\n"  // 日期
    "value.1=2024-01-31\r\n"
    "note.1=\xBD\xE1\xCB\xE3\xC8\xD5\r\n"  // 结算日
    "name.2=dept\r\n"
    "value.2=\xB2\xC6\xCE\xF1\xB2\xBF\r\n"  // 财务部
    "note.2=\r\n";

TEST_F(VariableDefHandlerTest, FileLoadsAndIsWrittenBackByteForByte) {
  WriteBytes(file, kFixture);
  const auto rows = handler.Rows();
  // Two defined variables, then kSpareRows empty rows for the grid to fill.
  ASSERT_EQ(rows.size(), 2 + TVariableDefHandler::kSpareRows);
  EXPECT_EQ(rows[0], (TVariableDefine{"日期", "2024-01-31", "结算日"}));
  EXPECT_EQ(rows[1], (TVariableDefine{"dept", "财务部", ""}));
  EXPECT_EQ(rows[2], TVariableDefine{});
  // An unchanged save must match the fixture byte for byte: GB18030 text, CR LF line ends, key
  // order, the blank line between sections and the empty note.2= key.
  ASSERT_TRUE(handler.GridToVariables(rows));
  EXPECT_EQ(ReadBytes(file), kFixture);
}

TEST_F(VariableDefHandlerTest, GridRowsBecomeTheList) {
  const std::vector<TVariableDefine> grid = {
      {"a", "1", "first"}, {"  ", "lost", "blank name"}, {"b", "2", ""}, {"A", "3", "lower"}, {}};
  ASSERT_TRUE(handler.GridToVariables(grid));
  const auto rows = handler.Rows();
  // The repeated name keeps one variable with the lower row's values; the blank
  // row is dropped and the rows below it move up.
  EXPECT_EQ(rows[0], (TVariableDefine{"A", "3", "lower"}));
  EXPECT_EQ(rows[1], (TVariableDefine{"b", "2", ""}));
  EXPECT_EQ(rows.size(), 2 + TVariableDefHandler::kSpareRows);
  // Lookup ignores case: "B" finds the variable named "b".
  EXPECT_EQ(handler.Variables().Find("B")->value, "2");
}

// Five variables are saved, then three. The saved count drops to 3, but name.4 and name.5 stay in
// the file.
TEST_F(VariableDefHandlerTest, ShrinkingLeavesHigherKeysBehindTheCount) {
  std::vector<TVariableDefine> grid;
  for (int i = 1; i <= 5; ++i) grid.push_back({"v" + std::to_string(i), std::to_string(i), ""});
  ASSERT_TRUE(handler.GridToVariables(grid));
  grid.resize(3);
  ASSERT_TRUE(handler.GridToVariables(grid));
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("header", "varsize", -1), 3);
  EXPECT_EQ(ini.ReadString("varlist", "name.4"), "v4");
  EXPECT_EQ(ini.ReadString("varlist", "name.5"), "v5");

  TVariableDefHandler again(file, folders);
  // A new handler reads only as many entries as varsize says, so the leftover keys never come
  // back.
  EXPECT_EQ(again.Rows().size(), 3 + TVariableDefHandler::kSpareRows);
}

TEST_F(VariableDefHandlerTest, MissingKeysGiveEmptyTexts) {
  // varsize says 2, but only name.1 exists. Every missing key reads as empty text.
  WriteBytes(file, "[header]\r\nvarsize=2\r\n[varlist]\r\nname.1=x\r\n");
  const auto rows = handler.Rows();
  EXPECT_EQ(rows[0], (TVariableDefine{"x", "", ""}));
  EXPECT_EQ(rows[1], TVariableDefine{});
  // The second, wholly empty entry still counts as a variable, because the count comes from
  // varsize.
  EXPECT_EQ(handler.Variables().Count(), 2u);
}

TEST_F(VariableDefHandlerTest, UnwritableFolderSavesThePerUserCopy) {
  // A plain file put in place of conf/ means the folder can never be made, so the save must go
  // elsewhere.
  fs::remove_all(dir / "conf");
  WriteBytes(dir / "conf", "a file where the folder should be");
  ASSERT_TRUE(handler.GridToVariables({{"k", "v", ""}}));
  // The file lies outside the studio root, so its per-user place keeps only the folder name conf/.
  EXPECT_EQ(handler.LastFile(), dir / "user" / "conf" / "vardef.ini");
  TVariableDefHandler again(file, folders);
  EXPECT_EQ(again.Rows()[0], (TVariableDefine{"k", "v", ""}));
}

}  // namespace
}  // namespace scr
