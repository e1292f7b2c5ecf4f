#pragma once
// The packet inspector's commands that work on files and on one connection.
#include <string>
#include <vector>

#include "tools/qbwire/PacketReport.h"

namespace scr::qbwire {

// Reads a capture ("-" or "" for standard input) and prints every packet. Returns
// 1 when a packet fails a check or the capture ends inside a packet.
int RunDecode(const std::string& file, const ReportOptions& options);
// Frames a package text (UTF-8, from file or standard input) as the client
// ("client") or the service ("service") sends it, and writes the bytes to stdout.
int RunEncode(const std::string& from, const std::string& file);
// Prints the request package the client writes for an operation and its arguments.
int RunRequest(const std::string& operation, const std::vector<std::string>& args,
               const std::string& verifyCode);
// Sends the request package text in file to a service and prints the answer.
int RunSend(const std::string& host, const std::string& port, const std::string& file,
            int timeOutMs, const ReportOptions& options);

}  // namespace scr::qbwire
