#pragma once
// The machine-wide parameters shared by the service and the manager: section
// "Params" of conf.ini in the service program's folder (GB18030 text, written with
// owner-only access). ServerIP, LoginPassword and DataBasePassword are stored
// enciphered; the record holds them plain after a load.
#include <filesystem>
#include <string>

#include "protocol/CompressLevel.h"

namespace scr {

struct TRegRecord {
  std::string GSFlag;  // key "GSFLAG"
  std::string GSName;
  std::string ServerIP;  // enciphered in the file
  std::string LoginID;
  std::string LoginPassword;  // enciphered in the file
  bool RunWithWindows = false;
  bool StartMin = false;
  bool StartTransService = false;
  bool RemoteService = false;
  std::string DataBaseName;
  std::string DataBaseIP;
  std::string DataBaseLoginID;
  std::string DataBasePassword;  // enciphered in the file
  std::string DataBaseConnectionName;
  std::string ODBCDSN;
  std::string TransPort;     // listening port of the service
  int TransMaxLink = 0;      // shown by the manager only
  int TransMaxWaitTime = 0;  // idle limit of a client connection, seconds
  int TransMaxHoldTime = 0;
  std::string AgentPort;
  int TimeOut = 0;  // executor's wait for a running transaction, ms
  int MinMem = 0;   // 1 switches on the periodic memory trim
  int Buffer_Size = 0;
  int MaxConnections = 0;  // the service's connection limit
  // How the service compresses its answers: "auto" or 0..9; a text that is neither
  // loads as auto.
  ::scr::CompressLevel CompressLevel;
  // Seconds a new connection has to deliver its first complete package (0: no limit).
  int FirstPackageTimeout = 0;
  // Connections one client address may hold at once (0: no limit).
  int MaxConnectionsPerAddress = 0;
  // Plain port's addresses, comma-separated; empty: every local address.
  std::string TransBindAddress;
  std::string TlsPort;         // TLS port beside TransPort; "0": none
  std::string TlsCertificate;  // PEM files; relative paths start at conf.ini's folder
  std::string TlsKey;
  std::string TlsClientCA;         // when set, clients must show a certificate it signed
  std::string MetricsPort;         // HTTP port of /metrics and /health; "0": none
  std::string MetricsBindAddress;  // its address; loopback unless set

  static constexpr const char* kSection = "Params";

  // Fills the record from the file (see RegRecord.cpp for the order, the defaults
  // and the keys written back). Never fails for a missing file, section or key;
  // false only when the file needed writing back and could not be written.
  bool Load(const std::filesystem::path& paramFile);
  // Writes every key but TimeOut; DataBasePassword is enciphered on the way. With
  // loaded (the record as it was read), the service's own settings (MaxConnections
  // to MetricsBindAddress) are written only where they differ from it, so the file keeps
  // their text as it was.
  bool Save(const std::filesystem::path& paramFile, const TRegRecord* loaded = nullptr) const;
  // Whether any of the service's own settings differs from other's.
  bool ServiceSettingsDiffer(const TRegRecord& other) const;

  // conf.ini of the given servicepath.
  static std::filesystem::path ParamFile(const std::string& servicePath);
};

}  // namespace scr
