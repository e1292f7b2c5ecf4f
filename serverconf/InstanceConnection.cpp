/*
 * Turns an instance's database kind, server, database and login into a DbTarget. It first takes
 * the purpose's connection text from its builder, then fills a backend description for the kind.
 * ODBC kinds get a driver-keyed connection string built with AddPair, whose values are braced by
 * OdbcValue. DSN-style kinds and PostgreSQL carry their fields separately, and file databases are
 * resolved against the instances folder. Any failure leaves ok false, with error set and whatever
 * text was already built.
 */
#include "serverconf/InstanceConnection.h"

#include <cstdlib>

#include "common/StringUtil.h"
#include "serverconf/ConnectionText.h"
#include "serverconf/Instance.h"

namespace scr {

namespace {

std::string DriverName(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A variable that is set but empty counts as unset, so the built-in driver name applies.
  return (value != nullptr && *value != '\0') ? value : fallback;
}

void AddPair(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += '=';
  out += OdbcValue(value);
  out += ';';
}

void AddLogin(std::string& out, const std::string& user, const std::string& password) {
  // An empty user or password leaves its key out entirely rather than writing "UID=;".
  if (!user.empty()) AddPair(out, "UID", user);
  if (!password.empty()) AddPair(out, "PWD", password);
}

// "host", "host:port", "host,port" or "[v6]:port" into host and port (0 = none).
bool SplitHostPort(const std::string& text, std::string& host, int& port, bool allowComma) {
  const std::string s = Trim(text);
  port = 0;
  size_t sep = std::string::npos;
  // Bracketed form: "[::1]:5432" gives host "::1" and port 5432, and "[::1]" alone gives port 0. A
  // missing "]", or any character other than ":" right after it, fails.
  if (!s.empty() && s.front() == '[') {
    const size_t close = s.find(']');
    if (close == std::string::npos) return false;
    host = s.substr(1, close - 1);
    if (close + 1 < s.size()) {
      if (s[close + 1] != ':') return false;
      sep = close + 1;
    }
  } else {
    // With allowComma the first "," or ":" splits, so "db1,1433" gives db1 and 1433. Without it, a
    // second ":" marks an unbracketed IPv6 address, so "fe80::1" stays whole as the host.
    sep = allowComma ? s.find_first_of(",:") : s.find(':');
    if (!allowComma && sep != std::string::npos && s.find(':', sep + 1) != std::string::npos) {
      sep = std::string::npos;  // a bare IPv6 address
    }
    host = s.substr(0, sep);
  }
  if (sep != std::string::npos) {
    const auto value = ParseInt32(s.substr(sep + 1));
    // The port text must parse and lie in 1..65535; "host:0" or "host:x" fails the whole split.
    if (!value || *value <= 0 || *value > 65535) return false;
    port = *value;
  }
  return true;
}

std::filesystem::path ResolveFile(const std::string& database,
                                  const std::filesystem::path& instancesFolder) {
  std::filesystem::path path(database);
  // Absolute paths are kept as given. A relative path stays relative when no instances folder is
  // known.
  if (path.is_relative() && !instancesFolder.empty()) path = instancesFolder / path;
  return path;
}

}  // namespace

std::string OdbcValue(const std::string& value) {
  // For example, "a;b" becomes "{a;b}" and "x}y" becomes "{x}}y}", where the doubled brace stands
  // for one literal brace.
  const bool brace = value.find_first_of(";{}=") != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!brace) return value;
  return "{" + ReplaceAll(value, "}", "}}") + "}";
}

