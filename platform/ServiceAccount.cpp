/*
 * Finds the non-root account a root caller should act for by taking the owner of conf.ini, or else
 * of the folder; non-root callers and root-owned files get nothing.
 */
#include "platform/ServiceAccount.h"

#include <sys/stat.h>
#include <unistd.h>

namespace scr {

std::optional<ServiceAccount> ServiceAccount::Of(const std::filesystem::path& servicePath) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat st {};
  if (::stat((servicePath / "conf.ini").c_str(), &st) != 0 && ::stat(servicePath.c_str(), &st) != 0)
    return std::nullopt;
  if (st.st_uid == 0) return std::nullopt;
  return ServiceAccount{st.st_uid, st.st_gid};
}

}  // namespace scr
