#include "service/ClientWatch.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace scr {
namespace {

using namespace std::chrono_literals;

struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    CloseServerSide();
    CloseClientSide();
  }
  void CloseClientSide() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  void CloseServerSide() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
};

bool WaitFor(const std::atomic<int>& calls, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (calls == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  return calls > 0;
}

// A client that goes is seen whether its watch is the only one or others run
// beside it, on the same socket too, begun and ended as requests come and go.
TEST(ClientWatch, ClientThatGoesIsSeenWhetherTheThreadSleptOrWasBusy) {
  for (const bool otherWatchRuns : {false, true}) {
    SCOPED_TRACE(otherWatchRuns ? "another watch runs" : "no other watch");
    SocketPair other;
    std::optional<TClientWatch::Scope> otherWatch;
    if (otherWatchRuns) otherWatch.emplace(other.fds[0], [] {});
    // Short watches around it, as requests come and go.
    for (int k = 0; k < 100; ++k) TClientWatch::Scope brief(other.fds[0], [] {});

    SocketPair pair;
    std::atomic<int> calls{0};
    TClientWatch::Scope watch(pair.fds[0], [&calls] { ++calls; });
    std::this_thread::sleep_for(5ms);
    pair.CloseClientSide();
    EXPECT_TRUE(WaitFor(calls, 5s));
  }
}

// Requests arriving and answers leaving are no departure; a half close is.
TEST(ClientWatch, OnlyAClosedConnectionCountsAsGone) {
  SocketPair pair;
  std::atomic<int> calls{0};
  TClientWatch::Scope watch(pair.fds[0], [&calls] { ++calls; });
  const char request[] = "request";
  ASSERT_EQ(::write(pair.fds[1], request, sizeof request), static_cast<ssize_t>(sizeof request));
  ASSERT_EQ(::write(pair.fds[0], request, sizeof request), static_cast<ssize_t>(sizeof request));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(::shutdown(pair.fds[1], SHUT_WR), 0);
  EXPECT_TRUE(WaitFor(calls, 5s));
}

TEST(ClientWatch, EndedWatchIsNotCalledAndItsSocketMayBeClosed) {
  SocketPair busy;
  TClientWatch::Scope keepsThreadBusy(busy.fds[0], [] {});
  SocketPair pair;
  std::atomic<int> calls{0};
  {
    TClientWatch::Scope watch(pair.fds[0], [&calls] { ++calls; });
  }
  pair.CloseClientSide();
  pair.CloseServerSide();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace scr
