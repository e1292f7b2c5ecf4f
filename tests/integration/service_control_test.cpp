// The service control the manager uses, through the supervisor back end (the unit
// is not installed here): start, stop, pause, continue and the running state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ServiceControl.h"
#include "platform/ServicePidFile.h"
#include "platform/Supervisor.h"
#include "service_Support.h"

namespace scr::test {
namespace {

TEST(ServiceControlTest, StartsAndStopsTheServiceOfAFolder) {
  StagedService service;
  service.WriteConf();
  auto control = MakeServiceControl(service.Bin());
  EXPECT_FALSE(control->IsRunning(kServiceName));

  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionStart));
  EXPECT_TRUE(control->IsRunning(kServiceName)) << control->LastError();
  ServiceClient client;
  ASSERT_TRUE(client.Connect(service.Port()));
  EXPECT_TRUE(client.ShakeHand());
  client.Close();
  // Starting a running service leaves it running.
  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionStart));
  EXPECT_TRUE(control->IsRunning(kServiceName));

  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionPause));
  EXPECT_FALSE(control->IsRunning(kServiceName));
  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionContinue));
  EXPECT_TRUE(control->IsRunning(kServiceName));

  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionStop));
  EXPECT_FALSE(control->IsRunning(kServiceName));
  EXPECT_EQ(service.Command({"status"}).exitCode, 3);
}

TEST(ServiceControlTest, AStartThatFailsLeavesTheServiceStoppedWithItsReason) {
  StagedService service;
  service.WriteConf();
  TcpSocket squatter;
  ASSERT_TRUE(squatter.Listen("0.0.0.0", service.Port()));
  auto control = MakeServiceControl(service.Bin());
  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionStart));
  EXPECT_FALSE(control->IsRunning(kServiceName));
  EXPECT_NE(control->LastError().find("Address already in use"), std::string::npos)
      << control->LastError();
}

// An administrator (root) starts the service of an installation that belongs to
// another account: the service runs as that account, so its files stay that
// account's.
TEST(ServiceControlTest, StartedByRootTheServiceRunsAsTheAccountOfItsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kAccount = 65534;
  StagedService service;
  service.WriteConf();
  ASSERT_EQ(::chown(service.Root().c_str(), kAccount, kAccount), 0);
  for (const auto& entry : fs::recursive_directory_iterator(service.Root()))
    ASSERT_EQ(::lchown(entry.path().c_str(), kAccount, kAccount), 0) << entry.path();
  auto control = MakeServiceControl(service.Bin());
  ASSERT_TRUE(control->ServiceAction(kServiceName, kActionStart));
  ASSERT_TRUE(control->IsRunning(kServiceName)) << control->LastError();
  const auto pid = ServicePidFile::RunningPid(DefaultPidFile(service.Bin()));
  ASSERT_TRUE(pid.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(*pid)).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kAccount);
  EXPECT_TRUE(control->ServiceAction(kServiceName, kActionStop));
  EXPECT_FALSE(control->IsRunning(kServiceName));
}

TEST(ServiceControlTest, NoServiceProgramAnswersFalse) {
  auto control = MakeServiceControl("/nonexistent/scrivane/bin");
  EXPECT_FALSE(control->ServiceAction(kServiceName, kActionStart));
  EXPECT_FALSE(control->ServiceAction(kServiceName, kActionStop));
  EXPECT_FALSE(control->IsRunning(kServiceName));
}

}  // namespace
}  // namespace scr::test
