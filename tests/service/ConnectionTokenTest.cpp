// The slot registry's choice of the connection that makes room at the connection
// limit, over real loopback sockets. The slots' workers are never started: the
// connections they are given wait unread, as they do while a busy machine has not
// yet run a worker that was woken for its client.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeDispatcher.h"
#include "RawClient.h"
#include "service/ClientService.h"
#include "service/ConnectionResource.h"
#include "service/ConnectionToken.h"

namespace scr::test {
namespace {

class ConnectionTokenEviction : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listening_.Listen("127.0.0.1", 0));
    for (int number = 1; number <= 3; ++number) {
      TConnectionResource& slot = token_.AddSlot(std::make_unique<TConnectionResource>(number));
      slot.worker = std::make_unique<TClientService>(
          slot, token_, std::make_unique<FakeDispatcher>(state_), nullptr, 300000, 0);
      slots_.push_back(&slot);
    }
  }

  // A client whose connection is accepted and given to the next free slot; what it
  // sends first has arrived by then.
  std::unique_ptr<RawClient> Assigned(const char* first = nullptr) {
    auto client = std::make_unique<RawClient>();
    EXPECT_TRUE(client->Connect(listening_.LocalPort()));
    if (first) EXPECT_TRUE(client->Send(first));
    auto accepted = std::make_unique<TcpSocket>(listening_.Accept(10000));
    EXPECT_TRUE(accepted->IsOpen());
    if (first) EXPECT_TRUE(accepted->CanRead(10000));
    EXPECT_TRUE(token_.AssignSocket(std::move(accepted)));
    return client;
  }

  std::shared_ptr<FakeDispatcherState> state_ = std::make_shared<FakeDispatcherState>();
  TcpSocket listening_;
  TConnectionToken token_;
  std::vector<TConnectionResource*> slots_;
};

TEST_F(ConnectionTokenEviction, ARequestWaitingForItsWorkerIsNotTakenForSilence) {
  auto spoke = Assigned("PING");  // the longest open, but its request has come
  auto silent = Assigned();
  auto later = Assigned();

  EXPECT_EQ(token_.EvictLongestSilent(), "127.0.0.1");
  EXPECT_FALSE(slots_[0]->evicted);
  EXPECT_TRUE(slots_[1]->evicted);
  EXPECT_TRUE(silent->WaitClosed());

  EXPECT_EQ(token_.EvictLongestSilent(), "127.0.0.1");
  EXPECT_TRUE(slots_[2]->evicted);
  // Only the client that has spoken is left: nothing to make room with.
  EXPECT_EQ(token_.EvictLongestSilent(), "");
  EXPECT_FALSE(slots_[0]->evicted);
}

}  // namespace
}  // namespace scr::test
