/*
 * Stages two branch services for union report tests, both with an instance named "branch" and a
 * sales table. One branch is on SQLite and the other on the shared PostgreSQL database, which has
 * an extra column. Start creates that database first, because the PostgreSQL branch needs its
 * connection and name. Start also reserves a port nothing listens on and a socket that accepts but
 * never answers. SalesReport and Entry build the report and server entries that tests point at
 * these branches.
 */
#include "tests/workbench_ui/UnionBranches.h"

#include "serverconf/Instance.h"

namespace scr::test {

// Bar chart with city on the X axis and the total of amount on the Y axis. keys becomes the
// report's key set field.
std::shared_ptr<TReportDefine> UnionBranches::SalesReport(const std::string& keys) {
  auto report = std::make_shared<TReportDefine>();
  report->reportcaption = "销售汇总";
  report->charttype = kChartBar;
  report->keysetfield = keys;
  TReportSumInfo x;
  x.fieldname = "city";
  x.chartpos = kChartX;
  report->AddSum(x);
  TReportSumInfo y;
  y.fieldname = "amount";
  y.sumtype = kSumTotal;
  y.chartpos = kChartY;
  report->AddSum(y);
  return report;
}

// A loopback entry for one branch, by display name and port.
TUnionServer UnionBranches::Entry(const std::string& name, uint16_t port) {
  return {name, "127.0.0.1", std::to_string(port), " branch ", "", ""};
}

bool UnionBranches::Start() {
  if (!database_.Create()) {
    error_ = database_.Error();
    skipped_ = database_.ShouldSkip();
    return false;
  }
  // 北京 appears in both branches, with amounts 10 and 5. 上海 exists only on SQLite and 广州 only on
  // PostgreSQL.
  if (!Stage(sqlite_, false, {"('北京', 10, 1.5)", "('上海', 30, 2.5)"}) ||
      !Stage(postgres_, true, {"('北京', 5, 0.25)", "('广州', 60, 1)"}))
    return false;
  // Nothing listens on a port that was free a moment ago.
  closedPort_ = FreePort();
  // The kernel completes the handshake of a listening socket; nobody ever reads.
  if (!silent_.Listen("127.0.0.1", 0)) {
    error_ = "no listener";
    return false;
  }
  return true;
}

bool UnionBranches::Stage(StagedService& service, bool postgres,
                          const std::vector<std::string>& rows) {
  DbConnectionInfo info;
  std::unique_ptr<DbConnection> sqlite;
  // Defaults to the shared PostgreSQL connection. For SQLite, a connection to the branch's own
  // file is opened and owned by the local sqlite, which closes it on return.
  DbConnection* direct = &database_.Direct();
  if (!postgres) {
    info.backend = DbBackend::kSqlite;
    info.path = (service.Root() / "instances" / "branch.db").string();
    info.createIfMissing = true;
    sqlite = DbConnection::Open(info);
    direct = sqlite.get();
  }
  std::string insert = "insert into sales (city, amount, rate) values ";
  // Joins the value tuples with ", ", with no separator before the first.
  for (size_t i = 0; i < rows.size(); ++i) insert += (i ? ", " : "") + rows[i];
  // The PostgreSQL branch keeps one column more.
  const std::string extra = postgres ? ", manager varchar(20)" : "";
  if (!direct->Execute("create table sales (city varchar(20), amount integer, rate numeric(8,2)" +
                       extra + ")") ||
      !direct->Execute(insert)) {
    error_ = direct->LastError();
    return false;
  }
  TInstance instance;
  instance.folder = service.Root() / "instances";
  instance.name = "branch";
  instance.kind = postgres ? kDbPostgres : kDbSqlite;
  instance.defaultPath = (service.Root() / "cache").string();
  if (postgres) {
    instance.server = TestPgDatabase::Server();
    instance.database = database_.Name();
    instance.user = PgSettings::User();
    instance.password = PgSettings::Password();
  } else {
    instance.database = "branch.db";
  }
  if (!instance.Save()) {
    error_ = "instance not saved";
    return false;
  }
  // This service's instance list names only the branch instance.
  std::ofstream(service.Root() / "instances" / "instance.ini") << "branch.xml\r\n";
  const std::string ready = service.RunInForeground();
  // Anything other than "READY" is kept as the error text.
  if (ready != "READY") error_ = ready;
  return ready == "READY";
}

}  // namespace scr::test
