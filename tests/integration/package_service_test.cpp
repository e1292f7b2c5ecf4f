// SELECT_PACKAGE and SELECT_PRD through the real scrivanesrv on SQLite,
// PostgreSQL and MariaDB (an ODBC data source): the first package announces the size of the dataset
// file, the follow-ups carry it in 524288-byte chunks as hexadecimal text, back to back, and the
// client's query object loads it into its result tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/XmlQuery.h"
#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "tests/integration/service_Support.h"
#include "tests/support/TestMariaDbDatabase.h"

namespace scr::test {
namespace {

// Checks packaged SELECT answers of a staged service on three back ends, plus one TLS run on
// SQLite. SetUp builds the tables through a direct connection, writes a three-level scheme into
// the instance and starts the service; Sql fills the table prefix and the back end's type names
// into every statement. Ask speaks the raw protocol: it sends one request and records the first
// package's codes and announced size. It then decodes each follow-up's hexadecimal recorddata into
// bytes until the announced size is reached. Tests compare those raw figures, and what TXmlQuery
// loads on the same connection, with the direct database.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// One parameter of the suite. postgres picks PostgreSQL for both the direct connection and the
// instance kind; with mariadb set, postgres stays false and SetUp switches the instance to the
// ODBC kind.
struct Backend {
  std::string name;
  bool postgres;
  bool tls = false;      // the service serves its clients over TLS only
  bool mariadb = false;  // an instance of kind 3 on a MariaDB database of the test
};

// Test names show the back end's name rather than the bytes of the case.
inline void PrintTo(const Backend& b, std::ostream* os) {
  *os << b.name;
}

// File bytes per follow-up; as hexadecimal text a full chunk is 2 * 524288 = 1048576 characters.
constexpr uint64_t kChunk = 524288;

// The first package and the follow-ups of one packaged request, read raw.
struct Exchange {
  // Stays 99 until an answer is read, so a failed receive cannot pass for success.
  int errorCode = 99;
  std::string resultText;
  std::string errorText;
  std::string verifyCode;
  // -1 when the first package carries no recordinfo.
  int64_t announced = -1;
  std::vector<size_t> hexSizes;  // recorddata of each follow-up
  std::vector<int> followUpCodes;
  std::string bytes;
};

class PackageService : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // The process id in the prefix keeps concurrent test processes on one shared PostgreSQL
    // database on their own tables.
    prefix_ = "pks" + std::to_string(::getpid()) + "_";
    const fs::path sqliteFile = service_.Root() / "instances" / "demo.db";
    DbConnectionInfo info;
    if (GetParam().mariadb) {
      maria_ = std::make_unique<TestMariaDbDatabase>("scr_package");
      if (!maria_->Create()) {
        // A MariaDB that TestMariaDbDatabase says to skip skips the test; any other failure to
        // create it fails.
        if (maria_->ShouldSkip()) GTEST_SKIP() << maria_->Error();
        FAIL() << maria_->Error();
      }
      info = maria_->Info();
    } else if (GetParam().postgres) {
      info.backend = DbBackend::kPostgres;
      info.host = Env("SCR_PG_HOST", "127.0.0.1");
      info.port = std::atoi(Env("SCR_PG_PORT", "5432").c_str());
      info.database = Env("SCR_PG_DB", "scrivane_test");
      info.user = Env("SCR_PG_USER", "scrivane");
      info.password = Env("SCR_PG_PASSWORD", "scrivane");
      info.connectTimeoutSeconds = 5;
    } else {
      info.backend = DbBackend::kSqlite;
      info.path = sqliteFile.string();
      info.createIfMissing = true;
    }
    direct_ = DbConnection::Open(info);
    if (!direct_->IsConnected()) {
      // An unreachable PostgreSQL skips the test unless SCR_PG_REQUIRED is 1; connection failures
      // on SQLite or MariaDB fail it.
      if (GetParam().postgres && Env("SCR_PG_REQUIRED", "0") != "1")
        GTEST_SKIP() << direct_->LastError();
      FAIL() << direct_->LastError();
    }
    // Keeps PostgreSQL notices, such as those from drop table if exists on absent tables, out of
    // the client's messages.
    if (GetParam().postgres) direct_->Execute("set client_min_messages = warning");
    // Tables left on the same prefix by an earlier run are dropped first; Drop returns at once for
    // the other back ends.
    Drop();
    for (const char* ddl : {
             "create table {T}sized (id integer primary key, body {TEXT})",
             "create table {T}every (id integer primary key, small smallint, big bigint, "
             "flag boolean, ratio double precision, price numeric(10,2), huge numeric(30,10), "
             "name varchar(40), note text, code char(4), day date, clock time, stamp {TS}, "
             "data {BLOB})",
             "create table {T}customer (id integer primary key, name varchar(20))",
             "create table {T}orders (id integer primary key, cust_id integer, order_no "
             "varchar(10))",
             "create table {T}items (id integer primary key, order_no varchar(10), qty integer)",
         }) {
      ASSERT_TRUE(direct_->Execute(Sql(ddl))) << direct_->LastError();
    }
    // The seven blob bytes include a zero byte, so the std::string is built with an explicit
    // length.
    DbParams blob{DbParam::Bytes("data", std::string("\x00\x01\xFF<>\"&", 7))};
    ASSERT_TRUE(direct_->ExecuteParams(
        Sql("insert into {T}every values (1, -32768, 9007199254740993, true, 1.5, 12.5, "
            "12345678901234567890.0123456789, '甲乙 <b>', 'line1\nline2 \"q\" & ''s''', 'ab', "
            "'2024-02-29', '13:45:10', '2024-02-29 13:45:10', :data)"),
        blob))
        << direct_->LastError();
    // Row 2 sets only id, so every other column of it is null.
    ASSERT_TRUE(direct_->Execute(Sql("insert into {T}every (id) values (2)")));
    for (const char* insert :
         {"insert into {T}customer values (1, 'ann'), (2, 'bob'), (3, 'cy')",
          "insert into {T}orders values (10, 1, 'A10'), (11, 1, 'A11'), (20, 2, 'B20')",
          "insert into {T}items values (100, 'A10', 1), (101, 'A10', 2), (110, 'A11', 3)"}) {
      ASSERT_TRUE(direct_->Execute(Sql(insert))) << direct_->LastError();
    }

