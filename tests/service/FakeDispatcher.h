#pragma once
// A request processor for the spine tests. Commands (package text):
//   HELLO <id>   completes the handshake with LOCALID id
//   OPEN <name>  opens an instance for this client
//   WHO          answers "instance=<name>;handshake=<0|1>;localid=<id>"
//   BYE          asks to disconnect
//   CHUNKS <n>   answers with n packages "chunk 1" ... "chunk n"
//   GATE         blocks until the test opens the gate (or the worker cancels it),
//                then answers "GATE"
//   THROW        fails to process
//   anything else is echoed as "ECHO <text>"
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "protocol/ZlibCodec.h"
#include "service/RequestDispatcher.h"

namespace scr::test {

struct FakeDispatcherState {
  std::atomic<int> created{0};
  std::atomic<int> resets{0};
  std::atomic<int> waitingAtGate{0};
  std::atomic<int> cancels{0};
  std::mutex mutex;
  std::condition_variable gateOpened;
  bool gateOpen = false;

  void OpenGate() {
    std::lock_guard lock(mutex);
    gateOpen = true;
    gateOpened.notify_all();
  }
};

class FakeDispatcher : public RequestDispatcher {
 public:
  explicit FakeDispatcher(std::shared_ptr<FakeDispatcherState> state) : state_(std::move(state)) {
    ++state_->created;
  }

  void Reset() override {
    ++state_->resets;
    handshake_ = false;
    localId_.clear();
    instance_.clear();
    disconnect_ = false;
  }

  void Dispatch(std::string_view text, const BodySink& send) override {
    disconnect_ = false;
    std::string command(text);
    auto argument = [&](std::string_view verb) { return command.substr(verb.size()); };
    if (command.rfind("HELLO ", 0) == 0) {
      handshake_ = true;
      localId_ = argument("HELLO ");
      send(ZlibCompress("OK"));
    } else if (command.rfind("OPEN ", 0) == 0) {
      instance_ = argument("OPEN ");
      send(ZlibCompress("OK"));
    } else if (command == "WHO") {
      send(ZlibCompress("instance=" + instance_ + ";handshake=" + (handshake_ ? "1" : "0") +
                        ";localid=" + localId_));
    } else if (command == "BYE") {
      disconnect_ = true;
      send(ZlibCompress("BYE"));
    } else if (command.rfind("CHUNKS ", 0) == 0) {
      int count = std::stoi(argument("CHUNKS "));
      for (int i = 1; i <= count; ++i)
        if (!send(ZlibCompress("chunk " + std::to_string(i)))) break;
    } else if (command == "GATE") {
      std::unique_lock lock(state_->mutex);
      ++state_->waitingAtGate;
      state_->gateOpened.wait(lock, [&] { return state_->gateOpen || canceled_; });
      canceled_ = false;
      lock.unlock();
      send(ZlibCompress("GATE"));
    } else if (command == "THROW") {
      throw std::runtime_error("cannot process");
    } else {
      send(ZlibCompress("ECHO " + command));
    }
  }

  void ClientGone() override {}

  void CancelRunning() override {
    ++state_->cancels;
    std::lock_guard lock(state_->mutex);
    canceled_ = true;
    state_->gateOpened.notify_all();
  }

  bool HandshakeDone() const override { return handshake_; }
  std::string LocalId() const override { return localId_; }
  double TransferFactor() const override { return 0; }
  bool DisconnectRequested() const override { return disconnect_; }
  std::string InstanceName() const override { return instance_; }

 private:
  std::shared_ptr<FakeDispatcherState> state_;
  bool handshake_ = false;
  std::string localId_;
  std::string instance_;
  bool disconnect_ = false;
  bool canceled_ = false;  // guarded by the state's mutex
};

inline DispatcherFactory FakeDispatcherFactory(std::shared_ptr<FakeDispatcherState> state) {
  return [state](const DispatcherContext&) { return std::make_unique<FakeDispatcher>(state); };
}

}  // namespace scr::test
