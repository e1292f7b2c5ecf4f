#pragma once
// Two branch data services for union analysis tests: a staged scrivanesrv on
// SQLite and one on a fresh PostgreSQL database, each with a sales table, plus a
// port where nothing listens and a listener that accepts and never answers.
#include <memory>
#include <string>
#include <vector>

#include "platform/TcpSocket.h"
#include "tests/support/StagedService.h"
#include "tests/support/TestPgDatabase.h"
#include "workbench/core/UnionServer.h"
#include "workbench/reports/ReportDefine.h"

namespace scr::test {

class UnionBranches {
 public:
  // The report the branches answer: a bar chart of amount by city, added up by
  // the key columns named in keys.
  static std::shared_ptr<TReportDefine> SalesReport(const std::string& keys);

  // False with Error() set when a service could not be staged; Skipped() when the
  // PostgreSQL server is merely unreachable and not required.
  bool Start();
  const std::string& Error() const { return error_; }
  bool Skipped() const { return skipped_; }

  TUnionServer Sqlite() const { return Entry("北京分部", sqlite_.Port()); }
  TUnionServer Postgres() const { return Entry("上海分部", postgres_.Port()); }
  TUnionServer ClosedPort() const { return Entry("广州分部", closedPort_); }
  TUnionServer Silent() const { return Entry("深圳分部", silent_.LocalPort()); }
  uint16_t SqlitePort() const { return sqlite_.Port(); }

 private:
  static TUnionServer Entry(const std::string& name, uint16_t port);
  bool Stage(StagedService& service, bool postgres, const std::vector<std::string>& rows);

  StagedService sqlite_;
  StagedService postgres_;
  TestPgDatabase database_{"scr_union"};
  TcpSocket silent_;
  uint16_t closedPort_ = 0;
  std::string error_;
  bool skipped_ = false;
};

}  // namespace scr::test
