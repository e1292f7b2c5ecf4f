#pragma once
// The logic of the parameter dialog: the fields shown for conf.ini, the checks of
// confirmation in their order, the save and whether the service must be restarted.
// ServerIP and LoginPassword are shown and saved in their enciphered text form; the
// service's network and security settings have a page of their own.
#include <QString>
#include <filesystem>

#include "serverconf/RegRecord.h"

namespace scr {

// The dialog's fields as plain values.
struct ParamFields {
  // "传输参数"
  QString maxLink;  // "服务器最大客户端数": the service's connection limit, read-only
  QString maxFree;  // "客户端超时时间"
  qint64 bufferSize = 0;
  // "远程传输代理"
  bool remoteService = false;
  QString gsFlag, gsName, serverIp, loginId, loginPassword, agentPort, timeOut;
  // "端   口"
  QString port;
  // "其   他"
  bool runWithWindows = false, startTransService = false, startMin = false, minMem = false;
  // "网络与安全"
  int maxConnections = 0;            // MaxConnections, 1..10000
  int compressLevel = -1;            // CompressLevel: -1 自动, else 0..9
  int firstPackageTimeout = 0;       // seconds, 0 no limit
  int maxConnectionsPerAddress = 0;  // 0 no limit
  QString bindAddress;               // TransBindAddress: empty for every address
  QString tlsPort;                   // empty or 0: no TLS port
  QString tlsCertificate, tlsKey, tlsClientCA;
};

class TParamSetHandler {
 public:
  enum Page { kTransPage = 0, kRemotePage = 1, kPortPage = 2, kOtherPage = 3, kNetworkPage = 4 };

  struct Outcome {
    bool ok = false;        // saved; the dialog closes
    QString message;        // the failed check, or the write failure
    int page = kTransPage;  // the page holding the failed field
    bool restart = false;   // "参数修改后重新启动服务！" is due
    QString field;          // object name of the failed field's control
  };

  static constexpr const char* kRestartMessage = "参数修改后重新启动服务！";
  static constexpr int kMaxTimeout = 2147483;  // seconds that still fit in milliseconds

  explicit TParamSetHandler(std::filesystem::path paramFile) : paramFile_(std::move(paramFile)) {}

  // FormShow: loads conf.ini into a zero record and gives the fields; maxLink shows
  // the service's connection limit.
  ParamFields Show();
  // bbOKClick: checks in order, reads the fields into the record, saves it. The
  // service's settings are written only when they changed.
  Outcome Confirm(const ParamFields& fields);
  const TRegRecord& Record() const { return record_; }
  // Where relative file names of conf.ini start.
  std::filesystem::path ConfFolder() const { return paramFile_.parent_path(); }

 private:
  std::filesystem::path paramFile_;
  TRegRecord record_;
};

}  // namespace scr
