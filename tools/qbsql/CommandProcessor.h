#pragma once
// Runs what the user gives qbsql, one item at a time: SQL through the session with
// its result printed in the chosen format, and the backslash commands
//   \l                    list the instances
//   \c INSTANCE [USER]    open an instance (USER defaults to -U; asks for its password)
//   \format table|csv|json
//   \put FILE ..., \get ID DIR ...   document transfers (FileTransfer.h)
//   \package SQL, \scheme ID SQL    packaged queries (PackagedQuery.h)
//   \conninfo             where the session is connected
//   \?                    the commands
//   \q                    quit
// Data go to out; errors, and in CSV and JSON mode also the status lines (row
// count, time, "OK"), go to err.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/qbsql/QbsqlOptions.h"
#include "tools/qbsql/QbsqlSession.h"
#include "tools/qbsql/ResultFormatter.h"
#include "tools/qbsql/StatementSplitter.h"

namespace scr::qbsql {

class HeldOutput;

class CommandProcessor {
 public:
  // Asks for a password; nothing when none can be had.
  using PasswordSource = std::function<std::optional<std::string>(const std::string& prompt)>;

  CommandProcessor(QbsqlSession& session, const QbsqlOptions& options, std::ostream& out,
                   std::ostream& err, PasswordSource passwordSource);

  // Runs one item; false when it failed (the error is printed).
  bool Run(const ScriptItem& item);
  bool RunSql(std::string_view sql);
  bool RunCommand(std::string_view line);
  // Opens an instance with the password from the options, the environment or the
  // password source.
  bool Open(const std::string& instance, const std::string& user);
  bool ListInstances();

  // Set by \q.
  bool QuitRequested() const { return quit_; }
  void SetFormat(OutputFormat format);

 private:
  void Status(const std::string& line);
  void Error(const std::string& text);
  // A query whose result is written while its rows arrive, into held, which goes
  // to out only once the whole answer was good.
  bool RunQueryWhileReading(std::string_view sql, HeldOutput& held, RowWriter& writer);

  QbsqlSession& session_;
  const QbsqlOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  PasswordSource passwordSource_;
  std::unique_ptr<ResultFormatter> formatter_;
  bool quit_ = false;
};

// "(3 rows, 1.234 ms)".
std::string RowCountLine(size_t rows, double elapsedMs);

}  // namespace scr::qbsql
