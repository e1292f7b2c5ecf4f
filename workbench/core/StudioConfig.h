#pragma once
// config.ini of the workbench: the list of server definitions, the last server
// connected, the connect dialog's port and the log options. GB18030, key=value,
// CR LF; other content of the file is kept. The file holds a plain password, so it
// is written with mode 0600.
#include <QString>
#include <QStringList>
#include <memory>

#include "client/TlsSettings.h"
#include "platform/IniFile.h"

struct TServerSettings {
  QString name;      // server_name: host name or address
  QString port;      // server_dbName (the key name is historical)
  QString user;      // server_dbUser
  QString password;  // server_dbPwd
  QString note;      // server_Note
  QString instance;  // instance: the default instance
  QString tls{};     // server_tls: disable, require or verify-full
  QString tlsCa{};   // server_tlsCA: CA file for verify-full; empty: the system's store
};

struct TLogOptions {
  QString path;         // logpath
  long long bytes = 0;  // logsize, in bytes as stored
  int days = 0;         // logdistance
};

class TStudioConfig {
 public:
  explicit TStudioConfig(const QString& readPath, const QString& writePath = QString());

  // server.1, server.2, ... of server_list up to the first missing number.
  QStringList ServerIds() const;
  // The host and port a connect uses: "127.0.0.1" and "6081" when not stored.
  QString ConnectHost(const QString& id) const;
  QString ConnectPort(const QString& id) const;
  // How a connect speaks to the server: in the clear when nothing is stored; a
  // value that is no mode checks the certificate rather than send in the clear.
  scr::TTlsSettings ConnectTls(const QString& id) const;
  // The six fields as the configuration dialog shows them, with its defaults.
  TServerSettings ReadServer(const QString& id, const QString& defaultPort) const;
  // Writes the fields; an id not listed yet goes into server_list as the next
  // number.
  void WriteServer(const QString& id, const TServerSettings& settings);
  // Removes the id from server_list and numbers the others again from 1, in their
  // order. The server's own section stays.
  void DeleteServer(const QString& id);

  QString DefaultServer() const;  // "localhost" when not stored
  void SetDefaultServer(const QString& id);
  QString DialogPort() const;  // [default] server_dbName, "6081" when not stored
  QString ReportPassword() const;
  // Keeps the password in memory once its own command has written it to the file.
  void SetReportPassword(const QString& password);

  TLogOptions ReadLogOptions() const;
  void WriteLogOptions(const TLogOptions& options);

  // False when the file could not be written.
  bool Save();
  QString WritePath() const { return writePath_; }

 private:
  QString Read(const QString& section, const QString& key, const QString& fallback) const;
  void Write(const QString& section, const QString& key, const QString& value);

  scr::IniFile ini_;
  QString writePath_;
};
