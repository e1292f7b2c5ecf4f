#pragma once
// The command line of qbsql:
//   qbsql -h HOST -p PORT [-U USER] [-i INSTANCE] [-c SQL | -f FILE]
//         [--password TEXT] [--csv | --json] [--timeout MS] [--compress-level L] [-q]
//         [--put FILE [--mode MODE] [--doc ID]] [--get ID DIR [--version N]]
//         [--tls [--tls-ca FILE] [--tls-cert FILE --tls-key FILE]]
#include <optional>
#include <string>
#include <vector>

#include "client/TlsSettings.h"
#include "protocol/CompressLevel.h"
#include "tools/qbsql/ResultFormatter.h"

namespace scr::qbsql {

inline constexpr const char* kPasswordEnv = "QBPASSWORD";
// disable, require or verify-full: the transport when the command line names none.
inline constexpr const char* kTlsModeEnv = "QBSSLMODE";

struct QbsqlOptions {
  std::string host = "127.0.0.1";
  std::string port = "6081";
  std::string user;
  std::string instance;
  std::optional<std::string> command;   // -c: one request, sent as given
  std::optional<std::string> file;      // -f: statements ended by ";"
  std::optional<std::string> password;  // --password
  OutputFormat format = OutputFormat::kTable;
  int timeoutMs = 60000;        // wait for one answer
  CompressLevel compressLevel;  // of the requests' bodies: auto or 0..9
  bool quiet = false;           // no row counts, times or "OK" lines
  // Document transfers (tools/qbsql/FileTransfer.h).
  std::optional<std::string> put;      // --put FILE
  std::optional<std::string> putMode;  // --mode new|version|replace|plain
  std::optional<std::string> docId;    // --doc ID
  std::vector<std::string> get;        // --get ID DIR
  std::optional<int> version;          // --version N
  // --tls and its files, or QBSSLMODE.
  TTlsSettings tls;
};

// Parses the command line. Returns nothing when the program should end at once
// (help shown, or a usage error reported on stderr), with the exit code set.
std::optional<QbsqlOptions> ParseOptions(int argc, char** argv, int& exitCode);

// The password for a logon: --password, else the environment variable QBPASSWORD,
// else nothing (the caller asks for it).
std::optional<std::string> GivenPassword(const QbsqlOptions& options);

}  // namespace scr::qbsql
