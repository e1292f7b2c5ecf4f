/*
 * Reads and writes the workbench settings in an ini file: one section per server id, listed in
 * order under server_list as server.1, server.2 and so on, plus a default section and the log
 * options. Values go in and out as UTF-8. Reads come from the read path, and Save writes the whole
 * file to the write path.
 */
#include "workbench/core/StudioConfig.h"

#include <cmath>

namespace {

constexpr const char* kServerList = "server_list";
constexpr const char* kDefault = "default";
constexpr const char* kLog = "log_options";

std::string Utf8(const QString& text) {
  return text.toStdString();
}

}  // namespace

TStudioConfig::TStudioConfig(const QString& readPath, const QString& writePath)
    : ini_(readPath.toStdString()), writePath_(writePath.isEmpty() ? readPath : writePath) {
  ini_.SetCrLf(true);
}

QString TStudioConfig::Read(const QString& section, const QString& key,
                            const QString& fallback) const {
  return QString::fromStdString(ini_.ReadString(Utf8(section), Utf8(key), Utf8(fallback)));
}

void TStudioConfig::Write(const QString& section, const QString& key, const QString& value) {
  ini_.WriteString(Utf8(section), Utf8(key), Utf8(value));
}

QStringList TStudioConfig::ServerIds() const {
  QStringList ids;
  for (int n = 1;; ++n) {
    const std::string key = "server." + std::to_string(n);
    // The list ends at the first missing number: with only server.1 and server.3 present, only the
    // first id is found.
    if (!ini_.ValueExists(kServerList, key)) break;
    ids << QString::fromStdString(ini_.ReadString(kServerList, key));
  }
  return ids;
}

QString TStudioConfig::ConnectHost(const QString& id) const {
  return Read(id, "server_name", "127.0.0.1");
}

QString TStudioConfig::ConnectPort(const QString& id) const {
  // The port is kept under the key server_dbName and is 6081 when unset.
  return Read(id, "server_dbName", "6081");
}

scr::TTlsSettings TStudioConfig::ConnectTls(const QString& id) const {
  scr::TTlsSettings tls;
  const QString mode = Read(id, "server_tls", "");
  // A blank mode keeps the settings' default mode; text that ParseMode rejects falls back to
  // VerifyFull.
  if (!mode.trimmed().isEmpty())
    tls.mode = scr::TTlsSettings::ParseMode(mode.toStdString())
                   .value_or(scr::TTlsSettings::Mode::VerifyFull);
  tls.caFile = Read(id, "server_tlsCA", "").toStdString();
  return tls;
}

TServerSettings TStudioConfig::ReadServer(const QString& id, const QString& defaultPort) const {
  TServerSettings s;
  // Unlike ConnectHost, a missing name reads as localhost here, and the port defaults to the
  // caller's defaultPort.
  s.name = Read(id, "server_name", "localhost");
  s.port = Read(id, "server_dbName", defaultPort);
  s.user = Read(id, "server_dbUser", "sa");
  s.password = Read(id, "server_dbPwd", "");
  s.note = Read(id, "server_Note", "");
  s.instance = Read(id, "instance", "");
  s.tls = Read(id, "server_tls", "disable");
  s.tlsCa = Read(id, "server_tlsCA", "");
  return s;
}

void TStudioConfig::WriteServer(const QString& id, const TServerSettings& settings) {
  const QStringList ids = ServerIds();
  // A new id is appended after the last number: with two ids listed it goes in as server.3.
  if (!ids.contains(id)) Write(kServerList, "server." + QString::number(ids.size() + 1), id);
  Write(id, "server_name", settings.name);
  Write(id, "server_dbName", settings.port);
  Write(id, "server_dbUser", settings.user);
  Write(id, "server_dbPwd", settings.password);
  Write(id, "server_Note", settings.note);
  Write(id, "instance", settings.instance);
  Write(id, "server_tls", settings.tls);
  Write(id, "server_tlsCA", settings.tlsCa);
}

void TStudioConfig::DeleteServer(const QString& id) {
  QStringList ids = ServerIds();
  ids.removeAll(id);
  // The list is rewritten from server.1 on so its numbers stay contiguous for ServerIds; the
  // server's own section is left in the file.
  ini_.EraseSection(kServerList);
  for (int i = 0; i < ids.size(); ++i)
    Write(kServerList, "server." + QString::number(i + 1), ids[i]);
}

QString TStudioConfig::DefaultServer() const {
  return Read(kDefault, "default_server", "localhost");
}

void TStudioConfig::SetDefaultServer(const QString& id) {
  Write(kDefault, "default_server", id);
}

QString TStudioConfig::DialogPort() const {
  return Read(kDefault, "server_dbName", "6081");
}

QString TStudioConfig::ReportPassword() const {
  return Read(kDefault, "rppassword", "");
}

void TStudioConfig::SetReportPassword(const QString& password) {
  Write(kDefault, "rppassword", password);
}

TLogOptions TStudioConfig::ReadLogOptions() const {
  TLogOptions o;
  o.path = Read(kLog, "logpath", "../log");
  // Text that is not a number reads as 0, as does an unset value.
  o.bytes = Read(kLog, "logsize", "0").trimmed().toLongLong();
  o.days = Read(kLog, "logdistance", "0").trimmed().toInt();
  return o;
}

void TStudioConfig::WriteLogOptions(const TLogOptions& options) {
  Write(kLog, "logpath", options.path);
  Write(kLog, "logsize", QString::number(options.bytes));
  Write(kLog, "logdistance", QString::number(options.days));
}

bool TStudioConfig::Save() {
  // The first save into the per-user folder moves the whole file there.
  return ini_.SaveAs(writePath_.toStdString(), 0600);
}
