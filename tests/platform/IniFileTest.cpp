#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/platform/TempDir.h"
#include "tests/support/IniEntries.h"
#include "tests/support/TrapText.h"

namespace scr {
namespace {

using namespace std::string_literals;
using test::IniEntries;
using test::ReadBytes;
using test::WriteBytes;

mode_t ModeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class IniFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path file = dir / "conf.ini";
};

TEST_F(IniFileTest, NamesCompareWithoutCase) {
  WriteBytes(file, "[Params]\r\nTransPort=6081\r\n");
  IniFile ini(file);
  EXPECT_TRUE(ini.Existed());
  EXPECT_EQ(ini.ReadInteger("PARAMS", "transport", 0), 6081);
  EXPECT_TRUE(ini.ValueExists("params", "TRANSPORT"));
  ini.WriteInteger("params", "TRANSPORT", 7000);
  EXPECT_EQ(ini.Keys("Params"), std::vector<std::string>{"TransPort"});
  EXPECT_EQ(ini.ReadString("Params", "TransPort"), "7000");
}

TEST_F(IniFileTest, SaveKeepsEverythingNotTouched) {
  WriteBytes(file,
             "; settings of the service\n"
             "[Params]\n"
             "; port of every listening socket\n"
             "TransPort=6081\n"
             "TimeOut=60\n"
             "\n"
             "[Other]\n"
             "Name=keep me\n");
  IniFile ini(file);
  ini.WriteInteger("Params", "TransPort", 6090);
  ini.WriteString("Params", "MinMem", "60");
  ini.WriteString("New", "Key", "v");
  ASSERT_TRUE(ini.Save());
  const std::string text = ReadBytes(file);
  EXPECT_NE(text.find("; settings of the service"), std::string::npos) << text;
  EXPECT_NE(text.find("; port of every listening socket\nTransPort=6090"), std::string::npos)
      << text;
  EXPECT_NE(text.find("TimeOut=60"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]\nName=keep me"), std::string::npos) << text;

  IniFile again(file);
  EXPECT_EQ(again.Sections(), (std::vector<std::string>{"Params", "Other", "New"}));
  EXPECT_EQ(again.Keys("Params"), (std::vector<std::string>{"TransPort", "TimeOut", "MinMem"}));
  EXPECT_EQ(again.ReadString("New", "Key"), "v");
}

// A line that opens a section name without closing it names no section: the
// entries below stay where they are, also after a save, and the line is kept as a
// comment.
TEST_F(IniFileTest, AnUnclosedSectionLineNamesNoSection) {
  WriteBytes(file, "[Params]\r\nTransPort=6081\r\n[Boo{word=\r\nBuffer_Size=8192\r\n");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    IniFile ini(file);
    EXPECT_EQ(ini.Sections(), std::vector<std::string>{"Params"});
    EXPECT_EQ(ini.ReadString("Params", "Buffer_Size"), "8192");
    ASSERT_TRUE(ini.Save());
  }
  EXPECT_NE(ReadBytes(file).find("\r\n;[Boo{word=\r\nBuffer_Size=8192"), std::string::npos)
      << ReadBytes(file);
}

// Hand-made files whose odd lines SimpleIni alone would not write back as they
// were: each is read, saved unchanged and read again, and must give the same
// entries in the same order, and the bytes it had.
struct OddFileCase {
  const char* why;
  std::string stored;
  std::vector<std::string> entries;  // "[section]" and "key=value", in file order
  std::string saved;                 // empty: the stored bytes
};

TEST_F(IniFileTest, OddFilesReadTheSameAfterASave) {
  const OddFileCase cases[] = {
      {"a header [] below another section stays there",
       "[Server]\r\nname=a\r\n\r\n[]\r\nhost=1\r\n\r\n[Bookmarks]\r\nb1=x\r\n",
       {"[Server]", "name=a", "[]", "host=1", "[Bookmarks]", "b1=x"},
       ""},
      {"a header [] with no entries", "[]\n", {"[]"}, ""},
      {"entries above the first header and under [] are one section, as before",
       "top=1\n[]\nmore=2\n",
       {"[]", "top=1", "more=2"},
       "top=1\nmore=2\n"},
      {"a U+FEFF that begins the first key of a UTF-8 file",
       "\xEF\xBB\xBF\xEF\xBB\xBFkey=v\n",
       {"[]", "\xEF\xBB\xBFkey=v"},
       ""},
      {"a U+FEFF that begins the first key of a GB18030 file",
       "\x84\x31\x95\x33key=v\n",
       {"[]", "\xEF\xBB\xBFkey=v"},
       ""},
      {"GB18030 text that would begin with a UTF-8 byte-order mark once its blank is gone",
       " \xEF\xBB\xBF\x65=1\r\n",
       {"[]", "\xE9\x94\x98\xE7\xB8\xA0=1"},
       "\r\n\xEF\xBB\xBF\x65=1\r\n"},
      {"a byte that does not decode, then a blank, ends a section name",
       "[\xBE ]\r\nk=1\r\n",
       {"[\xED\xB2\xBE]", "k=1"},
       ""},
      {"a byte that does not decode before a digit and a lone CR, then a character",
       "[s]\r\nv=\xFF"
       "2\r\x81\x41x=1\r\n",
       {"[s]",
        "v=\xED\xB3\xBF"
        "2",
        "\xE4\xB8\x84x=1"},
       "[s]\r\nv=\xFF"
       "2\r\n\x81\x41x=1\r\n"},
      {"a control character before a comment sign makes an entry, not a comment",
       "[s]\nk=1\n\x04#=2\n",
       {"[s]", "k=1", "\x04#=2"},
       ""},
      {"a lone CR in the comment after the last entry",
       "[s]\r\nk=1\r\n; a\rb\r\n",
       {"[s]", "k=1"},
       ""},
      {"the line with a NUL byte and all after it are kept unread",
       "[s]\r\nk=1\r\nname\0x=2\r\n; after\r\n"s,
       {"[s]", "k=1"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    WriteBytes(file, c.stored);
    IniFile ini(file);
    EXPECT_EQ(IniEntries(ini), c.entries);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(file), c.saved.empty() ? c.stored : c.saved);
    EXPECT_EQ(IniEntries(IniFile(file)), c.entries);
  }
}

TEST_F(IniFileTest, TextIsGb18030InTheFileAndUtf8Here) {
  IniFile ini(file);
  EXPECT_FALSE(ini.Existed());
  ini.WriteString("参数", "服务", "数据服务管理工具");
  ASSERT_TRUE(ini.Save());
  const std::string text = ReadBytes(file);
  EXPECT_NE(text.find("[\xB2\xCE\xCA\xFD]"), std::string::npos);
  EXPECT_NE(text.find("\xB7\xFE\xCE\xF1="), std::string::npos);
  EXPECT_EQ(text.find("\xE6"), std::string::npos);  // no UTF-8 lead byte of these characters

  IniFile again(file);
  EXPECT_EQ(again.ReadString("参数", "服务"), "数据服务管理工具");
  EXPECT_EQ(again.Sections(), std::vector<std::string>{"参数"});
}

// 0x81 0x41 and 0x81 0x61 are two different characters whose trail bytes look
// like "A" and "a": they must stay two keys.
TEST_F(IniFileTest, TrailBytesAreNotFoldedAsLetters) {
  WriteBytes(file, "[s]\n\x81\x41=1\n\x81\x61=2\nAb=3\n");
  IniFile ini(file);
  EXPECT_EQ(ini.ReadString("s", "丄"), "1");
  EXPECT_EQ(ini.ReadString("s", "乤"), "2");
  EXPECT_EQ(ini.ReadString("S", "aB"), "3");
  EXPECT_EQ(ini.Keys("s").size(), 3u);
}

// A hand-written file whose section name, key and value hold a character whose
// second byte is an INI syntax character ("]" of 廬) or a letter: read on the
// decoded text, every name is found whole, and saving after a change elsewhere
// gives the same bytes for the untouched lines.
TEST_F(IniFileTest, TrapCharactersInNamesAndValues) {
  for (const auto& c : test::TrapChars()) {
    SCOPED_TRACE(c.why);
    const std::string name = test::TrapName(c);
    const std::string gb = test::TrapNameGb(c);
    const std::string stored =
        "[" + gb + "]\r\n" + gb + "=" + gb + "\r\nport=6090\r\n\r\n" + "[next]\r\nk=" + gb + "\r\n";
    WriteBytes(file, stored);
    IniFile ini(file);
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{name, "next"}));
    EXPECT_EQ(ini.Keys(name), (std::vector<std::string>{name, "port"}));
    EXPECT_EQ(ini.ReadString(name, name), name);
    EXPECT_EQ(ini.ReadInteger(name, "port", 0), 6090);
    EXPECT_EQ(ini.ReadString("next", "k"), name);

    ini.WriteString("next", "default_server", name);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(file), stored + "default_server=" + gb + "\r\n");

