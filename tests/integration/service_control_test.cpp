// The service control the manager uses, through the supervisor back end (the unit
// is not installed here): start, stop, pause, continue and the running state.
#include <gtest/gtest.h>

#include "platform/ServiceControl.h"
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

TEST(ServiceControlTest, NoServiceProgramAnswersFalse) {
  auto control = MakeServiceControl("/nonexistent/scrivane/bin");
  EXPECT_FALSE(control->ServiceAction(kServiceName, kActionStart));
  EXPECT_FALSE(control->ServiceAction(kServiceName, kActionStop));
  EXPECT_FALSE(control->IsRunning(kServiceName));
}

}  // namespace
}  // namespace scr::test
