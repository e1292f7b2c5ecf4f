#pragma once
// The checks of the page "网络与安全" of the parameter dialog: limits and ports in
// range, ports apart, bind addresses of this host, and the TLS files as the service
// will load them (readable by the service's account, PEM that parses, a key that
// belongs to its certificate and that others cannot read).
#include <QString>
#include <filesystem>
#include <optional>

#include "platform/ServiceAccount.h"

namespace scr {

struct ParamFields;

struct ParamCheckFailure {
  QString message;  // the label text followed by what is wrong
  QString field;    // object name of the control to focus
  int page = 0;
};

class TNetworkParamCheck {
 public:
  static constexpr int kMaxConnections = 10000;
  static constexpr int kMaxFirstPackageSeconds = 3600;

  // confFolder: where relative file names start (the folder of conf.ini); account:
  // the service's account when the manager runs as root.
  TNetworkParamCheck(std::filesystem::path confFolder, std::optional<ServiceAccount> account)
      : confFolder_(std::move(confFolder)), account_(account) {}

  // The first failing check of the page, in the order of its fields; the plain port
  // (on its own page) may be 0 only when a TLS port is set.
  std::optional<ParamCheckFailure> Check(const ParamFields& fields, int networkPage,
                                         int portPage) const;

  // Whether a TLS port is set: neither empty nor 0.
  static bool TlsPortSet(const QString& port);

 private:
  std::optional<QString> CheckFile(const QString& label, const QString& name, bool key) const;
  std::filesystem::path Resolve(const QString& name) const;

  std::filesystem::path confFolder_;
  std::optional<ServiceAccount> account_;
};

}  // namespace scr
