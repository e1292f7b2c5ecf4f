#pragma once
// Runs the real scrivanesrv from a staged service folder: a temporary tree with
// bin/ (a copy of the program, conf.ini), instances/, users/, logs/, cache/ and
// temp/, and no registry file, so the program's own folder is its servicepath.
// Free of any test framework, so GoogleTest and QtTest programs both use it;
// SCR_BINARY_DIR names the build folder that holds service/scrivanesrv.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpSocket.h"
#include "platform/TlsContext.h"
#include "tests/support/TestCertificates.h"

extern char** environ;

namespace scr::test {

namespace fs = std::filesystem;

inline bool WaitUntil(const std::function<bool()>& condition, int boundMs = 60000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline uint16_t FreePort() {
  TcpSocket probe;
  if (!probe.Listen("127.0.0.1", 0)) return 0;
  return probe.LocalPort();
}

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

class StagedService {
 public:
  StagedService() {
    root_ = fs::temp_directory_path() /
            ("scr_service_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(root_);
    for (const char* folder : {"bin", "instances", "users", "logs", "cache", "temp"})
      fs::create_directories(root_ / folder);
    fs::copy_file(fs::path(SCR_BINARY_DIR) / "service" / "scrivanesrv", Program());
    std::ofstream(root_ / "instances" / "instance.ini").flush();
    std::ofstream(root_ / "users" / "users.ini").flush();
    port_ = FreePort();
    params_ = {{"TransPort", std::to_string(port_)}, {"TransMaxWaitTime", "300"}};
  }

  ~StagedService() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    Command({"stop"});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void SetParam(const std::string& key, const std::string& value) { params_[key] = value; }
  // Clients connect to Port(): the TLS port after UseTls, else the plain port.
  uint16_t Port() const { return tlsPort_ != 0 ? tlsPort_ : port_; }
  uint16_t PlainPort() const { return port_; }

  // Serves clients over TLS only (TransPort=0), with certificates of the test's own
  // CA (under <root>/tls); with clientCertificates, clients must show one it signed.
  // False when the certificates could not be made.
  bool UseTls(bool clientCertificates = false) {
    certificates_ = std::make_unique<TestCertificates>(root_ / "tls");
    if (!certificates_->Ok()) return false;
    tlsPort_ = FreePort();
    params_["TransPort"] = "0";
    params_["TlsPort"] = std::to_string(tlsPort_);
    params_["TlsCertificate"] = certificates_->ServiceCertificate();
    params_["TlsKey"] = certificates_->ServiceKey();
    if (clientCertificates) params_["TlsClientCA"] = certificates_->Ca();
    return true;
  }
  bool Tls() const { return tlsPort_ != 0; }
  const TestCertificates* Certificates() const { return certificates_.get(); }
  // The settings a client of the service connects with: nothing in the clear,
  // else trust in the test's CA and its client certificate.
  std::shared_ptr<TlsContext> ClientTls() const {
    if (!Tls()) return nullptr;
    TlsContext::ClientOptions options;
    options.caFile = certificates_->Ca();
    options.certificate = certificates_->ClientCertificate();
    options.key = certificates_->ClientKey();
    std::string error;
    return TlsContext::ForClient(options, error);
  }
  // The same for qbsql's command line.
  std::vector<std::string> QbsqlTlsArgs() const {
    if (!Tls()) return {};
    return {"--tls-ca",   certificates_->Ca(),
            "--tls-cert", certificates_->ClientCertificate(),
            "--tls-key",  certificates_->ClientKey()};
  }

  fs::path Root() const { return root_; }
  fs::path Bin() const { return root_ / "bin"; }
  fs::path Program() const { return root_ / "bin" / "scrivanesrv"; }
  fs::path PidFile() const { return root_ / "bin" / "scrivanesrv.pid"; }

  void WriteConf() const {
    std::ofstream conf(Bin() / "conf.ini");
    conf << "[Params]\r\n";
    for (const auto& [key, value] : params_) conf << key << "=" << value << "\r\n";
  }

  // The environment of the program: no registry file, so its folder is servicepath.
  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      if (entry.rfind("ORVANTIC_REGISTRY=", 0) == 0 || entry.rfind("SCRIVANE_READY_FD=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    env.push_back("ORVANTIC_REGISTRY=" + (root_ / "no-registry.ini").string());
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  // Runs "scrivanesrv <args>" from the root folder and waits for it.
  CommandResult Command(const std::vector<std::string>& args) const {
    WriteConfIfMissing();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = Spawn(args, Environment(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    CommandResult result;
    char buffer[1024];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      result.output.append(buffer, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      result.exitCode = WEXITSTATUS(status);
    return result;
  }

  // Starts "scrivanesrv run <args>" as a child of the test and waits for its
  // readiness message ("READY" or "FAIL <reason>").
  std::string RunInForeground(const std::vector<std::string>& args = {}) {
    WriteConfIfMissing();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return "pipe failed";
    // The child's end survives exec under a number of its own.
    int childEnd = ::fcntl(ready[1], F_DUPFD, 10);
    ::close(ready[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{"run"};
    all.insert(all.end(), args.begin(), args.end());
    child_ = Spawn(all, Environment({"SCRIVANE_READY_FD=" + std::to_string(childEnd)}), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    std::string reply;
    char buffer[512];
    pollfd pfd{ready[0], POLLIN, 0};
    while (reply.find('\n') == std::string::npos && ::poll(&pfd, 1, 60000) > 0) {
      ssize_t n = ::read(ready[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      reply.append(buffer, size_t(n));
    }
    ::close(ready[0]);
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    return reply;
  }

  pid_t Child() const { return child_; }
  // Waits for the foreground child to end; its exit code, or -1 when killed or stuck.
  int WaitChild(int boundMs = 60000) {
    int status = 0;
    bool ended = WaitUntil([&] { return ::waitpid(child_, &status, WNOHANG) == child_; }, boundMs);
    if (!ended) return -1;
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string LogText() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(root_ / "logs")) {
      std::ifstream in(entry.path());
      std::stringstream buffer;
      buffer << in.rdbuf();
      text += buffer.str();
    }
    return text;
  }
  int CountInLog(const std::string& needle) const {
    std::string text = LogText();
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++count;
    return count;
  }
  // Waits until the log holds needle at least count times.
  bool LogReaches(const std::string& needle, int count = 1) const {
    return WaitUntil([&] { return CountInLog(needle) >= count; });
  }

 private:
  void WriteConfIfMissing() const {
    if (!fs::exists(Bin() / "conf.ini")) WriteConf();
  }

  pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
              posix_spawn_file_actions_t* actions) const {
    std::vector<std::string> all{Program().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, Program().c_str(), actions, nullptr, argv.data(), envp.data()) != 0)
      return -1;
    return pid;
  }

  static inline int counter_ = 0;
  fs::path root_;
  uint16_t port_ = 0;
  uint16_t tlsPort_ = 0;
  std::unique_ptr<TestCertificates> certificates_;
  std::map<std::string, std::string> params_;
  pid_t child_ = -1;
};

}  // namespace scr::test
