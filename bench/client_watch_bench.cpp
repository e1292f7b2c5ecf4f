// What watching a client's socket costs: one watch begun and ended (the worker
// does this once a connection), beside the least a request costs, one byte there
// and back over a socket pair. Both with the process's CPU time, so the watch
// thread's wake-ups would count.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include "service/ClientWatch.h"

namespace {

struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() { (void)!::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~SocketPair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
};

void BM_WatchOneRequest(benchmark::State& state) {
  SocketPair pair;
  for (auto _ : state) {
    scr::TClientWatch::Scope watch(pair.fds[0], [] {});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WatchOneRequest)->MeasureProcessCPUTime()->UseRealTime();

void BM_ByteThereAndBack(benchmark::State& state) {
  SocketPair pair;
  char byte = 'x';
  for (auto _ : state) {
    (void)!::write(pair.fds[0], &byte, 1);
    (void)!::read(pair.fds[1], &byte, 1);
    (void)!::write(pair.fds[1], &byte, 1);
    (void)!::read(pair.fds[0], &byte, 1);
  }
}
BENCHMARK(BM_ByteThereAndBack)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
