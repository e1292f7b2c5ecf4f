#include "tools/qbsql/Repl.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/StringUtil.h"

namespace scr::qbsql {
namespace {

constexpr int kHistoryLines = 1000;

volatile sig_atomic_t gInterrupted = 0;
volatile sig_atomic_t gBusy = 0;

void OnInterrupt(int) {
  if (gBusy) {
    // No way to call a request back: leave at once, as the user asked.
    static const char kNote[] = "\nqbsql: interrupted\n";
    (void)!write(STDERR_FILENO, kNote, sizeof kNote - 1);
    _exit(130);
  }
  gInterrupted = 1;
}

// Called by readline when a read was interrupted by a signal.
int OnSignalEvent() {
  if (gInterrupted) {
    rl_replace_line("", 0);
    rl_done = 1;
  }
  return 0;
}

std::string HistoryFile() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return (std::filesystem::path(home) / ".qbsql_history").string();
}

// Owns a line handed out by readline.
struct LineDeleter {
  void operator()(char* line) const { std::free(line); }
};

}  // namespace

Repl::Repl(CommandProcessor& processor, QbsqlSession& session)
    : processor_(processor), session_(session) {}

std::string Repl::Prompt(bool continuation) const {
  const std::string name = session_.Instance().empty() ? "qbsql" : session_.Instance();
  return name + (continuation ? "-> " : "=> ");
}

int Repl::Run() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  rl_signal_event_hook = OnSignalEvent;
  rl_readline_name = "qbsql";

  const std::string historyFile = HistoryFile();
  using_history();
  stifle_history(kHistoryLines);
  if (!historyFile.empty()) read_history(historyFile.c_str());

  std::printf("qbsql connected to %s:%s. Type \\? for help, \\q to quit.\n",
              session_.Host().c_str(), session_.Port().c_str());
  StatementSplitter splitter;
  std::string entry;  // the lines of the item being typed, for the history
  while (!processor_.QuitRequested()) {
    gInterrupted = 0;
    std::unique_ptr<char, LineDeleter> line(readline(Prompt(splitter.HasPending()).c_str()));
    if (gInterrupted) {
      splitter.ClearPending();
      entry.clear();
      continue;
    }
    if (!line) {
      std::printf("\n");
      break;
    }
    const std::string_view text = line.get();
    if (!entry.empty()) entry += '\n';
    entry += text;
    splitter.FeedLine(text);
    ScriptItem item;
    bool ran = false;
    while (!processor_.QuitRequested() && splitter.Next(item)) {
      ran = true;
      gBusy = 1;
      processor_.Run(item);
      gBusy = 0;
    }
    if ((ran || !splitter.HasPending()) && !TrimView(entry).empty()) {
      add_history(entry.c_str());
      entry.clear();
    }
    if (!splitter.HasPending()) entry.clear();
  }
  if (!historyFile.empty()) write_history(historyFile.c_str());
  return 0;
}

}  // namespace scr::qbsql
