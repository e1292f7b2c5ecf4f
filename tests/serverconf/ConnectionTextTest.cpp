/*
 * Checks the connection-text builders and MapConnection, which turn a database kind number plus
 * server, database, user and password into texts and a DbTarget. The table test compares the
 * manager, executor and notifier texts for each kind with literal strings. The mapping tests check
 * which back end each kind selects, the ODBC string built for the executor, the fields filled for
 * DSN and host:port targets, and the error for kinds without a text. MapInstanceConnection is run
 * with an instance's folder to show how file databases are resolved.
 */
#include "serverconf/ConnectionText.h"

#include <gtest/gtest.h>

#include "serverconf/Instance.h"
#include "serverconf/InstanceConnection.h"

namespace scr {
namespace {

// One row per kind: the server passed in and the text each of the three builders must give, all
// built with database D, user U and password P; an empty expected string means that builder gives
// no text for the kind.
struct TextCase {
  int kind;
  const char* server;
  const char* manager;
  const char* executor;  // with the OraOLEDB provider chosen for kind 1
  const char* notifier;
};

// database "D", user "U", password "P"
const TextCase kTextCases[] = {
    {0, "S",
     "Provider=SQLOLEDB.1;password=P;Persist Security Info=True;User ID=U;Initial Catalog=D;"
     "Data Source=S",
     "Provider=SQLOLEDB.1;Password=P;Persist Security Info=True;User ID=U;Initial Catalog=D;"
     "Data Source=S",
     "Provider=SQLOLEDB.1;Password=P;Persist Security Info=True;User ID=U;Initial Catalog=D;"
     "Data Source=S"},
    {1, "S",
     "Provider=OraOLEDB.Oracle;Password=P;User ID=U;Data Source=D;Persist Security Info=True",
     "Provider=OraOLEDB.Oracle;Password=P;Persist Security Info=True;User ID=U;Data Source=D",
     "Provider=OraOLEDB.Oracle.1;Password=P;Persist Security Info=True;User ID=U;Data Source=D"},
    {2, "S",
     "Provider=Microsoft.Jet.OLEDB.4.0;Password=P;Persist Security Info=True;User ID=U;Data "
     "Source=D",
     "Provider=Microsoft.Jet.OLEDB.4.0;Password=P;Persist Security Info=True;User ID=U;Data "
     "Source=D",
     "Provider=Microsoft.Jet.OLEDB.4.0;Password=P;Persist Security Info=True;User ID=U;Data "
     "Source=D"},
    {3, "S", "Provider=MSDASQL.1;Persist Security Info=False;User ID=U;Password=P;Data Source=D",
     "Provider=MSDASQL.1;Persist Security Info=False;User ID=U;Password=P;Data Source=D",
     "Provider=MSDASQL.1;Persist Security Info=False;User ID=U;Password=P;Data Source=D"},
    {4, "S",
     "Provider=IBMDADB2.1;Persist Security Info=True;User ID=U;Password=P;Location=S;Data Source=D;"
     "Extended Properties=\"\"",
     "Provider=IBMDADB2.1;Persist Security Info=True;User ID=U;Password=P;Location=S;Data Source=D;"
     "Extended Properties=\"\"",
     ""},
    // an empty location: two double quotes for the manager, empty for the executor
    {7, " ",
     "Provider=IBMDADB2.1;Persist Security Info=True;User ID=U;Password=P;Location=\"\";"
     "Data Source=D;Extended Properties=\"\"",
     "Provider=IBMDADB2.1;Persist Security Info=True;User ID=U;Password=P;Location= ;"
     "Data Source=D;Extended Properties=\"\"",
     ""},
    {5, "S", "", "", ""},
    {6, "S", "", "", ""},
    {8, "S", "Provider=SQLite;Data Source=D", "Provider=SQLite;Data Source=D",
     "Provider=SQLite;Data Source=D"},
    {9, "S", "Provider=PostgreSQL;Password=P;User ID=U;Initial Catalog=D;Data Source=S",
     "Provider=PostgreSQL;Password=P;User ID=U;Initial Catalog=D;Data Source=S",
     "Provider=PostgreSQL;Password=P;User ID=U;Initial Catalog=D;Data Source=S"},
};

TEST(ConnectionTextTest, BuildersGiveTheTextsShownToTheAdministrator) {
  for (const auto& c : kTextCases) {
    // The kind is streamed into each failure message so a mismatch names its row; rows 5 and 6
    // expect empty text from all three builders.
    EXPECT_EQ(ManagerConnectionText(c.kind, c.server, "D", "U", "P"), c.manager) << c.kind;
    // The final true selects the provider shown in the executor column for kind 1; the false case
    // is checked on its own below.
    EXPECT_EQ(ExecutorConnectionText(c.kind, c.server, "D", "U", "P", true), c.executor) << c.kind;
    EXPECT_EQ(NotifierConnectionText(c.kind, c.server, "D", "U", "P"), c.notifier) << c.kind;
  }
  // With false, kind 1 gets a different provider name while the other keys keep the executor's
  // order; the empty server does not appear, as no kind 1 text contains the server.
  EXPECT_EQ(ExecutorConnectionText(1, "", "D", "U", "P", false),
            "Provider=MSDAORA.1;Password=P;Persist Security Info=True;User ID=U;Data Source=D");
}

TEST(ConnectionTextTest, EachKindMapsOntoABackEnd) {
  // Expected executor mapping: the back end chosen and the ODBC connection string, empty where no
  // driver string is built.
  struct Case {
    int kind;
    const char* server;
    const char* database;
    DbBackend backend;
    const char* connectionString;  // ODBC with a driver
  };
  // Worked cases: for kind 0, "db1,1433" is split at the comma into SERVER and PORT, while a named
  // instance after a backslash stays in SERVER; kind 7 splits "db2host:50001" at the colon into
  // HOSTNAME and PORT. The password "p;w" holds a semicolon and appears braced as PWD={p;w} in
  // every driver string.
  const Case cases[] = {
      {0, "db1,1433", "sales", DbBackend::kOdbc,
       "DRIVER={FreeTDS};SERVER=db1;PORT=1433;DATABASE=sales;UID=u;PWD={p;w};ClientCharset=UTF-8;"},
      {0, "db1\\SQLEXPRESS", "sales", DbBackend::kOdbc,
       "DRIVER={FreeTDS};SERVER=db1\\SQLEXPRESS;DATABASE=sales;UID=u;PWD={p;w};"
       "ClientCharset=UTF-8;"},
      {1, "", "ORCL", DbBackend::kOdbc, "DRIVER={Oracle};DBQ=ORCL;UID=u;PWD={p;w};"},
      {2, "", "/data/a.mdb", DbBackend::kOdbc,
       "DRIVER={MDBTools};DBQ=/data/a.mdb;UID=u;PWD={p;w};"},
      {3, "", "mydsn", DbBackend::kOdbc, ""},
      {4, "", "SAMPLE", DbBackend::kOdbc, ""},
      {7, "db2host:50001", "SAMPLE", DbBackend::kOdbc,
       "DRIVER={IBM DB2 ODBC DRIVER};DATABASE=SAMPLE;HOSTNAME=db2host;PORT=50001;PROTOCOL=TCPIP;"
       "UID=u;PWD={p;w};"},
      {8, "", "/data/a.db", DbBackend::kSqlite, ""},
      {9, "pg:5433", "sales", DbBackend::kPostgres, ""},
  };
  for (const auto& c : cases) {
    const DbTarget t =
        MapConnection(ConnectionPurpose::kExecutor, c.kind, c.server, c.database, "u", "p;w", "/i");
    // ASSERT stops at the first kind that fails to map and prints its error, since the checks
    // below read fields of the target.
    ASSERT_TRUE(t.ok) << c.kind << ": " << t.error;
    EXPECT_EQ(t.info.backend, c.backend) << c.kind;
    EXPECT_EQ(t.info.connectionString, c.connectionString) << c.kind;
    // Every successful mapping also carries a non-empty text, even where the connection string is
    // empty.
    EXPECT_FALSE(t.text.empty());
  }
  // A kind 3 manager mapping puts the database argument into dsn and keeps user and password as
  // separate fields.
  const DbTarget dsn = MapConnection(ConnectionPurpose::kManager, 3, "", "mydsn", "u", "p", "/i");
  EXPECT_EQ(dsn.info.dsn, "mydsn");
  EXPECT_EQ(dsn.info.user, "u");
  EXPECT_EQ(dsn.info.password, "p");

  // Kind 9 parses host and port from the server: "pg:5433" gives host "pg" and port 5433, a
  // bracketed IPv6 address loses its brackets, and an empty server leaves host empty and port 0.
  const DbTarget pg =
      MapConnection(ConnectionPurpose::kManager, 9, "pg:5433", "sales", "u", "p", "");
  EXPECT_EQ(pg.info.host, "pg");
  EXPECT_EQ(pg.info.port, 5433);
  EXPECT_EQ(pg.info.database, "sales");
  const DbTarget v6 = MapConnection(ConnectionPurpose::kManager, 9, "[::1]:5434", "d", "", "", "");
  EXPECT_EQ(v6.info.host, "::1");
  EXPECT_EQ(v6.info.port, 5434);
  const DbTarget local = MapConnection(ConnectionPurpose::kManager, 9, "", "d", "", "", "");
  EXPECT_EQ(local.info.host, "");
  EXPECT_EQ(local.info.port, 0);
}

// A relative database path is joined onto the instance's folder; an absolute one is used
// unchanged.
TEST(ConnectionTextTest, SqliteFilesRelativeToTheInstancesFolder) {
  TInstance in;
  in.kind = kDbSqlite;
  in.database = "data/stock.db";
  in.folder = "/opt/scrivane/instances";
  EXPECT_EQ(MapInstanceConnection(ConnectionPurpose::kExecutor, in).info.path,
            "/opt/scrivane/instances/data/stock.db");
  in.database = "/var/lib/stock.db";
  EXPECT_EQ(MapInstanceConnection(ConnectionPurpose::kExecutor, in).info.path, "/var/lib/stock.db");
}

TEST(ConnectionTextTest, KindsWithoutATextFailWithAClearError) {
  // Kinds 5 and 6 have empty texts in the table, while 10 and -1 are outside it; each fails with
  // the same fixed message ending in the kind number.
  for (int kind : {5, 6, 10, -1}) {
    const DbTarget t = MapConnection(ConnectionPurpose::kExecutor, kind, "S", "D", "U", "P", "");
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.error, "不支持的数据库类型: " + std::to_string(kind));
  }
  // the notifier has no text for DB2
  EXPECT_FALSE(MapConnection(ConnectionPurpose::kNotifier, 4, "", "D", "U", "P", "").ok);
  // A kind 9 server whose port part is not a number also fails the mapping.
  EXPECT_FALSE(MapConnection(ConnectionPurpose::kExecutor, 9, "pg:x", "D", "U", "P", "").ok);
}

}  // namespace
}  // namespace scr