    std::filesystem::remove(dir / "made.ini");
    IniFile made(dir / "made.ini");
    made.WriteString(name, name, name);
    ASSERT_TRUE(made.Save());
    EXPECT_EQ(ReadBytes(dir / "made.ini"), "[" + gb + "]\n" + gb + "=" + gb + "\n");
  }
  IniFile all(dir / "all.ini");
  all.WriteString(test::AllTraps(), test::AllTraps(), test::AllTraps());
  ASSERT_TRUE(all.Save());
  const std::string gb = test::AllTrapsGb();
  EXPECT_EQ(ReadBytes(dir / "all.ini"), "[" + gb + "]\n" + gb + "=" + gb + "\n");
  EXPECT_EQ(IniFile(dir / "all.ini").ReadString(test::AllTraps(), test::AllTraps()),
            test::AllTraps());
}

// Saving keeps one blank line between sections (also before a comment that
// opens a section), however often the file is saved; bytes that are not
// GB18030 come back as they were.
TEST_F(IniFileTest, RewritingKeepsTheLayout) {
  const std::string stored =
      "; made by hand\r\n\r\n[a]\r\nx=1\r\n\r\n; second\r\n;\r\n; part\r\n[b]\r\n"
      "y=\x80\xFF\x81\r\n\r\n[c]\r\n\r\n[d]\r\nz=3\r\n";
  WriteBytes(file, stored);
  for (int round = 0; round < 3; ++round) {
    IniFile ini(file);
    ini.WriteString("a", "x", "1");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(file), stored) << "round " << round;
  }
  // Comment lines that open the file right above its first section, stand right
  // above a key or close the file after its last entry stay there.
  const std::pair<std::string, std::string> cases[] = {
      {"; by hand\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", ""},
      {"# by hand\r\n; too\r\nk=v\r\n\r\n[b]\r\ny=2\r\n", ""},
      {"[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n\r\n; end\r\n  # note\r\n", ""},
      {"[b]\r\ny=2\r\n; no line end", ""},
      {"; only a comment\r\n", "; only a comment\r\n\r\n[b]\r\ny=2\r\n"},
      {"[b]\r\n; above\r\ny=2\r\nz=3\r\n; c1\r\n;\r\n; c2\r\nw=4\r\n\r\n; group\r\nv=5\r\n", ""},
  };
  for (const auto& [stored, saved] : cases) {
    WriteBytes(file, stored);
    IniFile ini(file);
    ini.WriteString("b", "y", "2");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(file), saved.empty() ? stored : saved);
  }
}

