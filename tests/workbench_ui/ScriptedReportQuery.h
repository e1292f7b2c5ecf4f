#pragma once
// A report query for dialog tests: answers from tables given by the test, each
// answer delivered from the event loop as a request thread's would be; every
// request is recorded.
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "workbench/core/ReportQuery.h"

namespace scr::test {

class ScriptedReportQuery : public TReportQuery {
 public:
  struct Sent {
    TReportRequest request;
    std::string sql;
  };
  std::vector<Sent> sent;
  std::map<std::string, TQueryAnswer> answers;  // by SQL; others succeed without rows
  int cancels = 0;

  // A table of text columns: the first row holds the titles.
  static ResultTable Table(const std::vector<std::vector<std::string>>& rows) {
    ResultTable table;
    for (const std::string& title : rows.front()) table.AddColumn({title, 1, 40});
    for (size_t r = 1; r < rows.size(); ++r) {
      table.BeginRow();
      for (size_t c = 0; c < rows[r].size(); ++c) table.SetCell(c, rows[r][c]);
      table.PostRow();
    }
    return table;
  }
  void Answer(const std::string& sql, const std::vector<std::vector<std::string>>& rows) {
    answers[sql].table = Table(rows);
  }
  void Fail(const std::string& sql, const std::string& error) {
    answers[sql].code = -1;
    answers[sql].error = error;
  }

  void Request(TReportRequest request, std::string sql, QObject* context, Done done) override {
    sent.push_back({request, sql});
    TQueryAnswer answer;
    if (const auto it = answers.find(sql); it != answers.end()) {
      answer.code = it->second.code;
      answer.error = it->second.error;
      answer.table = it->second.table;
    }
    QTimer::singleShot(0, context, [done = std::move(done), answer = std::move(answer)]() mutable {
      done(answer);
    });
  }
  void Cancel() override { ++cancels; }
};

}  // namespace scr::test
