/*
 * Runs the script items of a qbsql session: backslash commands go to RunCommand and everything
 * else to RunSql on the shared session. Results pass through a formatter chosen from the options
 * and replaceable by \format. Status lines go to stdout or stderr as the formatter says, and none
 * are written when quiet is set. Queries whose formatter can stream write rows into held output as
 * batches arrive, and that output reaches out_ only when the query succeeds. \q only sets quit_.
 */
#include "tools/qbsql/CommandProcessor.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/StringUtil.h"
#include "platform/db/FieldType.h"
#include "tools/qbsql/FileTransfer.h"
#include "tools/qbsql/HeldOutput.h"
#include "tools/qbsql/PackagedQuery.h"

namespace scr::qbsql {
namespace {

constexpr const char* kHelp =
    "Statements end with \";\"; text beginning with \"select\" runs as a query, other text\n"
    "as a statement.\n"
    "  \\l                      list the instances of the service\n"
    "  \\c INSTANCE [USER]      open an instance (a user logs on with a password)\n"
    "  \\format table|csv|json  choose the output format\n"
    "  \\put FILE [--mode new|version|replace|plain] [--doc ID]\n"
    "                          store a file in the archive; prints its document id\n"
    "  \\get ID DIR [--version N] [--plain]\n"
    "                          fetch a document into folder DIR\n"
    "  \\package SQL            run SQL as a packaged query (SELECT_PACKAGE)\n"
    "  \\scheme ID SQL          run query scheme ID with SQL as its root query\n"
    "  \\conninfo               show the connection\n"
    "  \\?                      this list\n"
    "  \\q                      quit\n";

// Three decimals always, so 12.5 becomes "12.500 ms".
std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", ms);
  return text;
}

}  // namespace

// Only exactly one row uses the singular: (1, 2.0) gives "(1 row, 2.000 ms)" and 0 rows gives "(0
// rows, …)".
std::string RowCountLine(size_t rows, double elapsedMs) {
  return "(" + std::to_string(rows) + (rows == 1 ? " row, " : " rows, ") + Milliseconds(elapsedMs) +
         ")";
}

CommandProcessor::CommandProcessor(QbsqlSession& session, const QbsqlOptions& options,
                                   std::ostream& out, std::ostream& err,
                                   PasswordSource passwordSource)
    : session_(session),
      options_(options),
      out_(out),
      err_(err),
      passwordSource_(std::move(passwordSource)),
      formatter_(MakeFormatter(options.format)) {}

void CommandProcessor::SetFormat(OutputFormat format) {
  formatter_ = MakeFormatter(format);
}

void CommandProcessor::Status(const std::string& line) {
  if (options_.quiet) return;
  (formatter_->StatusOnStdout() ? out_ : err_) << line << '\n';
}

void CommandProcessor::Error(const std::string& text) {
  // Flushing out_ first keeps already written results ahead of the error when both streams share a
  // terminal.
  out_.flush();
  err_ << "qbsql: ERROR: " << text << '\n';
}

bool CommandProcessor::Run(const ScriptItem& item) {
  return item.kind == ScriptItem::kCommand ? RunCommand(item.text) : RunSql(item.text);
}

bool CommandProcessor::RunSql(std::string_view sql) {
  // Checked before any SQL is sent, for queries and statements alike.
  if (session_.Instance().empty()) {
    Error("no instance is open: give -i INSTANCE or type \\c INSTANCE");
    return false;
  }
  // A query whose formatter returns a row writer streams its rows; if StartRows gives none, or the
  // text is not a query, it falls through to session_.Run, which returns the whole table at once.
  if (QbsqlSession::IsQuery(sql)) {
    HeldOutput held;
    if (std::unique_ptr<RowWriter> writer = formatter_->StartRows(held.Stream()))
      return RunQueryWhileReading(sql, held, *writer);
  }
  const StatementOutcome outcome = session_.Run(sql);
  if (!outcome.ok) {
    Error(outcome.error + " (code " + std::to_string(outcome.code) + ")");
    return false;
  }
  if (outcome.isQuery) {
    formatter_->Write(session_.Table(), out_);
    Status(RowCountLine(session_.Table().RowCount(), outcome.elapsedMs));
  } else {
    Status("OK (" + Milliseconds(outcome.elapsedMs) + ")");
  }
  out_.flush();
  return true;
}

