#pragma once
// The service's side of the packet framing on one client connection: a length
// line, the zlib-compressed body and a trailer line, each line ending with
// 0x0F 0x0F. A worker owns one channel for its client socket.
//
// Waiting: the protocol fixes budgets as counts of sleeps (a 10 ms sleep after
// each empty 20 ms line read, a 20 ms sleep after each empty 1000 ms body read).
// Here each read and its sleep are one poll(2) wait of the combined length, so a
// byte is handled as soon as it arrives; a wait that ends without data adds to
// the counter the sleep's share of the time it actually waited, rounded to the
// nearest millisecond (a full 30 ms line wait adds 10, a full 1020 ms body wait
// adds 20). The budgets therefore hold in wall-clock time as well.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/ZlibCodec.h"

namespace scr {

class TcpSocket;

class PackageChannel {
 public:
  static constexpr size_t kChunkSize = 0x80000;  // 524288

  // Results of ReceivePackage.
  enum ReceiveResult : int {
    kReceiveOk = 0,
    kReceiveNone = 255,        // budget ran out, worker terminated, or empty text
    kReceiveIncomplete = 254,  // the body did not arrive completely
    kReceiveLost = 253,        // connection lost (10050 to 10054)
    kReceiveBadBody = 252,     // the body did not decompress
  };

  struct Budgets {
    int64_t lineWaitMs = 500000;  // counted sleeps while waiting for lines
    int64_t bodyIdleMs = 500000;  // counted sleeps without body bytes
  };

  // logPrefix goes in front of the channel's log lines (the worker's prefix).
  explicit PackageChannel(TcpSocket& socket, std::string logPrefix = {});
  ~PackageChannel();
  PackageChannel(const PackageChannel&) = delete;
  PackageChannel& operator=(const PackageChannel&) = delete;

  // Asked between steps; true ends receiving and sending at once.
  void SetTerminated(std::function<bool()> terminated) { terminated_ = std::move(terminated); }
  // The client's SHAKEHAND factor r = round(factor), halves to even. When r is 1 or
  // more, every send call of n body bytes is followed by a pause of r * n + 1 ms,
  // the last one before the trailer: the client asked to be throttled. With r = 0
  // the pause of 1 ms is taken only before the next body bytes of the channel (a
  // request received in between ends it), so small packets go out in one send
  // call and an answer is not held up by it.
  void SetTransferFactor(double factor) { transferFactor_ = factor; }
  double TransferFactor() const { return transferFactor_; }
  void SetBudgets(const Budgets& budgets) { budgets_ = budgets; }
  void SetInflateLimit(size_t bytes) { inflateLimit_ = bytes; }
  void SetLogPrefix(std::string prefix) { logPrefix_ = std::move(prefix); }
  // What a throttling pause does: given its length in ms, it waits and returns false
  // when the worker was terminated meanwhile. By default it sleeps.
  using Pause = std::function<bool(double ms)>;
  void SetPause(Pause pause) { pause_ = std::move(pause); }

  // Reads one packet and returns its package text (UTF-8) in text; the result
  // code says how it went. text is empty unless the result is kReceiveOk.
  int ReceivePackage(std::string& text);

  // Sends one packet whose body is an already compressed package. An empty body is
  // logged and not sent. True when the trailer went out.
  bool SendPackage(std::string_view body);

  // Body sizes of the package ReceivePackage returned last: as it came (compressed)
  // and decompressed.
  struct BodySizes {
    size_t compressed = 0;
    size_t text = 0;
  };
  BodySizes LastReceived() const { return lastReceived_; }

  // Reads and drops whatever input is waiting.
  void DrainInput();

 private:
  bool Terminated() const { return terminated_ && terminated_(); }
  bool Lost() const;
  bool Throttled() const;
  // The pause that follows a send call of bytes body bytes: taken at once when
  // throttled, else noted for the next body bytes. False when terminated.
  bool PauseAfterSend(long bytes);
  bool Sleep(double ms);
  // Waits until the pause of the previous send call is over; false when terminated.
  bool WaitForSendSlot();
  // Sends a small packet (the length line when lengthText is not empty, the body and
  // the trailer) with one send call as far as the socket takes it.
  bool SendWhole(std::string_view lengthText, std::string_view body);
  // The rest of such a packet from done on; bodySize sets the pause that follows.
  bool SendRest(std::string_view packet, size_t done, size_t bodySize);
  // Sends data in as many send calls as it takes; false abandons the packet.
  bool SendChunk(const char* data, size_t size, bool waitWritable);

  TcpSocket& socket_;
  std::string logPrefix_;
  std::function<bool()> terminated_;
  double transferFactor_ = 0;
  Pause pause_;
  std::chrono::steady_clock::time_point nextSendAt_{};  // end of the pending pause
  Budgets budgets_;
  size_t inflateLimit_ = kDefaultInflateLimit;
  std::unique_ptr<char[]> buffer_;  // kChunkSize bytes
  BodySizes lastReceived_;
};

}  // namespace scr
