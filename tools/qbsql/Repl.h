#pragma once
// The interactive prompt of qbsql: line editing and history through readline, the
// history kept in ~/.qbsql_history. Statements end with ";" and may span lines;
// backslash commands take one line. Ctrl-C at the prompt drops the typed input,
// during a request it ends qbsql; Ctrl-D or \q quits.
#include <string>

#include "tools/qbsql/CommandProcessor.h"
#include "tools/qbsql/QbsqlSession.h"

namespace scr::qbsql {

class Repl {
 public:
  Repl(CommandProcessor& processor, QbsqlSession& session);
  // Reads and runs until the user quits; the exit code (always 0: failures are shown
  // and the prompt goes on).
  int Run();

 private:
  std::string Prompt(bool continuation) const;

  CommandProcessor& processor_;
  QbsqlSession& session_;
};

}  // namespace scr::qbsql
