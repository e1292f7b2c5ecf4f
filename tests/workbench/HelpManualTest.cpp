// The help manual: built from the documentation pages, a chapter per page start,
// Chinese text in it, and found by the menu item's lookup beside the programs in the
// build tree and in an installed layout.
#include "workbench/core/HelpDocument.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "tests/platform/TempDir.h"

namespace scr {
namespace {

namespace fs = std::filesystem;

const fs::path kBinary = SCR_BINARY_DIR;
const fs::path kSource = SCR_SOURCE_DIR;

std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The command's standard output; its status through *status.
std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    out.append(buffer.data(), n);
  const int code = ::pclose(pipe);
  if (status) *status = code;
  return out;
}

// Whitespace runs become one space, so that wrapped lines compare as written.
std::string Collapse(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

int PageCount(const fs::path& pdf) {
  std::smatch match;
  const std::string info = Output("pdfinfo " + Quote(pdf));
  return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : 0;
}

std::string PageText(const fs::path& pdf, int page) {
  const std::string number = std::to_string(page);
  return Output("pdftotext -enc UTF-8 -f " + number + " -l " + number + " " + Quote(pdf) + " -");
}

std::string ChapterTitle(const std::string& page) {
  std::ifstream in(kSource / "docs" / (page + ".md"));
  std::string line;
  std::getline(in, line);
  return line.substr(line.find_first_not_of("# "));
}

const fs::path kManual = HelpDocument(kBinary / "workbench");

TEST(HelpManualTest, EveryChapterStartsAPageAndTheTextIsChinese) {
  ASSERT_TRUE(fs::exists(kManual)) << kManual;
  const int pages = PageCount(kManual);
  std::vector<std::string> starts;
  for (int page = 1; page <= pages; ++page)
    starts.push_back(Collapse(" " + PageText(kManual, page)).substr(1));
  int found = 0;
  for (const char* chapter : {"workbench", "reports", "analysis", "manager", "operations"}) {
    const std::string title = Collapse(ChapterTitle(chapter));
    SCOPED_TRACE(title);
    int at = 0;
    for (int page = 0; page < pages && at == 0; ++page)
      if (starts[page].rfind(title, 0) == 0) at = page + 1;
    EXPECT_GT(at, found) << "no page starts with the chapter, or it is out of order";
    found = at;
  }
  const std::string text = Output("pdftotext -enc UTF-8 " + Quote(kManual) + " -");
  EXPECT_NE(text.find("连接"), std::string::npos);
  EXPECT_NE(text.find("报表"), std::string::npos);
  // The pictures went in with their pages.
  EXPECT_GE(std::stoi(Output("pdfimages -list " + Quote(kManual) + " | tail -n +3 | wc -l")), 20);
}

TEST(HelpManualTest, FoundBesideTheProgramsBuiltAndInstalled) {
  for (const char* program : {"workbench", "manager"})
    EXPECT_TRUE(fs::exists(HelpDocument(kBinary / program))) << program;

  // Installed as a package would install it: into the folder the programs go to.
  test::TempDir staged;
  const fs::path root = "/opt/scrivane";
  int status = -1;
  const std::string log =
      Output("DESTDIR=" + Quote(staged.Path()) + " cmake --install " + Quote(kBinary) +
                 " --component help --prefix " + root.string() + " 2>&1",
             &status);
  ASSERT_EQ(status, 0) << log;
  const fs::path programs = staged.Path() / root.relative_path() / "bin";
  EXPECT_TRUE(fs::exists(HelpDocument(programs))) << log;
  EXPECT_EQ(test::ReadBytes(HelpDocument(programs)), test::ReadBytes(kManual));
  if (fs::exists(kBinary / "workbench" / "qbstudio")) {
    Output("DESTDIR=" + Quote(staged.Path()) + " cmake --install " + Quote(kBinary) +
               " --component studio --prefix " + root.string() + " 2>&1",
           &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(programs / "qbstudio"));
  }
}

}  // namespace
}  // namespace scr