DbTarget MapConnection(ConnectionPurpose purpose, int kind, const std::string& server,
                       const std::string& database, const std::string& user,
                       const std::string& password, const std::filesystem::path& instancesFolder,
                       bool oraOleDb) {
  DbTarget t;
  switch (purpose) {
    case ConnectionPurpose::kManager:
      t.text = ManagerConnectionText(kind, server, database, user, password);
      break;
    case ConnectionPurpose::kExecutor:
      t.text = ExecutorConnectionText(kind, server, database, user, password, oraOleDb);
      break;
    case ConnectionPurpose::kNotifier:
      t.text = NotifierConnectionText(kind, server, database, user, password);
      break;
  }
  // An empty text from the builder marks a kind the purpose does not support; info is left at its
  // defaults.
  if (t.text.empty()) {
    t.error = "不支持的数据库类型: " + std::to_string(kind);
    return t;
  }
  DbConnectionInfo& info = t.info;
  switch (kind) {
    case kDbSqlServer: {
      info.backend = DbBackend::kOdbc;
      std::string cs = "DRIVER={" + DriverName("SCRIVANE_ODBC_SQLSERVER", "FreeTDS") + "};";
      std::string host;
      int port = 0;
      // A backslash marks "host\instance", which is passed on whole. So is text SplitHostPort
      // rejects, such as "fe80::1", whose first ":" is taken as a port separator when commas are
      // allowed.
      if (server.find('\\') == std::string::npos && SplitHostPort(server, host, port, true)) {
        AddPair(cs, "SERVER", host);
        if (port != 0) AddPair(cs, "PORT", std::to_string(port));
      } else {
        AddPair(cs, "SERVER", server);
      }
      AddPair(cs, "DATABASE", database);
      AddLogin(cs, user, password);
      cs += "ClientCharset=UTF-8;";
      info.connectionString = cs;
      break;
    }
    case kDbOracle: {
      info.backend = DbBackend::kOdbc;
      std::string cs = "DRIVER={" + DriverName("SCRIVANE_ODBC_ORACLE", "Oracle") + "};";
      AddPair(cs, "DBQ", database);
      AddLogin(cs, user, password);
      info.connectionString = cs;
      break;
    }
    case kDbAccess: {
      info.backend = DbBackend::kOdbc;
      std::string cs = "DRIVER={" + DriverName("SCRIVANE_ODBC_ACCESS", "MDBTools") + "};";
      AddPair(cs, "DBQ", ResolveFile(database, instancesFolder).string());
      AddLogin(cs, user, password);
      info.connectionString = cs;
      break;
    }
    case kDbOdbc:
      info.backend = DbBackend::kOdbc;
      info.dsn = database;
      info.user = user;
      info.password = password;
      break;
    case kDbDb2:
    case kDbDb2Alt: {
      info.backend = DbBackend::kOdbc;
      // A blank server selects the catalogued data source instead of a host connection.
      if (Trim(server).empty()) {
        info.dsn = database;
        info.user = user;
        info.password = password;
        break;
      }
      std::string host;
      int port = 0;
      if (!SplitHostPort(server, host, port, false)) {
        t.error = "数据库服务器地址无效: " + server;
        return t;
      }
      std::string cs = "DRIVER={" + DriverName("SCRIVANE_ODBC_DB2", "IBM DB2 ODBC DRIVER") + "};";
      AddPair(cs, "DATABASE", database);
      AddPair(cs, "HOSTNAME", host);
      AddPair(cs, "PORT", std::to_string(port != 0 ? port : 50000));
      cs += "PROTOCOL=TCPIP;";
      AddLogin(cs, user, password);
      info.connectionString = cs;
      break;
    }
    case kDbSqlite:
      info.backend = DbBackend::kSqlite;
      info.path = ResolveFile(database, instancesFolder).string();
      break;
    case kDbPostgres: {
      info.backend = DbBackend::kPostgres;
      // An empty server gives an empty host and port 0 here; only malformed text fails.
      if (!SplitHostPort(server, info.host, info.port, false)) {
        t.error = "数据库服务器地址无效: " + server;
        return t;
      }
      info.database = database;
      info.user = user;
      info.password = password;
      break;
    }
    default:
      t.error = "不支持的数据库类型: " + std::to_string(kind);
      return t;
  }
  // ok is set only after a kind's case has completed without error.
  t.ok = true;
  return t;
}

DbTarget MapInstanceConnection(ConnectionPurpose purpose, const TInstance& instance,
                               bool oraOleDb) {
  return MapConnection(purpose, instance.kind, instance.server, instance.database, instance.user,
                       instance.password, instance.folder, oraOleDb);
}

}  // namespace scr