TEST_F(IniFileTest, Utf8FileWithByteOrderMarkStaysUtf8) {
  WriteBytes(file, "\xEF\xBB\xBF[s]\nk=数\n");
  IniFile ini(file);
  EXPECT_EQ(ini.ReadString("s", "k"), "数");
  ini.WriteString("s", "k2", "据");
  ASSERT_TRUE(ini.Save());
  const std::string text = ReadBytes(file);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(text.find("k2=据"), std::string::npos);
}

// Files shared with the Windows-era programs keep CR LF: a file read with them is
// written back with them, and a new one gets them when asked.
TEST_F(IniFileTest, CrLfLinesAreKeptOrChosen) {
  WriteBytes(file, "[s]\r\nk=v\r\n");
  IniFile read(file);
  EXPECT_TRUE(read.CrLf());
  read.WriteString("s", "k2", "w");
  ASSERT_TRUE(read.Save());
  EXPECT_EQ(ReadBytes(file), "[s]\r\nk=v\r\nk2=w\r\n");

  const auto fresh = dir / "new.ini";
  IniFile made(fresh);
  made.SetCrLf(true);
  made.WriteString("common", "a", "1");
  ASSERT_TRUE(made.Save());
  EXPECT_EQ(ReadBytes(fresh), "[common]\r\na=1\r\n");
}

