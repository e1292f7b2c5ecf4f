#pragma once
// What each database kind opens on this platform, as a description for the database
// access layer:
//   0 SQL Server   ODBC, driver FreeTDS: SERVER=S (a "host,port" or "host:port" gives
//                  SERVER and PORT; "host\instance" is passed on), DATABASE=D
//   1 Oracle       ODBC, driver "Oracle": DBQ=D (net service name)
//   2 Access       ODBC, driver "MDBTools": DBQ=D (file; relative to the instances folder)
//   3 ODBC         the data source name D
//   4, 7 DB2       S empty: the data source (catalogued alias) D; otherwise driver
//                  "IBM DB2 ODBC DRIVER" with DATABASE=D, HOSTNAME and PORT from S
//                  (port 50000 when S names none)
//   8 SQLite       the database file D, relative paths resolved against the instances
//                  folder; the file must exist
//   9 PostgreSQL   libpq: host from S ("host", "host:port", "[v6]:port"; empty = the
//                  local socket), database D
// The ODBC driver names can be changed for a machine through the environment:
// SCRIVANE_ODBC_SQLSERVER, SCRIVANE_ODBC_ORACLE, SCRIVANE_ODBC_ACCESS, SCRIVANE_ODBC_DB2.
// A kind that has no connection text for the purpose fails with a clear message.
#include <filesystem>
#include <string>

#include "platform/db/DbConnectionInfo.h"

namespace scr {

class TInstance;

enum class ConnectionPurpose { kManager, kExecutor, kNotifier };

struct DbTarget {
  bool ok = false;
  DbConnectionInfo info;
  std::string text;   // the connection text of the purpose's builder
  std::string error;  // why there is no target (ok false)
};

DbTarget MapConnection(ConnectionPurpose purpose, int kind, const std::string& server,
                       const std::string& database, const std::string& user,
                       const std::string& password, const std::filesystem::path& instancesFolder,
                       bool oraOleDb = false);
DbTarget MapInstanceConnection(ConnectionPurpose purpose, const TInstance& instance,
                               bool oraOleDb = false);

// One ODBC connection-string value, braced when it holds ";", braces, "=" or
// blanks at its ends.
std::string OdbcValue(const std::string& value);

}  // namespace scr
