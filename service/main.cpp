// scrivanesrv: the data service.
//   scrivanesrv run     runs in the foreground until SIGTERM or SIGINT
//   scrivanesrv start   starts it in the background and waits until it listens
//   scrivanesrv stop    stops the one started from this service folder
//   scrivanesrv status  tells whether it runs (exit code 0) or not (3)
//   scrivanesrv hash-password   prints the stored form of the password read from
//                               standard input, for account files written by scripts
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "common/Log.h"
#include "platform/Registry.h"
#include "platform/ServiceApplication.h"
#include "platform/Supervisor.h"
#include "serverconf/PasswordHash.h"
#include "service/DefaultDispatcher.h"
#include "service/ScrivaneService.h"

namespace {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("scrivanesrv") : path;
}

int Run(const std::string& servicePath, const std::optional<std::string>& port) {
  scr::ServiceApplication application({scr::DefaultPidFile(servicePath)});
  scr::TScrivaneService::Options options;
  options.servicePath = servicePath;
  options.port = port;
  options.dispatcherFactory = scr::DefaultDispatcherFactory();
  int code = 0;
  {
    scr::TScrivaneService service(application, std::move(options));
    code = application.Run(service);
  }
  scr::StopLog();
  return code;
}

scr::Supervisor MakeSupervisor(const std::string& servicePath,
                               const std::optional<std::string>& port) {
  scr::Supervisor::Options options;
  options.program = ProgramFile();
  options.runArgs = {"run", "--root", servicePath};
  if (port) {
    options.runArgs.push_back("--port");
    options.runArgs.push_back(*port);
  }
  options.pidFile = scr::DefaultPidFile(servicePath);
  options.runAs = scr::ServiceAccount::Of(servicePath);
  return scr::Supervisor(options);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"scrivanesrv: the data service"};
  app.require_subcommand(1);
  std::string root;
  std::optional<std::string> port;
  auto addRoot = [&](CLI::App* command) {
    command->add_option("--root", root, "service folder (servicepath) for this run");
  };
  auto addPort = [&](CLI::App* command) {
    command->add_option("--port", port, "listening port in place of TransPort")
        ->check(CLI::Range(1, 65535));
  };
  auto* run = app.add_subcommand("run", "run in the foreground");
  auto* start = app.add_subcommand("start", "start in the background");
  auto* stop = app.add_subcommand("stop", "stop the running service");
  auto* status = app.add_subcommand("status", "tell whether the service runs");
  auto* hashPassword =
      app.add_subcommand("hash-password", "print the stored form of a password read from stdin");
  for (auto* command : {run, start, stop, status}) addRoot(command);
  addPort(run);
  addPort(start);
  CLI11_PARSE(app, argc, argv);

  if (*hashPassword) {
    std::string password;
    std::getline(std::cin, password);
    const std::string hash = scr::HashPassword(password);
    if (hash.empty()) return 1;
    std::printf("%s\n", hash.c_str());
    return 0;
  }

  std::string servicePath = root.empty() ? scr::ReadServicePath() : root;
  if (!servicePath.empty())
    servicePath = std::filesystem::absolute(servicePath).lexically_normal().string();

  if (*run) return Run(servicePath, port);

  scr::Supervisor supervisor = MakeSupervisor(servicePath, port);
  std::string message;
  if (*start) {
    bool ok = supervisor.Start(message);
    std::fprintf(ok ? stdout : stderr, "scrivanesrv: %s\n", message.c_str());
    return ok ? 0 : 1;
  }
  if (*stop) {
    bool ok = supervisor.Stop(message);
    std::fprintf(ok ? stdout : stderr, "scrivanesrv: %s\n", message.c_str());
    return ok ? 0 : 1;
  }
  if (auto pid = supervisor.RunningPid()) {
    std::printf("scrivanesrv: running (pid %d)\n", int(*pid));
    return 0;
  }
  std::printf("scrivanesrv: stopped\n");
  return 3;
}
