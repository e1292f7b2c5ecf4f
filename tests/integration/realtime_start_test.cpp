// The service starts its change-notification threads with its first workers: one
// per real-time instance that can be watched; the others are named in the log.
#include "serverconf/Instance.h"
#include "tests/integration/service_Support.h"
#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

TEST(RealtimeStart, TheFirstWorkersStartTheNotificationThreads) {
  StagedService service;
  auto save = [&](const char* name, int kind, bool realSync, const std::string& server) {
    TInstance instance;
    instance.folder = service.Root() / "instances";
    instance.name = name;
    instance.kind = kind;
    instance.realSync = realSync;
    instance.server = server;
    instance.database = std::string(name) + ".db";
    return instance.Save();
  };
  // A server that refuses at once: the thread's every pass logs its failed connect.
  ASSERT_TRUE(save("watched", kDbPostgres, true, "127.0.0.1:" + std::to_string(FreePort())));
  ASSERT_TRUE(save("plain", kDbSqlite, true, ""));
  ASSERT_TRUE(save("quiet", kDbSqlite, false, ""));
  std::ofstream(service.Root() / "instances" / "instance.ini")
      << "watched.xml\r\nplain.xml\r\nquiet.xml\r\n";

  ASSERT_EQ(service.RunInForeground(), "READY");
  EXPECT_TRUE(service.LogReaches("connect to database error ,info: ", 2));
  EXPECT_TRUE(service.LogReaches("real-time notification: instance plain (database kind 8)"));
  EXPECT_EQ(service.CountInLog("instance quiet"), 0);
}

}  // namespace
}  // namespace scr::test
