// The listening-socket set: bind once per address, keep a failed bind without
// retrying it, drop addresses that vanished, accept from any socket of the set.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "RawClient.h"
#include "service/DemonSocket.h"

namespace scr::test {
namespace {

// Opens a fresh socket with a 2000 ms bound, so this is true only while something listens on that
// address and port.
bool CanConnect(const std::string& address, uint16_t port) {
  TcpSocket socket;
  return socket.Connect(address, port, 2000);
}

// The same port is used for both addresses. Calling BindAddresses again with a shorter list closes
// the listener of the address that was left out and keeps the other one accepting.
TEST(DemonSocketTest, BindsNewAddressesAndClosesVanishedOnes) {
  uint16_t port = FreePort();
  TDemonSocket demon;
  demon.BindAddresses({"127.0.0.1", "127.0.0.2"}, std::to_string(port));
  EXPECT_EQ(demon.ListeningCount(), 2);
  EXPECT_TRUE(CanConnect("127.0.0.2", port));

  demon.BindAddresses({"127.0.0.1"}, std::to_string(port));
  EXPECT_EQ(demon.Addresses(), std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(CanConnect("127.0.0.2", port));
  EXPECT_TRUE(CanConnect("127.0.0.1", port));
}

// A squatter holds the port, so the first bind fails and its error text is kept. After the
// squatter is gone, a second call with the same list still listens on nothing: the address stays
// in the set with its failure and is not bound again.
TEST(DemonSocketTest, AFailedBindIsKeptAndNotRetried) {
  uint16_t port = FreePort();
  auto squatter = std::make_unique<TcpSocket>();
  ASSERT_TRUE(squatter->Listen("127.0.0.1", port));
  TDemonSocket demon;
  demon.BindAddresses({"127.0.0.1"}, std::to_string(port));
  EXPECT_EQ(demon.ListeningCount(), 0);
  EXPECT_NE(demon.LastBindError().find("in use"), std::string::npos) << demon.LastBindError();

  squatter.reset();
  demon.BindAddresses({"127.0.0.1"}, std::to_string(port));
  EXPECT_EQ(demon.ListeningCount(), 0);
  EXPECT_EQ(demon.Addresses(), std::vector<std::string>{"127.0.0.1"});
}

TEST(DemonSocketTest, AcceptsAWaitingConnectionOrEndsWhenWoken) {
  uint16_t port = FreePort();
  TDemonSocket demon;
  demon.BindAddresses({"127.0.0.2", "127.0.0.1"}, std::to_string(port));
  TcpSocket client;
  ASSERT_TRUE(client.Connect("127.0.0.1", port, 2000));
  // A timeout of -1 waits without a bound. This returns at once because the client connected
  // first.
  TcpSocket accepted = demon.AcceptOne(-1);
  ASSERT_TRUE(accepted.IsOpen());
  EXPECT_EQ(accepted.PeerAddress(), "127.0.0.1");

  // An eventfd created with a count of 1 is already readable. AcceptOne given it as the wake
  // descriptor returns a closed socket instead of waiting forever, since no connection is pending.
  int wake = eventfd(1, EFD_CLOEXEC);
  EXPECT_FALSE(demon.AcceptOne(-1, wake).IsOpen());
  ::close(wake);
}

}  // namespace
}  // namespace scr::test
