/*
 * Runs \package and \scheme through the session's transfer query. A package answer is one table,
 * printed with the formatter. A scheme answer is a tree of dataset nodes, which Flatten walks
 * depth first into titled tables. Each table gets row numbers and, for a detail, the number of its
 * master row. Status lines go to the stream the formatter picks and are dropped when quiet.
 */
#include "tools/qbsql/PackagedQuery.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "client/CodeDescription.h"
#include "client/XmlQuery.h"
#include "common/StringUtil.h"
#include "platform/db/FieldType.h"

namespace scr::qbsql {
namespace {

using Clock = std::chrono::steady_clock;

// The word at the start of text and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
  text = TrimView(text);
  size_t end = 0;
  while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
  return {text.substr(0, end), TrimView(text.substr(end))};
}

std::string Elapsed(Clock::time_point start) {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", ms);
  return text;
}

std::string Rows(size_t n) {
  return std::to_string(n) + (n == 1 ? " row" : " rows");
}

// table with the numbering columns in front.
ResultTable Numbered(const DatasetNode& node, const std::string& masterName) {
  ResultTable out;
  out.AddColumn({"#", kFtInteger, 0});
  if (!masterName.empty()) out.AddColumn({"#" + masterName, kFtInteger, 0});
  const size_t extra = out.ColumnCount();
  for (const ResultColumn& column : node.table.Columns()) out.AddColumn(column);
  size_t master = 0;
  for (size_t row = 0; row < node.table.RowCount(); ++row) {
    out.BeginRow();
    out.SetCell(0, std::to_string(row + 1));
    if (!masterName.empty()) {
      while (master + 1 < node.masterStart.size() && node.masterStart[master + 1] <= row) ++master;
      out.SetCell(1, std::to_string(master + 1));
    }
    for (size_t c = 0; c < node.table.ColumnCount(); ++c) {
      if (!node.table.IsNull(row, c)) out.SetCell(extra + c, node.table.Text(row, c));
    }
    out.PostRow();
  }
  return out;
}

}  // namespace

PackagedQuery::PackagedQuery(QbsqlSession& session, const ResultFormatter& formatter,
                             std::ostream& out, std::ostream& err, bool quiet)
    : session_(session), formatter_(formatter), out_(out), err_(err), quiet_(quiet) {}

void PackagedQuery::Status(const std::string& line) {
  if (quiet_) return;
  (formatter_.StatusOnStdout() ? out_ : err_) << line << '\n';
}

void PackagedQuery::Error(const std::string& text) {
  // out is flushed first so that rows already printed appear before the error when both streams
  // share a terminal.
  out_.flush();
  err_ << "qbsql: ERROR: " << text << '\n';
}

bool PackagedQuery::RunCommand(std::string_view line) {
  const auto [name, rest] = FirstWord(line);
  if (name == "\\package") {
    if (rest.empty()) {
      Error("usage: \\package SQL");
      return false;
    }
    return Package(rest);
  }
  // Anything other than \package is handled as \scheme: its first word is the scheme id, and the
  // rest is the SQL.
  const auto [slnId, sql] = FirstWord(rest);
  if (slnId.empty() || sql.empty()) {
    Error("usage: \\scheme ID SQL");
    return false;
  }
  return Scheme(slnId, sql);
}

void PackagedQuery::Print(const std::string& title, const ResultTable& table) {
  if (!title.empty()) Status(title);
  formatter_.Write(table, out_);
}

TXmlQuery* PackagedQuery::OpenQuery() {
  if (session_.Instance().empty()) {
    Error("no instance is open: give -i INSTANCE or type \\c INSTANCE");
    return nullptr;
  }
  std::string error;
  TXmlQuery* query = session_.TransferQuery(error);
  if (query == nullptr) Error(error);
  return query;
}

bool PackagedQuery::Package(std::string_view sql) {
  TXmlQuery* query = OpenQuery();
  if (query == nullptr) return false;
  const Clock::time_point start = Clock::now();
  const int code = query->SelectPackage(sql);
  if (code != 0) {
    const std::string& text = query->Result().errorText;
    // The service's text is preferred; the code is described only when none came.
    Error((text.empty() ? DescribeQueryCode(code) : text) + " (code " + std::to_string(code) + ")");
    return false;
  }
  Print("", query->PackageSet());
  // Elapsed is taken after Print, so the time includes formatting and writing the table.
  Status("(" + Rows(query->PackageSet().RowCount()) + ", " + Elapsed(start) + ")");
  out_.flush();
  return true;
}

void PackagedQuery::Flatten(const DatasetNode& node, const std::string& masterName,
                            std::vector<std::pair<std::string, ResultTable>>& tables) {
  std::string title = node.name + " (" + Rows(node.table.RowCount());
  // For example: "lines (3 rows, detail of orders by id)".
  if (!masterName.empty()) title += ", detail of " + masterName + " by " + node.linkFields;
  tables.emplace_back(title + ")", Numbered(node, masterName));
  // Each detail follows its master in the list, so a master is printed before its whole subtree.
  for (const auto& detail : node.details) Flatten(*detail, node.name, tables);
}

bool PackagedQuery::Scheme(std::string_view slnId, std::string_view sql) {
  TXmlQuery* query = OpenQuery();
  if (query == nullptr) return false;
  const Clock::time_point start = Clock::now();
  const int code = query->SelectPrd(slnId, sql);
  if (code != 0) {
    const std::string& text = query->Result().errorText;
    if (code == -2 && text.empty()) {
      Error("no scheme \"" + std::string(slnId) +
            "\" in the open instance, or it failed (code -2)");
    } else {
      Error((text.empty() ? DescribeQueryCode(code) : text) + " (code " + std::to_string(code) +
            ")");
    }
    return false;
  }
  std::vector<std::pair<std::string, ResultTable>> tables;
  Flatten(query->PrdSet(), "", tables);
  for (const auto& [title, table] : tables) Print(title, table);
  // The count is of tables printed, not of rows.
  Status("(" + std::to_string(tables.size()) + " tables, " + Elapsed(start) + ")");
  out_.flush();
  return true;
}

}  // namespace scr::qbsql
