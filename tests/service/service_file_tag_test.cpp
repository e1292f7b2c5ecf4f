// The service's mark in the names of shared temporary files, and which names a
// starting service may take for left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "service/ServiceFileTag.h"

namespace scr {
namespace {

std::string HostOfCurrent() {
  const std::string& tag = TServiceFileTag::Current();
  return tag.substr(0, tag.rfind('-'));
}

TEST(ServiceFileTag, HostAndPidWithoutSeparatorsInTheHost) {
  EXPECT_EQ(TServiceFileTag::Make("db-1_a.example", 42), "db.1.a.example-42");
  EXPECT_EQ(TServiceFileTag::Make("", 7), "host-7");
  EXPECT_EQ(TServiceFileTag::Current(), TServiceFileTag::Make(HostOfCurrent(), ::getpid()));
}

TEST(ServiceFileTag, LeftBehindAreTheFilesOfGoneProcessesOfThisHost) {
  // A process that has ended: its pid is free.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string host = HostOfCurrent();
  const std::string gone = TServiceFileTag::Make(host, child);
  const std::string running = TServiceFileTag::Make(host, ::getppid());
  const std::string own = TServiceFileTag::Current();
  const std::string elsewhere = TServiceFileTag::Make("other." + host, child);

  struct Case {
    std::string name;
    bool leftBehind;
  };
  const Case cases[] = {
      {"upload3_" + gone + "_report.pdf", true},
      {"demo_3_" + gone + ".dat", true},
      {"upload3_" + own + "_a.txt", true},  // an earlier process with this pid
      {"upload3_" + running + "_a.txt", false},
      {"upload3_" + elsewhere + "_a.txt", false},  // another machine's service
      {"upload3_a.txt", false},                    // no tag
      {"upload3_" + host + "-_a.txt", false},      // no pid
      {"upload3_" + gone, false},                  // nothing after the pid
  };
  for (const Case& c : cases)
    EXPECT_EQ(TServiceFileTag::LeftBehind(c.name), c.leftBehind) << c.name;
}

}  // namespace
}  // namespace scr
