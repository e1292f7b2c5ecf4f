// The service program as an administrator runs it: start, status and stop through
// the supervisor, the foreground run under signals, and the start that fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "service/ServiceFileTag.h"
#include "service_Support.h"

namespace scr::test {
namespace {

// True only when the connect succeeds and the handshake answer contains SUCCESS. A refused connect
// or no answer gives false, so it also shows that a port is not served.
bool Answers(uint16_t port) {
  ServiceClient client;
  if (!client.Connect(port)) return false;
  auto answer = client.ShakeHand();
  return answer && answer->find("SUCCESS") != std::string::npos;
}

// Uploads and package files of a service of this host that no longer runs go at
// start-up; files of running services and files of no service stay.
TEST(ServiceHost, StartRemovesTheTemporaryFilesAStoppedServiceLeftBehind) {
  StagedService service;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const std::string gone = TServiceFileTag::Make(host, 4999999);  // above any pid
  // This test process is alive, so files tagged with its pid belong to a running service.
  const std::string running = TServiceFileTag::Make(host, ::getpid());
  const fs::path temp = service.Root() / "temp";
  const std::vector<std::string> leftBehind = {"upload3_" + gone + "_report.pdf",
                                               "sales_1_" + gone + ".dat"};
  const std::vector<std::string> kept = {"upload3_" + running + "_report.pdf",
                                         "sales_1_" + running + ".dat", "notes.txt"};
  // Each file gets some content. notes.txt carries no tag, so it belongs to no service.
  for (const auto& names : {leftBehind, kept})
    for (const auto& name : names) std::ofstream(temp / name) << "partial";
  ASSERT_EQ(service.RunInForeground(), "READY");
  for (const auto& name : leftBehind) EXPECT_FALSE(fs::exists(temp / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(temp / name)) << name;
  // The count of 2 is the two leftBehind files. The tagged files of the live pid and the untagged
  // one are not counted.
  EXPECT_TRUE(service.LogReaches("已删除遗留的临时文件: 2个"));
}

TEST(ServiceHost, StartStatusAndStopThroughTheSupervisor) {
  StagedService service;
  auto started = service.Command({"start"});
  // Command runs the service program with these arguments and returns its exit code and output.
  ASSERT_EQ(started.exitCode, 0) << started.output;
  EXPECT_NE(started.output.find("started (pid "), std::string::npos) << started.output;
  // start answers once the port listens: no wait needed before the first client.
  EXPECT_TRUE(Answers(service.Port()));
  EXPECT_TRUE(fs::exists(service.PidFile()));

  auto status = service.Command({"status"});
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_NE(status.output.find("running (pid "), std::string::npos) << status.output;
  // A second start while running still exits 0, reporting "already running".
  auto again = service.Command({"start"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.output.find("already running"), std::string::npos) << again.output;

  auto stopped = service.Command({"stop"});
  EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
  // After stop, status exits 3, the same code a never-started service gives.
  EXPECT_EQ(service.Command({"status"}).exitCode, 3);
  EXPECT_FALSE(fs::exists(service.PidFile()));
  EXPECT_FALSE(Answers(service.Port()));

  // The start-up and stop lines, in their order.
  std::string log = service.LogText();
  auto first = log.find("开始启动服务....");
  auto created = log.find("服务已启动...");
  auto listening = log.find("传输服务已经启动.");
  auto bound = log.find("(传输服务)绑定地址 127.0.0.1 .");
  // The first line must be found, and each later line must come after the one before.
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_LT(first, created);
  EXPECT_LT(created, listening);
  EXPECT_LT(listening, bound);
  // Stopping logs the end of ten worker threads.
  EXPECT_TRUE(service.LogReaches("(传输服务)停止客户代理服务线程。", 10));
}

TEST(ServiceHost, StartFailsWithTheReasonWhenThePortIsTaken) {
  StagedService service;
  TcpSocket squatter;
  // The squatter holds the configured port on all interfaces, so the service's bind fails. Start
  // then exits 1 with the system's reason in its output, and status shows it was never left
  // running.
  ASSERT_TRUE(squatter.Listen("0.0.0.0", service.Port()));
  auto started = service.Command({"start"});
  EXPECT_EQ(started.exitCode, 1);
  EXPECT_NE(started.output.find("Address already in use"), std::string::npos) << started.output;
  EXPECT_EQ(service.Command({"status"}).exitCode, 3);
  EXPECT_TRUE(service.LogReaches("(传输服务)绑定地址失败！127.0.0.1"));
}

TEST(ServiceHost, PortOptionOverridesTheConfiguredPortForOneRun) {
  StagedService service;
  uint16_t other = FreePort();
  // --port takes effect for this run only; the configured port stays unserved.
  auto started = service.Command({"start", "--port", std::to_string(other)});
  ASSERT_EQ(started.exitCode, 0) << started.output;
  EXPECT_TRUE(Answers(other));
  EXPECT_FALSE(Answers(service.Port()));
  EXPECT_EQ(service.Command({"stop"}).exitCode, 0);
}

TEST(ServiceHost, AStopSignalEndsTheForegroundRunInOrder) {
  // Each signal gets a fresh service. WaitChild returning 0 means a clean exit, after ten worker
  // stop lines and with the pid file removed.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    StagedService service;
    ASSERT_EQ(service.RunInForeground(), "READY");
    EXPECT_TRUE(Answers(service.Port()));
    ASSERT_EQ(::kill(service.Child(), signal), 0);
    EXPECT_EQ(service.WaitChild(), 0);
    EXPECT_EQ(service.CountInLog("(传输服务)停止客户代理服务线程。"), 10);
    EXPECT_FALSE(fs::exists(service.PidFile()));
  }
}

TEST(ServiceHost, AForegroundRunRefusesToStartTwice) {
  StagedService service;
  ASSERT_EQ(service.RunInForeground(), "READY");
  // A second run while the first still runs exits 1 and leaves the first running.
  auto second = service.Command({"run"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.output.find("already running"), std::string::npos) << second.output;
  ::kill(service.Child(), SIGTERM);
  EXPECT_EQ(service.WaitChild(), 0);
}

TEST(ServiceHost, StopWaitsUntilTheWorkerOfAConnectedClientHasEnded) {
  StagedService service;
  ASSERT_EQ(service.RunInForeground(), "READY");
  ServiceClient client;
  ASSERT_TRUE(client.Connect(service.Port()));
  ASSERT_TRUE(client.ShakeHand());
  // A client whose body never completes holds its worker inside the receive.
  ServiceClient stalled;
  ASSERT_TRUE(stalled.Connect(service.Port()));
  // The header announces a 100-byte body but only 5 bytes follow, so that worker stays inside its
  // receive.
  ASSERT_TRUE(stalled.SendRaw(std::string("100\x0F\x0Fshort")));
  // A second handshake shows the stalled worker does not block other clients.
  ASSERT_TRUE(client.ShakeHand());
  // SIGTERM must close both connections, including the stalled one. The process then exits 0 only
  // after all ten workers log their stop.
  ASSERT_EQ(::kill(service.Child(), SIGTERM), 0);
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_TRUE(stalled.WaitClosed());
  EXPECT_EQ(service.WaitChild(), 0);
  EXPECT_EQ(service.CountInLog("(传输服务)停止客户代理服务线程。"), 10);
}

}  // namespace
}  // namespace scr::test
