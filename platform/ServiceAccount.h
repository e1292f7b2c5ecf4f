#pragma once
// The account a service installation belongs to. Root may start the service and
// edit its files (the manager, the supervisor's start); what it makes must stay the
// service's own: the process runs under this account, the status slots are shared
// with its group.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace scr {

struct ServiceAccount {
  uid_t uid = 0;
  gid_t gid = 0;

  // For a caller running as root: the owner of the service folder's parameter file
  // (conf.ini), else of the folder itself, unless that is root too. Nothing for any
  // other caller, which acts as itself.
  static std::optional<ServiceAccount> Of(const std::filesystem::path& servicePath);
};

}  // namespace scr
