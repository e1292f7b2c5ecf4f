/*
 * Builds connection strings by joining the given values into fixed templates chosen by database
 * kind. The three builders share the Access, ODBC, DB2, SQLite and PostgreSQL helpers, and differ
 * in the SQL Server, Oracle and DB2 texts. Values are inserted as given, without quoting, and a
 * kind not listed gives an empty string.
 */
#include "serverconf/ConnectionText.h"

#include "common/StringUtil.h"
#include "serverconf/Instance.h"

namespace scr {

namespace {

using S = const std::string&;

std::string SqliteText(S d) {
  return "Provider=SQLite;Data Source=" + d;
}

std::string PostgresText(S s, S d, S u, S p) {
  return "Provider=PostgreSQL;Password=" + p + ";User ID=" + u + ";Initial Catalog=" + d +
         ";Data Source=" + s;
}

std::string JetText(S d, S u, S p) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Password=" + p +
         ";Persist Security Info=True;User ID=" + u + ";Data Source=" + d;
}

std::string OdbcText(S d, S u, S p) {
  return "Provider=MSDASQL.1;Persist Security Info=False;User ID=" + u + ";Password=" + p +
         ";Data Source=" + d;
}

std::string Db2Text(S location, S d, S u, S p) {
  return "Provider=IBMDADB2.1;Persist Security Info=True;User ID=" + u + ";Password=" + p +
         ";Location=" + location + ";Data Source=" + d + ";Extended Properties=\"\"";
}

}  // namespace

std::string ManagerConnectionText(int kind, S s, S d, S u, S p) {
  switch (kind) {
    // This differs from the executor's SQL Server text only in its lower-case "password=" key.
    case kDbSqlServer:
      return "Provider=SQLOLEDB.1;password=" + p + ";Persist Security Info=True;User ID=" + u +
             ";Initial Catalog=" + d + ";Data Source=" + s;
    // Unlike the executor's text, the provider is fixed here and Persist Security Info comes last.
    case kDbOracle:
      return "Provider=OraOLEDB.Oracle;Password=" + p + ";User ID=" + u + ";Data Source=" + d +
             ";Persist Security Info=True";
    case kDbAccess:
      return JetText(d, u, p);
    case kDbOdbc:
      return OdbcText(d, u, p);
    case kDbDb2:
    case kDbDb2Alt:
      // A blank or all-space server becomes two double quotes, giving ";Location=\"\"". The
      // executor passes the server unchanged.
      return Db2Text(Trim(s).empty() ? std::string("\"\"") : s, d, u, p);
    case kDbSqlite:
      return SqliteText(d);
    case kDbPostgres:
      return PostgresText(s, d, u, p);
    default:
      return {};
  }
}

std::string ExecutorConnectionText(int kind, S s, S d, S u, S p, bool oraOleDb) {
  switch (kind) {
    case kDbSqlServer:
      return "Provider=SQLOLEDB.1;Password=" + p + ";Persist Security Info=True;User ID=" + u +
             ";Initial Catalog=" + d + ";Data Source=" + s;
    case kDbOracle:
      // oraOleDb chooses between the two Oracle providers; the rest of the text is the same for
      // both.
      return std::string(oraOleDb ? "Provider=OraOLEDB.Oracle" : "Provider=MSDAORA.1") +
             ";Password=" + p + ";Persist Security Info=True;User ID=" + u + ";Data Source=" + d;
    case kDbAccess:
      return JetText(d, u, p);
    case kDbOdbc:
      return OdbcText(d, u, p);
    case kDbDb2:
    case kDbDb2Alt:
      return Db2Text(s, d, u, p);
    case kDbSqlite:
      return SqliteText(d);
    case kDbPostgres:
      return PostgresText(s, d, u, p);
    default:
      return {};
  }
}

// Kinds 4 and 7 have no notifier text and fall through to the empty string.
std::string NotifierConnectionText(int kind, S s, S d, S u, S p) {
  switch (kind) {
    case kDbOracle:
      return "Provider=OraOLEDB.Oracle.1;Password=" + p +
             ";Persist Security Info=True;User ID=" + u + ";Data Source=" + d;
    case kDbSqlServer:
    case kDbAccess:
    case kDbOdbc:
    case kDbSqlite:
    case kDbPostgres:
      // The other kinds reuse the executor texts. oraOleDb is passed as false, but it only matters
      // for Oracle, which is handled above.
      return ExecutorConnectionText(kind, s, d, u, p, false);
    default:
      return {};
  }
}

}  // namespace scr
