#pragma once
// Document transfers of qbsql, at the prompt and from the command line:
//   \put FILE [--mode new|version|replace|plain] [--doc ID]
//       stores FILE (under the name of FILE) and prints the document id
//       (new: a new document, version: a new version of ID, replace: replaces the
//       last version of ID, plain: a plain file in the archive folder, no id)
//   \get ID DIR [--version N] [--plain]
//       fetches the last version of document ID (or version N, or the plain file
//       ID) into folder DIR and prints the path of the file written
// Transfers over a megabyte show a progress bar with bytes and rate on err.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qbsql/QbsqlOptions.h"
#include "tools/qbsql/QbsqlSession.h"

namespace scr::qbsql {

struct PutRequest {
  std::string file;
  int loadMode = 1;
  std::string docId;
};

struct GetRequest {
  std::string docId;
  std::string folder;
  int loadMode = 1;
  int version = 0;
};

class FileTransfer {
 public:
  // terminal: err is a terminal, so the bar is redrawn in place.
  FileTransfer(QbsqlSession& session, std::ostream& out, std::ostream& err, bool quiet,
               bool terminal);

  // The command lines "\put ..." and "\get ...". False when it failed (the error
  // is printed).
  bool RunCommand(std::string_view line);
  // --put and --get of the command line.
  bool RunOptions(const QbsqlOptions& options);

  bool Put(const PutRequest& request);
  bool Get(const GetRequest& request);

  // Words of a command line; "double quotes" keep blanks inside a word.
  static std::vector<std::string> Words(std::string_view line);
  static bool ParsePut(const std::vector<std::string>& args, PutRequest& request,
                       std::string& error);
  static bool ParseGet(const std::vector<std::string>& args, GetRequest& request,
                       std::string& error);
  // new 1, version 2, replace 3, plain 0.
  static std::optional<int> LoadModeOf(std::string_view name);
  // What a code of SendFile or LoadFile means when the service gave no text.

 private:
  TXmlQuery* Query();
  void Error(const std::string& text);
  void Done(const std::string& what, int64_t bytes, double seconds);

  QbsqlSession& session_;
  std::ostream& out_;
  std::ostream& err_;
  bool quiet_;
  bool terminal_;
};

}  // namespace scr::qbsql