struct NumberCase {
  const char* text;
  int integer;  // ReadInteger with default -1
  int boolean;  // ReadBool with default false (0/1), 2 when the default is kept either way
};

TEST_F(IniFileTest, ReadIntegerAndBool) {
  const NumberCase cases[] = {
      {"6081", 6081, 1},      {" 42 ", 42, 1},      {"-5", -5, 1},  {"0", 0, 0}, {"$10", 16, 1},
      {"0x1F", 31, 1},        {"$FFFFFFFF", -1, 1}, {"abc", -1, 2}, {"", -1, 2}, {"12abc", -1, 2},
      {"99999999999", -1, 2}, {"true", -1, 1},      {"No", -1, 0},
  };
  IniFile ini(file);
  int i = 0;
  for (const auto& c : cases) ini.WriteString("n", "k" + std::to_string(i++), c.text);
  ASSERT_TRUE(ini.Save());
  IniFile again(file);
  i = 0;
  for (const auto& c : cases) {
    const std::string key = "k" + std::to_string(i++);
    SCOPED_TRACE(std::string("value \"") + c.text + "\"");
    EXPECT_EQ(again.ReadInteger("n", key, -1), c.integer) << key;
    if (c.boolean == 2) {
      EXPECT_FALSE(again.ReadBool("n", key, false)) << key;
      EXPECT_TRUE(again.ReadBool("n", key, true)) << key;
    } else {
      EXPECT_EQ(again.ReadBool("n", key, !c.boolean), c.boolean == 1) << key;
    }
  }
  EXPECT_EQ(again.ReadInteger("n", "missing", 7), 7);
  EXPECT_EQ(again.ReadString("missing", "missing", "dflt"), "dflt");
  again.WriteBool("n", "flag", true);
  EXPECT_EQ(again.ReadString("n", "flag"), "1");
}

TEST_F(IniFileTest, DeleteKeyAndSection) {
  WriteBytes(file, "[a]\nx=1\ny=2\n[b]\nz=3\n");
  IniFile ini(file);
  ini.DeleteKey("A", "X");
  ini.EraseSection("B");
  ASSERT_TRUE(ini.Save());
  IniFile again(file);
  EXPECT_FALSE(again.ValueExists("a", "x"));
  EXPECT_TRUE(again.ValueExists("a", "y"));
  EXPECT_FALSE(again.SectionExists("b"));
}

TEST_F(IniFileTest, SaveSetsOrKeepsTheFileMode) {
  IniFile ini(file);
  ini.WriteString("Params", "LoginPassword", "12%250%");
  ASSERT_TRUE(ini.Save(0600));
  EXPECT_EQ(ModeOf(file), 0600u);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ModeOf(file), 0640u);  // an existing file keeps its mode
  const auto other = dir / "new.ini";
  IniFile fresh(other);
  fresh.WriteString("a", "b", "c");
  ASSERT_TRUE(fresh.Save());
  EXPECT_EQ(ModeOf(other), 0644u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST_F(IniFileTest, SaveThroughALinkWritesTheTarget) {
  WriteBytes(file, "[a]\nx=1\n");
  const auto link = dir / "link.ini";
  std::filesystem::create_symlink(file, link);
  IniFile ini(link);
  ini.WriteString("a", "x", "2");
  ASSERT_TRUE(ini.Save());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(IniFile(file).ReadString("a", "x"), "2");
}

TEST_F(IniFileTest, SaveIntoAMissingFolderFails) {
  IniFile ini(dir / "no" / "such.ini");
  ini.WriteString("a", "b", "c");
  EXPECT_FALSE(ini.Save());
}

}  // namespace
}  // namespace scr
