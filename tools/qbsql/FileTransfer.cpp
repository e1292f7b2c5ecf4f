/*
 * Parses and runs document transfers. A command line is split into words, and the words are parsed
 * into a PutRequest or GetRequest. Put or Get then sends the request through the session's
 * transfer query, shows a progress bar on err, and prints the resulting id or path on out.
 * RunOptions builds the same word lists from the command-line options, so both routes share one
 * set of parsers. Errors go to err with an "ERROR:" prefix, and unless quiet a summary of bytes,
 * time and rate follows each success.
 */
#include "tools/qbsql/FileTransfer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "client/CodeDescription.h"
#include "common/StringUtil.h"
#include "tools/qbsql/ProgressBar.h"

namespace scr::qbsql {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPutUsage = "usage: \\put FILE [--mode new|version|replace|plain] [--doc ID]";
constexpr const char* kGetUsage = "usage: \\get ID DIR [--version N] [--plain]";

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

FileTransfer::FileTransfer(QbsqlSession& session, std::ostream& out, std::ostream& err, bool quiet,
                           bool terminal)
    : session_(session), out_(out), err_(err), quiet_(quiet), terminal_(terminal) {}

// A double quote toggles quoting, is itself dropped, and marks a word as started, so "" yields an
// empty word. Quotes may open mid-word: ab"c d"e gives the single word abc de.
std::vector<std::string> FileTransfer::Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// The numbers are the load modes handed to SendFile and LoadFile; an unknown name gives nothing,
// which ParsePut reports as usage.
std::optional<int> FileTransfer::LoadModeOf(std::string_view name) {
  if (name == "new") return 1;
  if (name == "version") return 2;
  if (name == "replace") return 3;
  if (name == "plain") return 0;
  return std::nullopt;
}

bool FileTransfer::ParsePut(const std::vector<std::string>& args, PutRequest& request,
                            std::string& error) {
  request = {};
  // The usage text is set up front so that every early false return reports it; it is cleared only
  // on success.
  error = kPutUsage;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    // An option at the end with no value falls through to the starts_with branch and fails as
    // usage.
    if (arg == "--mode" && hasValue) {
      const auto mode = LoadModeOf(args[++i]);
      if (!mode) return false;
      request.loadMode = *mode;
    } else if (arg == "--doc" && hasValue) {
      request.docId = args[++i];
    } else if (arg.starts_with("--") || !request.file.empty()) {
      return false;
    } else {
      request.file = arg;
    }
  }
  if (request.file.empty()) return false;
  // Version and replace act on an existing document, so they need its id; new and plain do not
  // check --doc.
  if ((request.loadMode == 2 || request.loadMode == 3) && request.docId.empty()) {
    error = "--mode version and --mode replace need --doc ID";
    return false;
  }
  error.clear();
  return true;
}

bool FileTransfer::ParseGet(const std::vector<std::string>& args, GetRequest& request,
                            std::string& error) {
  request = {};
  error = kGetUsage;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--version" && i + 1 < args.size()) {
      const auto version = ParseInt64(args[++i]);
      // The version must fit an int and not be negative. Giving one sets mode 2 and --plain sets
      // 0, and whichever comes later wins: "--version 3 --plain" gives mode 0 with version 3.
      if (!version || *version < 0 || *version > INT32_MAX) return false;
      request.loadMode = 2;
      request.version = static_cast<int>(*version);
    } else if (arg == "--plain") {
      request.loadMode = 0;
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  // Exactly ID and DIR, in that order; options may stand anywhere among them.
  if (positional.size() != 2) return false;
  request.docId = positional[0];
  request.folder = positional[1];
  error.clear();
  return true;
}

TXmlQuery* FileTransfer::Query() {
  // An empty instance name means neither -i nor \c has opened one, so no transfer query is asked
  // for.
  if (session_.Instance().empty()) {
    Error("no instance is open: give -i INSTANCE or type \\c INSTANCE");
    return nullptr;
  }
  std::string error;
  TXmlQuery* query = session_.TransferQuery(error);
  if (query == nullptr) Error(error);
  return query;
}

void FileTransfer::Error(const std::string& text) {
  err_ << "ERROR: " << text << '\n';
}