    TInstance instance;
    instance.folder = service_.Root() / "instances";
    instance.name = "demo";
    // The kind follows the postgres flag here and is overwritten with the ODBC kind for MariaDB
    // below.
    instance.kind = GetParam().postgres ? kDbPostgres : kDbSqlite;
    instance.defaultPath = (service_.Root() / "cache").string();
    if (GetParam().mariadb) {
      const fs::path ini = service_.Root() / "odbc.ini";
      std::ofstream(ini) << MariaDbSettings::DataSource("scr_package", maria_->Name());
      ::setenv("ODBCINI", ini.c_str(), 1);  // the service inherits the environment
      instance.kind = kDbOdbc;
      instance.database = "scr_package";
      instance.user = MariaDbSettings::User();
      instance.password = MariaDbSettings::Password();
    } else if (GetParam().postgres) {
      instance.server = info.host + ":" + std::to_string(info.port);
      instance.database = info.database;
      instance.user = info.user;
      instance.password = info.password;
    } else {
      instance.database = "demo.db";
    }
    // Three levels; the root is not the first table of the scheme.
    TSln& scheme = instance.schemes.Add();
    scheme.slnId = "20240101120000";
    AddTab(scheme, "I", "O", "items", "order_no", "select * from {T}items order by id");
    AddTab(scheme, "C", "root", "customer", "", "select * from {T}customer");
    AddTab(scheme, "O", "C", "orders", "id",
           "select * from {T}orders where cust_id = :id order by id");
    ASSERT_TRUE(instance.Save());
    std::ofstream(service_.Root() / "instances" / "instance.ini") << "demo.xml\r\n";
    // TLS is switched on before the service starts; Bridge takes the matching client settings from
    // ClientTls.
    if (GetParam().tls) {
      ASSERT_TRUE(service_.UseTls(true));
    }
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }

  void TearDown() override {
    // TearDown also runs after a skip or a failure in SetUp, so it checks the connection before
    // dropping.
    if (direct_ && direct_->IsConnected()) Drop();
  }

  void Drop() {
    if (!GetParam().postgres) return;
    for (const char* table : {"sized", "every", "customer", "orders", "items"})
      direct_->Execute(Sql(std::string("drop table if exists {T}") + table));
  }

  void AddTab(TSln& scheme, const std::string& id, const std::string& parent,
              const std::string& table, const std::string& links, const std::string& command) {
    TTab& tab = scheme.AddTab();
    tab.tabId = id;
    tab.parentTabId = parent;
    tab.tableName = table;
    tab.linkFields = links;
    tab.commandText = Sql(command);
  }

  // {T} becomes the table prefix, {BLOB} bytea or blob, {TEXT} longtext on MariaDB and {TS}
  // timestamp or datetime, each replaced everywhere in the text.
  std::string Sql(const std::string& text) const {
    std::string sql = ReplaceAll(text, "{T}", prefix_);
    sql = ReplaceAll(sql, "{BLOB}", GetParam().postgres ? "bytea" : "blob");
    // MariaDB's TEXT holds 64 KiB; the sized bodies are larger.
    sql = ReplaceAll(sql, "{TEXT}", GetParam().mariadb ? "longtext" : "text");
    return ReplaceAll(sql, "{TS}", GetParam().postgres ? "timestamp" : "datetime");
  }

  // A connected bridge with the instance open.
  std::unique_ptr<TdbProxySvBridge> Bridge() {
    auto bridge = std::make_unique<TdbProxySvBridge>();
    bridge->SetTls(service_.ClientTls());
    // EXPECT rather than ASSERT: a failed step is reported and the bridge is still returned, so
    // the test goes on to fail at its own checks.
    EXPECT_TRUE(bridge->Connect("127.0.0.1", std::to_string(service_.Port())));
    TXmlQuery query(*bridge);
    EXPECT_TRUE(query.ShakeHand());
    EXPECT_TRUE(query.OpenInstance("demo", "", ""));
    return bridge;
  }

