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
// The prompt shown after Ctrl-C drops a statement of several lines.
std::string gPrimaryPrompt;

void OnInterrupt(int) {
  if (gBusy) {
    // No way to call a request back: leave at once, as the user asked.
    static const char kNote[] = "\nqbsql: interrupted\n";
    (void)!write(STDERR_FILENO, kNote, sizeof kNote - 1);
    _exit(130);
  }
  // readline waits in read(): start an empty line on a fresh prompt.
  gInterrupted = 1;
  (void)!write(STDOUT_FILENO, "\n", 1);
  rl_on_new_line();
  rl_replace_line("", 0);
  rl_set_prompt(gPrimaryPrompt.c_str());
  rl_redisplay();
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
  rl_catch_signals = 0;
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
    gPrimaryPrompt = Prompt(false);
    std::unique_ptr<char, LineDeleter> line(readline(Prompt(splitter.HasPending()).c_str()));
    if (gInterrupted) {
      // Ctrl-C dropped what was typed before this line.
      gInterrupted = 0;
      splitter.ClearPending();
      entry.clear();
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
