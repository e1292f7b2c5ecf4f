#pragma once
// The folders of an installation, derived from `servicepath` (the folder of the
// service program, normally <prefix>/bin). An install prefix holds bin/, conf/,
// instances/, users/, logs/, cache/, temp/, scripts/, bookmarks/ and lang/; the
// parameter file conf.ini lies in the service program's own folder.
#include <filesystem>
#include <string>

namespace scr {

struct ServerFolders {
  std::filesystem::path root;       // servicepath as given
  std::filesystem::path paramFile;  // root/conf.ini
  std::filesystem::path instances;  // root/../instances
  std::filesystem::path users;      // root/../users
  std::filesystem::path cache;      // root/../cache: default document store
  std::filesystem::path logs;       // root/../logs
  std::filesystem::path temp;       // root/../temp: uploads and packaged answers
  std::filesystem::path conf;       // root/../conf
  std::filesystem::path scripts;    // root/../scripts
  std::filesystem::path bookmarks;  // root/../bookmarks
  std::filesystem::path lang;       // root/../lang

  // An empty servicepath gives "/conf.ini" and folders relative to the working
  // folder ("../instances" and so on), as the earlier programs did.
  static ServerFolders FromServicePath(const std::string& servicePath);
};

}  // namespace scr
