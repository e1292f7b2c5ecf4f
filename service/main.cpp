// scrivanesrv: the data service.
//   scrivanesrv run     runs in the foreground until SIGTERM or SIGINT
//   scrivanesrv start   starts it in the background and waits until it listens
//   scrivanesrv stop    stops the one started from this service folder
//   scrivanesrv status  tells whether it runs (exit code 0) or not (3); with --json
//                       as JSON, with the figures of the metrics endpoint when
//                       MetricsPort is set
//   scrivanesrv hash-password   prints the stored form of the password read from
//                               standard input, for account files written by scripts
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "common/JsonText.h"
#include "common/Log.h"
#include "common/StringUtil.h"
#include "platform/HttpEndpoint.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/ServiceApplication.h"
#include "platform/Supervisor.h"
#include "serverconf/PasswordHash.h"
#include "serverconf/RegRecord.h"
#include "service/DefaultDispatcher.h"
#include "service/ScrivaneService.h"

namespace {

std::filesystem::path ProgramFile() {
  std::error_code ec;
  // The link names the running binary, so the supervisor starts this same program; without it, the
  // bare name is used.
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
  // The background child runs "run" on the same folder, passing --port only when it was given.
  options.runArgs = {"run", "--root", servicePath};
  if (port) {
    options.runArgs.push_back("--port");
    options.runArgs.push_back(*port);
  }
  options.pidFile = scr::DefaultPidFile(servicePath);
  options.runAs = scr::ServiceAccount::Of(servicePath);
  return scr::Supervisor(options);
}

// The state as JSON; the service's own figures come from its endpoint (GET /status).
int StatusJson(const std::string& servicePath, std::optional<pid_t> pid) {
  // The JSON is built by hand; every branch below closes the object.
  std::string out = "{\n\"state\": ";
  out += pid ? "\"running\"" : "\"stopped\"";
  out += ",\n\"pid\": " + (pid ? std::to_string(*pid) : std::string("null"));
  out += ",\n\"root\": " + scr::JsonQuote(servicePath);
  // Read as it is: a full load would write missing keys back into conf.ini.
  const std::filesystem::path paramFile = scr::TRegRecord::ParamFile(servicePath);
  std::error_code ec;
  // The error_code overload makes an unreadable path count as absent instead of throwing.
  const bool haveParams = std::filesystem::exists(paramFile, ec);
  std::string port, address;
  if (haveParams) {
    scr::IniFile ini(paramFile);
    port = scr::Trim(ini.ReadString(scr::TRegRecord::kSection, "MetricsPort"));
    address = scr::Trim(ini.ReadString(scr::TRegRecord::kSection, "MetricsBindAddress"));
  }
  if (address.empty()) address = "127.0.0.1";
  // A missing key, text that is no number, or a port of 0 or below all mean no metrics endpoint.
  const auto number = scr::ParseInt32(port);
  if (!number || *number <= 0) {
    out += ",\n\"metrics\": null,\n\"note\": \"MetricsPort is not set\"\n}\n";
  } else if (!pid) {
    // A stopped service is not queried.
    out += ",\n\"metrics\": null\n}\n";
  } else {
    scr::HttpEndpoint::Answer answer;
    std::string error;
    if (scr::HttpGet(address, *number, "/status", 5, answer, error) && answer.status == 200) {
      // The endpoint's body goes in verbatim as the "service" value, so it has to be JSON itself.
      out += ",\n\"service\": " + answer.body + "}\n";
    } else {
      // A reply other than 200 with no transport error is reported by its status.
      if (error.empty()) error = "HTTP status " + std::to_string(answer.status);
      out += ",\n\"metrics\": null,\n\"note\": " + scr::JsonQuote(error) + "\n}\n";
    }
  }
  std::fputs(out.c_str(), stdout);
  // The exit codes match those of the plain status command.
  return pid ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"scrivanesrv: the data service"};
  // Exactly one subcommand, or CLI11 refuses the command line.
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
  bool json = false;
  status->add_flag("--json", json, "print the state and the service's figures as JSON");
  addPort(run);
  addPort(start);
  // Returns from main on a parse error or on --help.
  CLI11_PARSE(app, argc, argv);

  if (*hashPassword) {
    std::string password;
    // Only the first line is read, without its newline.
    std::getline(std::cin, password);
    const std::string hash = scr::HashPassword(password);
    // An empty hash means hashing failed, so nothing is printed and the exit code is 1.
    if (hash.empty()) return 1;
    std::printf("%s\n", hash.c_str());
    return 0;
  }

  // --root takes precedence over the stored service path.
  std::string servicePath = root.empty() ? scr::ReadServicePath() : root;
  if (!servicePath.empty())
    servicePath = std::filesystem::absolute(servicePath).lexically_normal().string();

  // run needs no supervisor and returns the service's own exit code.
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
  if (json) return StatusJson(servicePath, supervisor.RunningPid());
  if (auto pid = supervisor.RunningPid()) {
    std::printf("scrivanesrv: running (pid %d)\n", int(*pid));
    return 0;
  }
  std::printf("scrivanesrv: stopped\n");
  return 3;
}