void FileTransfer::Done(const std::string& what, int64_t bytes, double seconds) {
  if (quiet_) return;
  char rate[64] = "";
  if (seconds > 0) {
    std::snprintf(rate, sizeof rate, ", %s/s",
                  ProgressBar::Bytes(static_cast<int64_t>(double(bytes) / seconds)).c_str());
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.3f s", seconds);
  err_ << what << " (" << ProgressBar::Bytes(bytes) << " in " << time << rate << ")\n";
}

bool FileTransfer::Put(const PutRequest& request) {
  std::error_code ec;
  if (!fs::is_regular_file(request.file, ec)) {
    Error("no such file: " + request.file);
    return false;
  }
  TXmlQuery* query = Query();
  if (query == nullptr) return false;
  // Only the file's own name is sent: the base folder is everything before it.
  const std::string local = request.file;
  const std::string name = fs::path(local).filename().string();
  // For dir/a.txt, name is a.txt and base is dir/ with its trailing separator; a bare a.txt gives
  // an empty base.
  const std::string_view base = std::string_view(local).substr(0, local.size() - name.size());

  ProgressBar bar(err_, terminal_ && !quiet_, "put");
  int64_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  // Cleared first so that a text left from an earlier call is not reported for this one.
  query->Result().errorText.clear();
  const int code = query->SendFile(local, base, request.docId, request.loadMode, false,
                                   [&](int64_t done, int64_t size) {
                                     // total keeps the last size the callback reported; if the
                                     // callback never runs, it stays 0.
                                     total = size;
                                     if (!quiet_) bar.Update(done, size);
                                   });
  const double seconds = SecondsSince(start);
  if (!quiet_) bar.Finish();
  if (code != 0) {
    std::string why = query->Result().errorText;
    // The service's own text is preferred; the code is described only when it gave none.
    if (why.empty()) why = DescribeSendCode(code);
    Error("storing " + request.file + " failed: " + why + " (code " + std::to_string(code) + ")");
    return false;
  }
  // A plain file gets no document id, so its stored name is printed in its place.
  const std::string id = request.loadMode == 0 ? name : query->Result().docId;
  out_ << id << '\n';
  out_.flush();
  Done("Stored " + id, total, seconds);
  return true;
}

bool FileTransfer::Get(const GetRequest& request) {
  std::error_code ec;
  // The folder must already exist; it is not created.
  if (!fs::is_directory(request.folder, ec)) {
    Error("no such folder: " + request.folder);
    return false;
  }
  TXmlQuery* query = Query();
  if (query == nullptr) return false;
  ProgressBar bar(err_, terminal_ && !quiet_, "get");
  int64_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  query->Result().errorText.clear();
  std::string path;
  // path receives where LoadFile wrote the file, and that path is printed on success.
  const int code = query->LoadFile(request.docId, request.version, request.loadMode, request.folder,
                                   path, [&](int64_t done, int64_t size) {
                                     total = size;
                                     if (!quiet_) bar.Update(done, size);
                                   });
  const double seconds = SecondsSince(start);
  if (!quiet_) bar.Finish();
  if (code != 0) {
    std::string why = query->Result().errorText;
    if (why.empty()) why = DescribeLoadCode(code);
    Error("fetching " + request.docId + " failed: " + why + " (code " + std::to_string(code) + ")");
    return false;
  }
  out_ << path << '\n';
  out_.flush();
  Done("Fetched " + request.docId, total, seconds);
  return true;
}

bool FileTransfer::RunCommand(std::string_view line) {
  std::vector<std::string> words = Words(line);
  // Any first word other than \put is run as \get.
  if (words.empty()) return false;
  const std::string name = words.front();
  // The command name is removed so the parsers see only its arguments.
  words.erase(words.begin());
  std::string error;
  if (name == "\\put") {
    PutRequest request;
    if (!ParsePut(words, request, error)) {
      Error(error);
      return false;
    }
    return Put(request);
  }
  GetRequest request;
  if (!ParseGet(words, request, error)) {
    Error(error);
    return false;
  }
  return Get(request);
}

bool FileTransfer::RunOptions(const QbsqlOptions& options) {
  // The put runs before the get, and a failing put keeps the get from running.
  if (options.put) {
    PutRequest request;
    std::vector<std::string> args{*options.put};
    // The options become the words a \put line would give, so ParsePut's rules, such as --doc for
    // version and replace, hold here too.
    if (options.putMode) args.insert(args.end(), {"--mode", *options.putMode});
    if (options.docId) args.insert(args.end(), {"--doc", *options.docId});
    std::string error;
    if (!ParsePut(args, request, error)) {
      Error(error);
      return false;
    }
    if (!Put(request)) return false;
  }
  if (!options.get.empty()) {
    std::vector<std::string> args = options.get;
    // --version lands after DIR, which ParseGet accepts because options may come anywhere.
    if (options.version) args.insert(args.end(), {"--version", std::to_string(*options.version)});
    GetRequest request;
    std::string error;
    if (!ParseGet(args, request, error)) {
      Error(error);
      return false;
    }
    if (!Get(request)) return false;
  }
  return true;
}

}  // namespace scr::qbsql
