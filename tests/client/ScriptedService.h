#pragma once
// A service half for client tests: the service's own packet channel and request
// parser on a loopback connection, answering each request through a handler.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "protocol/PackageChannel.h"
#include "protocol/RequestParser.h"
#include "protocol/ResultInfo.h"

namespace scr::test {

class ScriptedService {
 public:
  // Fills the answer to a request; false sends no answer.
  using Handler = std::function<bool(const TRequest&, TResultInfo&)>;

  explicit ScriptedService(Handler handler) {
    peer_.Serve([this, handler = std::move(handler)](TcpSocket& socket) {
      PackageChannel channel(socket);
      const RequestParser parser;
      for (;;) {
        std::string text;
        if (channel.ReceivePackage(text) != PackageChannel::kReceiveOk) return;
        TRequest request = parser.Parse(text);
        {
          std::lock_guard lock(mutex_);
          texts_.push_back(text);
          operations_.push_back(request.operation);
        }
        TResultInfo info;
        info.verifyCode = request.verifyCode;
        info.resultCode = "SUCCESS";
        if (!handler(request, info)) continue;
        info.BuildFull();
        channel.SendPackage(info.TakeBody());
      }
    });
  }

  std::string Port() const { return peer_.Port(); }
  void Join() { peer_.Join(); }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  std::vector<int> Operations() {
    std::lock_guard lock(mutex_);
    return operations_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::vector<int> operations_;
  // Declared last: its thread, which writes the fields above, ends before they do.
  LoopbackPeer peer_;
};

}  // namespace scr::test
