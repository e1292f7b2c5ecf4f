#pragma once
// A data service taking part in a union analysis, as the server list configures
// it: the run connects to host and port on a connection of its own and opens the
// default instance with the stored user and password.
#include <string>

#include "client/TlsSettings.h"

namespace scr {

struct TUnionServer {
  std::string name;  // the server id shown on its panel and as its sheet's name
  std::string host;
  std::string port;
  std::string instance;
  std::string user;
  std::string password;
  TTlsSettings tls{};  // in the clear unless set
};

}  // namespace scr
