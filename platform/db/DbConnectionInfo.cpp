/*
 * Turns a backend into its short name and a connection description into a one-line text for logs,
 * leaving out the password field and masking the value of any PWD or password pair in an ODBC
 * connection string.
 */
#include "platform/db/DbConnectionInfo.h"

#include <cctype>

namespace scr {

const char* DbBackendName(DbBackend backend) {
  switch (backend) {
    case DbBackend::kSqlite:
      return "sqlite";
    case DbBackend::kPostgres:
      return "postgresql";
    case DbBackend::kOdbc:
      return "odbc";
    case DbBackend::kNone:
      break;
  }
  return "none";
}

namespace {

// Drops the value of every PWD=/password= pair of a connection text.
std::string WithoutPasswords(const std::string& text) {
  std::string out;
  // Each ';'-separated part is copied back with its separator, so the layout, a trailing ';' or
  // empty parts included, is kept. Keys compare lower-cased and trimmed of spaces: "DSN=x; Pwd
  // =abc" becomes "DSN=x; Pwd =***".
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(pos, end - pos);
    const size_t eq = part.find('=');
    std::string key = part.substr(0, eq);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!key.empty() && key.front() == ' ') key.erase(0, 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A part without '=' is kept as it is, even when it reads pwd.
    if (eq != std::string::npos && (key == "pwd" || key == "password")) {
      part = part.substr(0, eq + 1) + "***";
    }
    out += part;
    if (end < text.size()) out += ';';
    pos = end + 1;
  }
  return out;
}

}  // namespace

std::string DbConnectionInfo::Describe() const {
  switch (backend) {
    case DbBackend::kSqlite:
      return "sqlite:" + path;
    case DbBackend::kPostgres: {
      std::string out = "postgresql:";
      if (!host.empty()) out += " host=" + host;
      if (port != 0) out += " port=" + std::to_string(port);
      if (!database.empty()) out += " dbname=" + database;
      if (!user.empty()) out += " user=" + user;
      // conninfo is only noted, not shown, since its text may carry a password.
      if (!conninfo.empty()) out += " (conninfo given)";
      return out;
    }
    case DbBackend::kOdbc:
      if (!connectionString.empty()) return "odbc:" + WithoutPasswords(connectionString);
      // Built from dsn and user only; the password field is left out.
      return "odbc: DSN=" + dsn + (user.empty() ? "" : ";UID=" + user);
    case DbBackend::kNone:
      break;
  }
  return "none";
}

}  // namespace scr
