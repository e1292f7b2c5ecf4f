#pragma once
// Tells whoever started the service that it runs or why it could not start.
// Two channels, taken from the environment when present:
//  - SCRIVANE_READY_FD: the write end of the supervisor's pipe ("READY" or "FAIL <reason>");
//  - NOTIFY_SOCKET: systemd's notification socket ("READY=1", "STOPPING=1", "STATUS=...").
#include <string>
#include <string_view>

namespace scr {

inline constexpr const char* kReadyFdVariable = "SCRIVANE_READY_FD";

class ServiceReadiness {
 public:
  // Takes both channels and removes their variables, so children do not inherit them.
  static ServiceReadiness FromEnvironment();

  ServiceReadiness() = default;
  ~ServiceReadiness();
  ServiceReadiness(ServiceReadiness&& other) noexcept;
  ServiceReadiness& operator=(ServiceReadiness&& other) noexcept;
  ServiceReadiness(const ServiceReadiness&) = delete;
  ServiceReadiness& operator=(const ServiceReadiness&) = delete;

  void Ready();
  void Failed(std::string_view reason);
  void Stopping();

 private:
  void WritePipe(std::string_view message);
  void Notify(std::string_view state) const;

  int readyFd_ = -1;
  std::string notifySocket_;
};

}  // namespace scr
