// A stop signal while clients keep the service busy: the stop waits for the workers
// that are running statements, what the service reported as written is in the
// database, a transaction is there whole or not at all, and the pid file goes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "common/TextCodec.h"
#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "tests/integration/hostile_Support.h"
#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

class FaultStop : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path file = service_.Root() / "instances" / "load.db";
    DbConnectionInfo info;
    info.backend = DbBackend::kSqlite;
    info.path = file.string();
    info.createIfMissing = true;
    direct_ = DbConnection::Open(info);
    ASSERT_TRUE(direct_->IsConnected()) << direct_->LastError();
    ASSERT_TRUE(direct_->Execute("create table work (client integer, n integer, part text)"));

    TInstance instance;
    instance.folder = service_.Root() / "instances";
    instance.name = "load";
    instance.kind = kDbSqlite;
    instance.database = "load.db";
    instance.defaultPath = (service_.Root() / "cache").string();
    ASSERT_TRUE(instance.Save());
    std::ofstream(service_.Root() / "instances" / "instance.ini") << "load.xml\r\n";
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }

  std::optional<Response> Ask(ServiceClient& client, std::string_view operation,
                              const std::string& sql) {
    const auto answer = client.Ask(Utf8ToGb18030(Package(operation, sql)));
    if (!answer) return std::nullopt;
    return ReadResponseText(Gb18030ToUtf8(*answer));
  }

  std::unique_ptr<ServiceClient> OpenClient() {
    auto client = std::make_unique<ServiceClient>();
    if (!client->Connect(service_.Port()) || !client->ShakeHand()) return nullptr;
    auto opened = Ask(*client, "OPEN_INSTANCE", "load @@  @@ ");
    if (!opened || opened->resultCode != "SUCCESS") return nullptr;
    return client;
  }

  int64_t Count(const std::string& where) {
    DbResultSet rows;
    EXPECT_TRUE(direct_->Query("select count(*) from work where " + where, rows))
        << direct_->LastError();
    return rows.Empty() ? -1 : std::stoll(rows.Text(0, 0));
  }

  StagedService service_;
  std::unique_ptr<DbConnection> direct_;
};

TEST_F(FaultStop, AStopSignalUnderLoadLosesNothingThatWasWritten) {
  ASSERT_TRUE(fs::exists(service_.PidFile()));
  constexpr int kClients = 6;
  constexpr int kMaxRequests = 3000;  // per client; the stop normally comes long before
  std::atomic<int> served{0};
  std::mutex mutex;
  std::set<std::pair<int, int>> confirmed;     // (client, n) answered SUCCESS
  std::set<std::pair<int, int>> transactions;  // the same for two-row transactions
  std::vector<std::thread> load;
  for (int c = 0; c < kClients; ++c) {
    load.emplace_back([&, c] {
      auto client = OpenClient();
      if (!client) return;
      for (int n = 0; n < kMaxRequests; ++n) {
        const std::string values = std::to_string(c) + ", " + std::to_string(n);
        const bool transaction = n % 4 == 3;
        const auto r =
            transaction ? Ask(*client, "TRANSACTION",
                              "insert into work values (" + values +
                                  ", 'a') @@ insert into work values (" + values + ", 'b')")
                        : Ask(*client, "INSERT", "insert into work values (" + values + ", 'one')");
        if (!r) return;  // the service closed the connection
        ++served;
        if (r->resultCode != "SUCCESS") continue;
        std::lock_guard lock(mutex);
        (transaction ? transactions : confirmed).insert({c, n});
      }
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return served >= kClients * 20; }));

  // A statement that takes a while is running when the signal comes.
  auto slow = OpenClient();
  ASSERT_TRUE(slow);
  std::thread slowRequest([&] {
    Ask(*slow, "INSERT",
        "insert into work select 99, count(*), 'slow' from (with recursive c(x) as (select 1 "
        "union all select x + 1 from c where x < 4000000) select x from c)");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(service_.Child(), SIGTERM), 0);
  EXPECT_EQ(service_.WaitChild(), 0);
  slowRequest.join();
  for (auto& t : load) t.join();

  EXPECT_FALSE(fs::exists(service_.PidFile()));
  // The busy workers were waited for: the statement that was running has finished.
  EXPECT_EQ(Count("part = 'slow' and n = 4000000"), 1);
  EXPECT_GT(confirmed.size() + transactions.size(), 0u);
  for (const auto& [c, n] : confirmed) {
    EXPECT_EQ(
        Count("part = 'one' and client = " + std::to_string(c) + " and n = " + std::to_string(n)),
        1)
        << c << "/" << n;
  }
  for (const auto& [c, n] : transactions) {
    EXPECT_EQ(Count("part in ('a', 'b') and client = " + std::to_string(c) +
                    " and n = " + std::to_string(n)),
              2)
        << c << "/" << n;
  }
  // No transaction was cut in half, answered or not.
  DbResultSet halves;
  ASSERT_TRUE(direct_->Query(
      "select count(*) from (select client, n from work where part in ('a', 'b') group by "
      "client, n having count(*) <> 2)",
      halves));
  EXPECT_EQ(halves.Text(0, 0), "0");
  EXPECT_GE(service_.CountInLog("(传输服务)停止客户代理服务线程。"), 10);
}

}  // namespace
}  // namespace scr::test
