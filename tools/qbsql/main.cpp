// qbsql: the command-line client of the data service.
//   qbsql -h HOST -p PORT [-U USER] [-i INSTANCE] [-c SQL | -f FILE] [--csv | --json]
// Exit codes: 0 success, 1 a statement or command failed, 2 no connection or the
// instance could not be opened, others for usage errors.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/qbsql/CommandProcessor.h"
#include "tools/qbsql/FileTransfer.h"
#include "tools/qbsql/PasswordPrompt.h"
#include "tools/qbsql/QbsqlOptions.h"
#include "tools/qbsql/QbsqlSession.h"
#include "tools/qbsql/Repl.h"
#include "tools/qbsql/StatementSplitter.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitNoConnection = 2;

// Runs every item of a script (UTF-8, a byte order mark allowed), stopping at the
// first failure.
int RunScript(scr::qbsql::CommandProcessor& processor, std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (const auto& item : scr::qbsql::StatementSplitter::SplitAll(text)) {
    if (!processor.Run(item)) return kExitFailed;
    if (processor.QuitRequested()) break;
  }
  return 0;
}

int Main(int argc, char** argv) {
  using namespace scr::qbsql;
  int exitCode = 0;
  const std::optional<QbsqlOptions> parsed = ParseOptions(argc, argv, exitCode);
  if (!parsed) return exitCode;
  const QbsqlOptions& options = *parsed;

  QbsqlSession session(options.timeoutMs);
  session.SetCompressLevel(options.compressLevel);
  std::string error;
  if (!session.UseTls(options.tls, error)) {
    std::cerr << "qbsql: ERROR: " << error << '\n';
    return kExitNoConnection;
  }
  if (!session.Connect(options.host, options.port, error)) {
    std::cerr << "qbsql: ERROR: " << error << '\n';
    return kExitNoConnection;
  }
  CommandProcessor processor(session, options, std::cout, std::cerr, PromptPassword);
  if (!options.instance.empty() && !processor.Open(options.instance, options.user))
    return kExitNoConnection;

  if (options.put || !options.get.empty()) {
    FileTransfer transfer(session, std::cout, std::cerr, options.quiet, isatty(STDERR_FILENO));
    return transfer.RunOptions(options) ? 0 : kExitFailed;
  }
  if (options.command) {
    const std::string_view text = *options.command;
    const bool ok = text.starts_with('\\') ? processor.RunCommand(text) : processor.RunSql(text);
    return ok ? 0 : kExitFailed;
  }
  if (options.file) {
    std::ifstream in(*options.file, std::ios::binary);
    if (!in) {
      std::cerr << "qbsql: ERROR: cannot read " << *options.file << '\n';
      return kExitFailed;
    }
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return RunScript(processor, content);
  }
  if (!isatty(STDIN_FILENO)) {
    const std::string content{std::istreambuf_iterator<char>(std::cin),
                              std::istreambuf_iterator<char>()};
    return RunScript(processor, content);
  }
  Repl repl(processor, session);
  return repl.Run();
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}
