#pragma once
// Packaged queries of qbsql, at the prompt:
//   \package SQL       runs SQL as SELECT_PACKAGE and prints the rows the dataset
//                      file brought
//   \scheme ID SQL     runs query scheme ID with SQL as its root query (SELECT_PRD)
//                      and prints every table of the tree, root first, each detail
//                      after its master
// Every table gets a first column "#", the row's number in its table; a detail
// table a second one, "#" and its master's name, the number of the master row
// its row belongs to.
#include <ostream>
#include <string>
#include <string_view>

#include "client/DatasetLoader.h"
#include "tools/qbsql/QbsqlSession.h"
#include "tools/qbsql/ResultFormatter.h"

namespace scr::qbsql {

class PackagedQuery {
 public:
  PackagedQuery(QbsqlSession& session, const ResultFormatter& formatter, std::ostream& out,
                std::ostream& err, bool quiet);

  // The command lines "\package ..." and "\scheme ...". False when it failed (the
  // error is printed).
  bool RunCommand(std::string_view line);

  // The tables printed for a loaded tree: root first, each detail after its master.
  static void Flatten(const DatasetNode& node, const std::string& masterName,
                      std::vector<std::pair<std::string, ResultTable>>& tables);

 private:
  // The query object of the open instance's transfer connection; null, with the
  // error written, when there is none.
  TXmlQuery* OpenQuery();
  bool Package(std::string_view sql);
  bool Scheme(std::string_view slnId, std::string_view sql);
  void Print(const std::string& title, const ResultTable& table);
  void Status(const std::string& line);
  void Error(const std::string& text);

  QbsqlSession& session_;
  const ResultFormatter& formatter_;
  std::ostream& out_;
  std::ostream& err_;
  bool quiet_;
};

}  // namespace scr::qbsql