bool CommandProcessor::RunQueryWhileReading(std::string_view sql, HeldOutput& held,
                                            RowWriter& writer) {
  size_t rows = 0;
  // Called once per batch of rows; the count is summed here because the writer does not report it.
  const StatementOutcome outcome = session_.RunQuery(sql, [&](const ResultTable& batch) {
    rows += batch.RowCount();
    writer.Rows(batch);
  });
  if (!outcome.ok) {
    // Nothing of a failed answer is shown: what was held is dropped.
    Error(outcome.error + " (code " + std::to_string(outcome.code) + ")");
    return false;
  }
  // End comes before Release, so whatever the writer appends after the last row also goes into the
  // held output.
  writer.End();
  // Release copies the held output to out_; if the temporary file failed, its errno is reported
  // and nothing counts as shown.
  if (!held.Release(out_)) {
    Error("the result could not be held for writing (temporary file: " +
          std::string(std::strerror(held.Failure())) + ")");
    return false;
  }
  Status(RowCountLine(rows, outcome.elapsedMs));
  out_.flush();
  return true;
}

bool CommandProcessor::ListInstances() {
  std::vector<std::string> names;
  std::string error;
  if (!session_.ListInstances(names, error)) {
    Error(error);
    return false;
  }
  // The instance names become a one-column string table, so every output format can print them.
  ResultTable table;
  table.AddColumn({"instance", kFtString, 0});
  for (const auto& name : names) {
    table.BeginRow();
    table.SetCell(0, name);
    table.PostRow();
  }
  formatter_->Write(table, out_);
  if (!options_.quiet) {
    (formatter_->StatusOnStdout() ? out_ : err_)
        << "(" << names.size() << (names.size() == 1 ? " instance)" : " instances)") << '\n';
  }
  out_.flush();
  return true;
}

bool CommandProcessor::Open(const std::string& instance, const std::string& user) {
  std::string password;
  if (!user.empty()) {
    // The password comes from the options first, then from the prompt source if one was given;
    // without a user no password is asked for and an empty one is sent.
    std::optional<std::string> given = GivenPassword(options_);
    if (!given && passwordSource_) given = passwordSource_("Password for user " + user + ": ");
    if (!given) {
      Error("no password for user \"" + user + "\" (give --password, set " +
            std::string(kPasswordEnv) + ", or type it at a terminal)");
      return false;
    }
    password = *given;
  }
  std::string error;
  if (!session_.OpenInstance(instance, user, password, error)) {
    Error(error);
    return false;
  }
  return true;
}

bool CommandProcessor::RunCommand(std::string_view line) {
  // Splitting on single spaces leaves empty pieces for repeated spaces, which are dropped: "\c  db
  // alice" gives \c, db, alice.
  const std::vector<std::string> words = [&] {
    std::vector<std::string> result;
    for (auto& word : Split(TrimView(line), " ")) {
      if (!TrimView(word).empty()) result.push_back(Trim(word));
    }
    return result;
  }();
  // A blank command line does nothing and counts as success.
  if (words.empty()) return true;
  const std::string& name = words[0];
  if (name == "\\q") {
    quit_ = true;
    return true;
  }
  if (name == "\\?") {
    out_ << kHelp;
    return true;
  }
  if (name == "\\l") return ListInstances();
  // The whole raw line is passed on, and FileTransfer parses its own arguments; whether stderr is
  // a terminal is also passed to it.
  if (name == "\\put" || name == "\\get")
    return FileTransfer(session_, out_, err_, options_.quiet, isatty(STDERR_FILENO))
        .RunCommand(line);
  if (name == "\\package" || name == "\\scheme")
    return PackagedQuery(session_, *formatter_, out_, err_, options_.quiet).RunCommand(line);
  if (name == "\\c") {
    // \c takes an instance and at most one user, so two or three words.
    if (words.size() < 2 || words.size() > 3) {
      Error("usage: \\c INSTANCE [USER]");
      return false;
    }
    // Without a user, the one of the command line (-U), if any.
    const std::string user = words.size() == 3 ? words[2] : options_.user;
    if (!Open(words[1], user)) return false;
    Status("Opened instance \"" + words[1] + "\"" +
           (user.empty() ? std::string(".") : " as user \"" + user + "\"."));
    return true;
  }
  if (name == "\\format") {
    OutputFormat format;
    // Any other word count, or a name ParseOutputFormat rejects, leaves the current format
    // unchanged.
    if (words.size() != 2 || !ParseOutputFormat(words[1], format)) {
      Error("usage: \\format table|csv|json");
      return false;
    }
    SetFormat(format);
    return true;
  }
  if (name == "\\conninfo") {
    // Host and port are always printed; the instance and user parts depend on whether an instance
    // is open.
    out_ << "Connected to " << session_.Host() << ":" << session_.Port();
    if (!session_.Instance().empty()) {
      out_ << ", instance \"" << session_.Instance() << "\"";
      if (!session_.User().empty()) out_ << " as user \"" << session_.User() << "\"";
    } else {
      out_ << ", no instance open";
    }
    out_ << ".\n";
    return true;
  }
  Error("unknown command " + name + " (\\? lists the commands)");
  return false;
}

}  // namespace scr::qbsql
