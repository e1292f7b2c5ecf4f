#include "common/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SmallFileSystem.h"

namespace scr {
namespace {

using SystemClock = std::chrono::system_clock;

SystemClock::time_point LocalTimePoint(int year, int month, int day, int hour, int min, int sec) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  tm.tm_isdst = -1;
  return SystemClock::from_time_t(std::mktime(&tm));
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log is one per process: every test gives it a folder of its own and
// waits for its lines before looking at the files.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "scr-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    folder = root / "logs";
    SetLogFolder(folder);
  }
  void TearDown() override {
    FlushLog();
    SetLogClock({});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::filesystem::path root;
  std::filesystem::path folder;
};

TEST_F(LogTest, LineFormatAndDailyFileName) {
  SetLogClock([] { return LocalTimePoint(2024, 1, 5, 13, 4, 9); });
  WriteLog("开始启动服务....");
  WriteLog("");
  WriteLog("x > y");
  FlushLog();
  EXPECT_EQ(ReadFile(folder / "log20240105.txt"),
            "<2024-01-05 13:04:09>开始启动服务....\n"
            "<2024-01-05 13:04:09>\n"
            "<2024-01-05 13:04:09>x > y\n");
}

TEST_F(LogTest, AppendsToTheFileOfTheDay) {
  SetLogClock([] { return LocalTimePoint(2024, 2, 29, 8, 0, 0); });
  WriteLog("first");
  FlushLog();
  WriteLog("second");
  FlushLog();
  EXPECT_EQ(
      Lines(ReadFile(folder / "log20240229.txt")),
      (std::vector<std::string>{"<2024-02-29 08:00:00>first", "<2024-02-29 08:00:00>second"}));
}

// A line stamped before midnight and written after it goes into the file of
// the date at which the write started.
TEST_F(LogTest, LineQueuedBeforeMidnightGoesToTheFileOfTheFlush) {
  std::atomic<int> calls{0};
  SetLogClock([&calls] {
    return calls++ == 0 ? LocalTimePoint(2024, 1, 5, 23, 59, 59)
                        : LocalTimePoint(2024, 1, 6, 0, 0, 1);
  });
  WriteLog("late");
  FlushLog();
  EXPECT_EQ(ReadFile(folder / "log20240106.txt"), "<2024-01-05 23:59:59>late\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "log20240105.txt"));
}

TEST_F(LogTest, ManyThreadsKeepTheirOrderAndEveryLine) {
  constexpr int kThreads = 6;
  constexpr int kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        WriteLog("worker " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  FlushLog();

  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    for (auto& line : Lines(ReadFile(entry.path()))) lines.push_back(line);
  ASSERT_EQ(lines.size(), size_t{kThreads * kLines});
  const std::regex shape(R"(<\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}>worker (\d+) line (\d+))");
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]) << line;
    next[t] = std::stoi(m[2]) + 1;
  }
}

TEST_F(LogTest, UnwritableFolderLosesLinesButNotTheCaller) {
  const auto blocker = root / "file";
  std::ofstream(blocker) << "x";
  SetLogFolder(blocker / "logs");  // cannot be created below a plain file
  WriteLog("lost");
  FlushLog();
  SetLogFolder(folder);
  WriteLog("kept");
  FlushLog();
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    all += ReadFile(entry.path());
  EXPECT_NE(all.find(">kept\n"), std::string::npos);
  EXPECT_EQ(all.find("lost"), std::string::npos);
}

// A full disk: the lines that do not fit are dropped and counted, whole (a line
// that fits only in part is cut off again), the writer goes on, and the log says how
// many went once there is room again.
TEST_F(LogTest, AFullDiskDropsLinesAndCountsThem) {
  test::SmallFileSystem disk(root / "small", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  SetLogFolder(disk.Folder());
  WriteLog("before");
  FlushLog();
  ASSERT_TRUE(disk.Fill());
  // The file's last page has room for a few; one batch per line.
  const int kLines = 20;
  for (int i = 0; i < kLines; ++i) {
    WriteLog("line " + std::to_string(i) + " " + std::string(700, 'x'));
    FlushLog();
  }
  disk.Free();
  WriteLog("back");
  FlushLog();
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(disk.Folder()))
    if (entry.path().filename() != ".filler") all += ReadFile(entry.path());
  const std::regex shape(R"(<[-0-9: ]+>(before|line \d+ x{700}|back|日志丢弃了(\d+)行: (.*)))");
  int written = 0;
  int dropped = 0;
  std::string reason;
  for (const auto& line : Lines(all)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    if (m[1].str().rfind("line ", 0) == 0) ++written;
    if (m[2].matched) {
      dropped = std::stoi(m[2]);
      reason = m[3];
    }
  }
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(written + dropped, kLines);
  EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
  EXPECT_NE(all.find(">before\n"), std::string::npos);
  EXPECT_EQ(Lines(all).back().substr(Lines(all).back().size() - 5), ">back");
  SetLogFolder(folder);
}

// In a process of its own: lines before the folder is known, and the stop. The
// child is a fresh run of this program, so it finds the folder by its parent's id.
std::filesystem::path ProcessTestFolder(pid_t owner) {
  return std::filesystem::temp_directory_path() / ("scr-log-process-" + std::to_string(owner));
}

TEST(LogProcess, LinesBeforeTheFolderAreKeptAndStopEndsLogging) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path root = ProcessTestFolder(::getpid());
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  EXPECT_EXIT(
      {
        SetLogClock([] { return LocalTimePoint(2024, 1, 5, 10, 0, 0); });
        WriteLog("early");
        SetLogFolder(ProcessTestFolder(::getppid()) / "logs");
        WriteLog("late");
        StopLog();
        WriteLog("after stop");
        StopLog();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(root / "logs" / "log20240105.txt"),
            "<2024-01-05 10:00:00>early\n<2024-01-05 10:00:00>late\n");
  std::filesystem::remove_all(root, ec);
}

}  // namespace
}  // namespace scr
