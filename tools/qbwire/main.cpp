// qbwire: packet inspector of the data service's wire protocol.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "tools/qbwire/Commands.h"
#include "tools/qbwire/Demo.h"

int main(int argc, char** argv) {
  using namespace scr::qbwire;
  CLI::App app{"qbwire: decodes, frames and demonstrates the packets of the data service"};
  // Exactly one subcommand must be given; CLI11 rejects none or several during parsing.
  app.require_subcommand(1);
  ReportOptions options;
  // Bound here and copied into options.showText only after parsing, since the flag's value is
  // known only then.
  bool brief = false;
  app.add_flag("--brief", brief, "leave the package texts out");

  // "-" is the default, meaning standard input as the help text says.
  std::string decodeFile = "-";
  auto* decode = app.add_subcommand("decode", "print every packet of a captured byte stream");
  decode->add_option("file", decodeFile, "capture file; standard input when missing or \"-\"");

  std::string encodeFrom = "client";
  std::string encodeFile = "-";
  auto* encode = app.add_subcommand("encode", "frame a package text as one packet (to stdout)");
  encode->add_option("--from", encodeFrom, "the sending side: client or service")
      ->check(CLI::IsMember({"client", "service"}));
  encode->add_option("file", encodeFile, "package text (UTF-8); standard input when missing");

  std::string operation;
  std::vector<std::string> requestArgs;
  // The verify code defaults to "1" when --verify is not given.
  std::string verifyCode = "1";
  auto* request = app.add_subcommand("request", "print the request package for an operation");
  request->add_option("operation", operation, "SELECT, INSERT, SHAKEHAND, OPEN_INSTANCE, ...")
      ->required();
  request->add_option("args", requestArgs, "the operation's arguments");
  request->add_option("--verify", verifyCode, "verify code (request number)");

  auto* demo = app.add_subcommand("demo",
                                  "loopback demonstration: service half, client half "
                                  "and every packet between them");

  std::string host, port, sendFile;
  // Default receive budget for send: 60000 milliseconds.
  int timeOut = 60000;
  auto* send = app.add_subcommand("send", "send a request package text and print the answer");
  send->add_option("host", host)->required();
  send->add_option("port", port)->required();
  send->add_option("file", sendFile, "request package text (UTF-8)")->required();
  send->add_option("--timeout", timeOut, "receive budget in milliseconds");

  // On a parse error or a help request this macro returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);
  options.showText = !brief;
  // Each Run function's return value becomes the process exit code; only decode, demo and send
  // receive the report options.
  if (*decode) return RunDecode(decodeFile, options);
  if (*encode) return RunEncode(encodeFrom, encodeFile);
  if (*request) return RunRequest(operation, requestArgs, verifyCode);
  if (*demo) return RunDemo(options);
  if (*send) return RunSend(host, port, sendFile, timeOut, options);
  // Reached only when none of the branches above matched.
  return 2;
}
