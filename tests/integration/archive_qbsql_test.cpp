// qbsql stores and fetches documents through the real service: --put prints the
// document id, --get writes the file, \put and \get do the same at the prompt.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/integration/archive_Support.h"

namespace scr::test {
namespace {

// exitCode stays -1 when the spawn fails or the process ends other than by exit.
struct QbsqlRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class ArchiveQbsql : public ArchiveFixture {
 protected:
  // Runs qbsql on the instance "arch" with stdin from input.
  QbsqlRun Qbsql(const std::vector<std::string>& args, const std::string& input = {}) {
    // The input and output files are fixed names in the service root, truncated on each run, so a
    // run sees only its own output.
    const fs::path folder = service_->Root();
    WriteAll(folder / "qbsql.in", input);
    std::vector<std::string> all{(fs::path(SCR_BINARY_DIR) / "tools" / "qbsql").string(),
                                 "-h",
                                 "127.0.0.1",
                                 "-p",
                                 std::to_string(service_->Port()),
                                 "-i",
                                 "arch"};
    // The service's TLS arguments come before the test's own, so every run reaches the service
    // however it is staged.
    const std::vector<std::string> tls = service_->QbsqlTlsArgs();
    all.insert(all.end(), tls.begin(), tls.end());
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into all, which must outlive posix_spawn. The trailing null ends the
    // argument list.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (folder / "qbsql.in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "qbsql.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "qbsql.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    QbsqlRun run;
    // argv[0] is taken as a path, not looked up on PATH. environ is passed so qbsql inherits
    // settings such as ODBCINI.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    // The output files are read only after waitpid, when qbsql has written and closed them.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadAll(folder / "qbsql.out");
    run.err = ReadAll(folder / "qbsql.err");
    return run;
  }
};

TEST_P(ArchiveQbsql, PutAndGetOfTwentyMegabytes) {
  const fs::path work = service_->Root() / "work";
  fs::create_directories(work / "back");
  // 20,000,000 bytes divided by 1,048,576 is 19.07, hence the "19.1 MiB" expected in the progress.
  const std::string bytes = RandomBytes(20 * 1000 * 1000, 20);
  WriteAll(work / "big.bin", bytes);

  const QbsqlRun put = Qbsql({"--put", (work / "big.bin").string()});
  ASSERT_EQ(put.exitCode, 0) << put.err;
  // With --put, stdout holds only the document id.
  const std::string id = Trim(put.out);
  ASSERT_EQ(Versions(id).size(), 1u) << put.out;
  EXPECT_EQ(Versions(id)[0][1], "big.bin");
  // Over a megabyte: the final line of the progress shows bytes and rate.
  EXPECT_NE(put.err.find("19.1 MiB / 19.1 MiB"), std::string::npos) << put.err;
  EXPECT_NE(put.err.find("/s"), std::string::npos);

  const QbsqlRun get = Qbsql({"--get", id, (work / "back").string()});
  ASSERT_EQ(get.exitCode, 0) << get.err;
  // The fetched name is the id, the version number 0 and the original extension.
  const fs::path fetched = work / "back" / (id + ".0.bin");
  EXPECT_EQ(Trim(get.out), fetched.string());
  EXPECT_EQ(FileCrc32(fetched).crc, CrcOf(bytes));
  EXPECT_EQ(FileCrc32(fetched).size, int64_t(bytes.size()));
  // The .part name holds a download in progress and must be gone once --get succeeds.
  EXPECT_FALSE(fs::exists(work / "back" / (id + ".0.part")));
}

TEST_P(ArchiveQbsql, PromptCommandsAndTheirFailures) {
  const fs::path work = service_->Root() / "work";
  fs::create_directories(work);
  WriteAll(work / "a b.txt", "first");
  WriteAll(work / "v2.txt", "second");
  WriteAll(work / "empty.txt", "");
  // A path with a space, to check that quoting carries it whole to the service.
  const QbsqlRun first = Qbsql({"-q", "--put", (work / "a b.txt").string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string id = Trim(first.out);

  // Five prompt commands. They add version 1 to the document, fetch the latest version and then
  // version 0 explicitly, and store then fetch an empty plain file.
  const std::string script = "\\put \"" + (work / "v2.txt").string() + "\" --mode version --doc " +
                             id + "\n\\get " + id + " " + work.string() + "\n\\get " + id + " " +
                             work.string() + " --version 0\n\\put " +
                             (work / "empty.txt").string() + " --mode plain\n\\get empty.txt " +
                             work.string() + " --plain\n";
  const QbsqlRun run = Qbsql({"-q"}, script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each command prints one line: the id for a version put, the written path for a get, the name
  // for a plain put.
  EXPECT_EQ(run.out, id + "\n" + (work / (id + ".1.txt")).string() + "\n" +
                         (work / (id + ".0.txt")).string() + "\nempty.txt\n" +
                         (work / "empty.txt").string() + "\n");
  EXPECT_EQ(ReadAll(work / (id + ".1.txt")), "second");
  EXPECT_EQ(ReadAll(work / (id + ".0.txt")), "first");
  EXPECT_EQ(Versions(id).size(), 2u);

  // Failures end with an error line and exit code 1.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each case runs one command with -c. The failures cover an unknown id, a missing target folder,
  // a missing source file, version mode without --doc, --doc given no value, and an unknown mode.
  for (const Case& c :
       {Case{{"-c", "\\get D000 " + work.string()}, "could not be fetched"},
        Case{{"-c", "\\get " + id + " " + (work / "none").string()}, "no such folder"},
        Case{{"-c", "\\put " + (work / "none.txt").string()}, "no such file"},
        Case{{"-c", "\\put " + (work / "v2.txt").string() + " --mode version"}, "need --doc"},
        Case{{"-c", "\\put " + (work / "v2.txt").string() + " --mode plain --doc"}, "usage"},
        Case{{"-c", "\\put ../x --mode odd"}, "usage"}}) {
    SCOPED_TRACE(c.args.back());
    const QbsqlRun failed = Qbsql(c.args);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find(c.error), std::string::npos) << failed.err;
  }
}

// Each test runs once per backend, and again on SQLite with TLS.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveQbsql, ::testing::ValuesIn(ArchiveBackends()),
                         ArchiveBackendName);
INSTANTIATE_TEST_SUITE_P(Tls, ArchiveQbsql,
                         ::testing::Values(ArchiveBackend{"Sqlite", false, true}),
                         ArchiveBackendName);

}  // namespace
}  // namespace scr::test
