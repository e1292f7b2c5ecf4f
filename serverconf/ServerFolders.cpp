/*
 * Derives every installation folder from the service path: conf.ini inside it, the rest as
 * siblings under its normalized parent, so "/opt/s/bin" gives "/opt/s/instances", "/opt/s/logs"
 * and so on.
 */
#include "serverconf/ServerFolders.h"

namespace scr {

ServerFolders ServerFolders::FromServicePath(const std::string& servicePath) {
  namespace fs = std::filesystem;
  ServerFolders f;
  f.root = servicePath;
  const fs::path up = servicePath.empty() ? fs::path("..") : (f.root / "..").lexically_normal();
  f.paramFile = servicePath.empty() ? fs::path("/conf.ini") : f.root / "conf.ini";
  f.instances = up / "instances";
  f.users = up / "users";
  f.cache = up / "cache";
  f.logs = up / "logs";
  f.temp = up / "temp";
  f.conf = up / "conf";
  f.scripts = up / "scripts";
  f.bookmarks = up / "bookmarks";
  f.lang = up / "lang";
  return f;
}

}  // namespace scr