  // Sends a packaged request and reads the first package and every follow-up.
  Exchange Ask(TdbProxySvBridge& bridge, const char* operation, const std::string& text,
               const std::string& verify = "41") {
    Exchange ex;
    TPackage package;
    package.SetVerifyCode(verify);
    // The request is built in UTF-8 and sent as GB18030, and each answer is converted back before
    // parsing.
    EXPECT_TRUE(bridge.SendPackage(Utf8ToGb18030(package.BuildSql(operation, text))));
    std::string raw;
    EXPECT_EQ(bridge.ReceivePackage(raw), 0);
    ResponseReader reader;
    reader.ReadResponse(Gb18030ToUtf8(raw));
    ex.errorCode = reader.Rec().errorCode;
    ex.resultText = reader.Rec().resultText;
    ex.errorText = reader.Rec().errorText;
    ex.verifyCode = reader.CheckCode();
    ex.announced = raw.find("<recordinfo") != std::string::npos ? reader.RecordDataSize() : -1;
    // After an error no follow-ups are read; the tests then check that the socket stays quiet.
    if (ex.errorCode != 0) return ex;
    // The sink is set after the first package was read, so only follow-ups' recorddata is decoded.
    // Each pair of hex digits becomes one byte, and a trailing odd digit is dropped.
    reader.SetRecordDataSink([&ex](std::string_view hex) {
      ex.hexSizes.push_back(hex.size());
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        ex.bytes.push_back(
            static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    });
    // Stops once the decoded bytes reach the announced size or a receive fails; with announced -1
    // no follow-up is read.
    while (static_cast<int64_t>(ex.bytes.size()) < ex.announced) {
      if (bridge.ReceivePackage(raw) != 0) break;
      reader.ReadResponse(Gb18030ToUtf8(raw));
      ex.followUpCodes.push_back(reader.Rec().errorCode);
      // Each follow-up must echo the request's verify code.
      EXPECT_EQ(reader.CheckCode(), verify);
      // A follow-up without recorddata gets a 0, so hexSizes and followUpCodes stay aligned by
      // index.
      if (ex.hexSizes.size() < ex.followUpCodes.size()) ex.hexSizes.push_back(0);
    }
    return ex;
  }

  bool TempFolderEmpty() const {
    // Polls up to the 10000 limit, since the package file may still be in the temp folder for a
    // moment after the answer arrives.
    return WaitUntil([&] { return fs::is_empty(service_.Root() / "temp"); }, 10000);
  }

  StagedService service_;
  std::string prefix_;
  std::unique_ptr<DbConnection> direct_;
  std::unique_ptr<TestMariaDbDatabase> maria_;  // dropped whole at the end
};

// A file of exactly kChunk bytes must come in one full follow-up; one byte more needs a full
// follow-up plus one of two hex digits.
TEST_P(PackageService, FilesOfExactlyOneChunkAndOneByteMore) {
  auto bridge = Bridge();
  const std::string sql = Sql("select body from {T}sized where id = 1");
  ASSERT_TRUE(direct_->Execute(Sql("insert into {T}sized values (1, 'x')")));
  struct Case {
    uint64_t size;
    std::vector<size_t> hexSizes;
  };
  for (const Case& c : {Case{kChunk, {2 * kChunk}}, Case{kChunk + 1, {2 * kChunk, 2}}}) {
    SCOPED_TRACE(c.size);
    // Choose the value's length from the size the service announces for it.
    int64_t length = static_cast<int64_t>(c.size) - 100;
    Exchange ex;
    // Up to three rounds: set the body, ask, and shift the length by the gap between the wanted
    // and the announced size. For a target of 524288 announced as 524300, the length drops by 12.
    for (int round = 0; round < 3; ++round) {
      DbParams body{DbParam::Text("b", std::string(static_cast<size_t>(length), 'q'))};
      ASSERT_TRUE(direct_->ExecuteParams(Sql("update {T}sized set body = :b where id = 1"), body));
      ex = Ask(*bridge, "SELECT_PACKAGE", sql);
      ASSERT_EQ(ex.errorCode, 0) << ex.errorText;
      if (ex.announced == static_cast<int64_t>(c.size)) break;
      length += static_cast<int64_t>(c.size) - ex.announced;
    }
    ASSERT_EQ(ex.announced, static_cast<int64_t>(c.size));
    EXPECT_EQ(ex.resultText, "SUCCESS");
    EXPECT_EQ(ex.verifyCode, "41");
    EXPECT_EQ(ex.hexSizes, c.hexSizes);
    // Each follow-up must report code 0.
    EXPECT_EQ(ex.followUpCodes, std::vector<int>(c.hexSizes.size(), 0));
    EXPECT_EQ(ex.bytes.size(), c.size);
    // Nothing more follows, and the package file is gone once the answer is out.
    EXPECT_FALSE(bridge->Socket().CanRead(300));
    EXPECT_TRUE(TempFolderEmpty());

    // The client's query object loads the same answer.
    TXmlQuery query(*bridge);
    query.SetRequestCounter(100);
    ASSERT_EQ(query.SelectPackage(sql), 0);
    ASSERT_EQ(query.PackageSet().RowCount(), 1u);
    // On the same connection the query object must load one row whose text has the stored body's
    // length.
    EXPECT_EQ(query.PackageSet().Text(0, 0).size(), static_cast<size_t>(length));
  }
}

// The loaded table must match a direct query column by column and cell by cell, nulls as empty
// text with their null flags kept.
TEST_P(PackageService, EveryFieldTypeAndNullsReachTheClientTable) {
  auto bridge = Bridge();
  TXmlQuery query(*bridge);
  query.SetRequestCounter(10);
  const std::string sql = Sql("select * from {T}every order by id");
  ASSERT_EQ(query.SelectPackage(sql), 0) << query.Result().errorText;
  DbResultSet expected;
  ASSERT_TRUE(direct_->Query(sql, expected));
  const ResultTable& table = query.PackageSet();
  ASSERT_EQ(table.ColumnCount(), expected.ColumnCount());
  ASSERT_EQ(table.RowCount(), expected.RowCount());
  for (size_t c = 0; c < expected.ColumnCount(); ++c) {
    SCOPED_TRACE(expected.Column(c).name);
    EXPECT_EQ(table.Column(c).name, expected.Column(c).name);
    EXPECT_EQ(table.Column(c).type, expected.Column(c).type);
    for (size_t r = 0; r < expected.RowCount(); ++r) {
      EXPECT_EQ(table.IsNull(r, c), expected.IsNull(r, c)) << r;
      EXPECT_EQ(table.Text(r, c), expected.IsNull(r, c) ? "" : expected.Text(r, c)) << r;
    }
  }
  EXPECT_EQ(table.Text(0, *table.FindColumn("name")), "甲乙 <b>");
  // The blob column arrives as uppercase hex text of the seven stored bytes.
  EXPECT_EQ(table.Text(0, *table.FindColumn("data")), "0001FF3C3E2226");

  // No rows: the columns arrive, the table is empty.
  ASSERT_EQ(query.SelectPackage(Sql("select * from {T}every where id < 0")), 0);
  EXPECT_EQ(query.PackageSet().ColumnCount(), expected.ColumnCount());
  EXPECT_EQ(query.PackageSet().RowCount(), 0u);
  // A failing query: the service's code and text, the table as it was.
  EXPECT_EQ(query.SelectPackage(Sql("select * from {T}nosuch")), -2);
  EXPECT_NE(query.Result().errorText.find("nosuch"), std::string::npos);
  EXPECT_EQ(query.PackageSet().ColumnCount(), expected.ColumnCount());
  // The connection stays in step for a plain query.
  ASSERT_EQ(query.Select(sql), 0);
  EXPECT_EQ(query.ResultSet().RowCount(), 2u);
  EXPECT_TRUE(TempFolderEmpty());
}

// SELECT_PRD takes the scheme id and the root query joined by @@.
TEST_P(PackageService, ASchemeOfThreeLevelsArrivesNested) {
  auto bridge = Bridge();
  const Exchange raw =
      Ask(*bridge, "SELECT_PRD", "20240101120000@@" + Sql("select * from {T}customer order by id"));
  ASSERT_EQ(raw.errorCode, 0) << raw.errorText;
  // The whole three-level dataset fits in one follow-up.
  EXPECT_EQ(raw.hexSizes.size(), 1u);
  EXPECT_EQ(static_cast<int64_t>(raw.bytes.size()), raw.announced);

  TXmlQuery query(*bridge);
  query.SetRequestCounter(50);
  ASSERT_EQ(query.SelectPrd("20240101120000", Sql("select * from {T}customer order by id")), 0)
      << query.Result().errorText;
  const DatasetNode& customers = query.PrdSet();
  EXPECT_EQ(customers.name, "customer");
  ASSERT_EQ(customers.table.RowCount(), 3u);
  ASSERT_EQ(customers.details.size(), 1u);
  const DatasetNode& orders = *customers.details[0];
  EXPECT_EQ(orders.name, "orders");
  EXPECT_EQ(orders.linkFields, "id");
  ASSERT_EQ(orders.table.RowCount(), 3u);
  // DetailBegin and DetailEnd bound the detail rows of master row r, so their difference counts
  // that master's details.
  EXPECT_EQ(orders.DetailEnd(0) - orders.DetailBegin(0), 2u);  // ann: 10, 11
  EXPECT_EQ(orders.DetailEnd(1) - orders.DetailBegin(1), 1u);  // bob: 20
  EXPECT_EQ(orders.DetailEnd(2) - orders.DetailBegin(2), 0u);  // cy: none
  EXPECT_EQ(orders.table.Text(orders.DetailBegin(1), 0), "20");
  ASSERT_EQ(orders.details.size(), 1u);
  const DatasetNode& items = *orders.details[0];
  EXPECT_EQ(items.name, "items");
  ASSERT_EQ(items.table.RowCount(), 3u);
  EXPECT_EQ(items.DetailEnd(0) - items.DetailBegin(0), 2u);  // A10: 100, 101
  EXPECT_EQ(items.DetailEnd(1) - items.DetailBegin(1), 1u);  // A11: 110
  EXPECT_EQ(items.DetailEnd(2) - items.DetailBegin(2), 0u);  // B20: none
  EXPECT_EQ(items.table.Text(items.DetailBegin(1), 0), "110");

  // An unknown scheme: FAIL / -2 without text, nothing follows.
  const Exchange unknown = Ask(*bridge, "SELECT_PRD", "nosuch@@select 1", "60");
  EXPECT_EQ(unknown.resultText, "FAIL");
  EXPECT_EQ(unknown.errorCode, -2);
  EXPECT_EQ(unknown.errorText, "");
  EXPECT_EQ(unknown.announced, -1);
  EXPECT_FALSE(bridge->Socket().CanRead(300));
  // TXmlQuery reports the same failure as -2.
  query.SetRequestCounter(70);
  EXPECT_EQ(query.SelectPrd("nosuch", "select 1"), -2);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_P(PackageService, TwoClientsAtOnceGetTheirOwnFiles) {
  // Rows of 1000 characters: each client's 1,000 rows take two chunks.
  ASSERT_TRUE(direct_->BeginTransaction());
  // One transaction holds all 2000 rows; the bodies cycle through the letters a to z.
  for (int i = 0; i < 2000; ++i) {
    DbParams body{DbParam::Text("b", std::string(1000, static_cast<char>('a' + i % 26)))};
    ASSERT_TRUE(direct_->ExecuteParams(
        Sql("insert into {T}sized values (" + std::to_string(i) + ", :b)"), body));
  }
  ASSERT_TRUE(direct_->Commit());
  auto first = Bridge();
  auto second = Bridge();
  TPackage package;
  package.SetVerifyCode("1");
  // Both requests are in before either answer is read.
  ASSERT_TRUE(first->SendPackage(package.BuildSql(
      "SELECT_PACKAGE", Sql("select * from {T}sized where id < 1000 order by id"))));
  ASSERT_TRUE(second->SendPackage(package.BuildSql(
      "SELECT_PACKAGE", Sql("select * from {T}sized where id >= 1000 order by id"))));
  const size_t expectedRows[] = {1000, 1000};
  const char* firstValue[] = {"0", "1000"};
  TdbProxySvBridge* bridges[] = {first.get(), second.get()};
  // The answers are read in turn: all of the first client's follow-ups before any of the second's.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::string raw;
    ASSERT_EQ(bridges[i]->ReceivePackage(raw), 0);
    ResponseReader reader;
    reader.ReadResponse(raw);
    ASSERT_EQ(reader.Rec().errorCode, 0) << reader.Rec().errorText;
    std::string bytes;
    reader.SetRecordDataSink([&bytes](std::string_view hex) {
      for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
    });
    while (static_cast<int64_t>(bytes.size()) < reader.RecordDataSize()) {
      ASSERT_EQ(bridges[i]->ReceivePackage(raw), 0);
      reader.ReadResponse(raw);
      ASSERT_EQ(reader.Rec().errorCode, 0);
    }
    // More than kChunk bytes means at least two follow-ups arrived.
    EXPECT_GT(bytes.size(), kChunk);
    ResultTable table;
    std::string error;
    // DatasetLoader parses the reassembled file into a table, and the first id of each range shows
    // each client got its own rows.
    ASSERT_TRUE(DatasetLoader::Load(bytes, table, &error)) << error;
    EXPECT_EQ(table.RowCount(), expectedRows[i]);
    EXPECT_EQ(table.Text(0, 0), firstValue[i]);
  }
  EXPECT_TRUE(TempFolderEmpty());
}

// Test names come from Backend::name; the ODBC case sets only mariadb.
INSTANTIATE_TEST_SUITE_P(Backends, PackageService,
                         ::testing::Values(Backend{"Sqlite", false}, Backend{"Postgres", true},
                                           Backend{"OdbcMariaDb", false, false, true}),
                         [](const auto& info) { return info.param.name; });
// A second instantiation runs every test over TLS, on SQLite only.
INSTANTIATE_TEST_SUITE_P(Tls, PackageService, ::testing::Values(Backend{"Sqlite", false, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace scr::test
