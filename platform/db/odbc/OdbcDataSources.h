#pragma once
// The data source names the ODBC driver manager knows (user and system sources).
#include <string>
#include <vector>

namespace scr {

std::vector<std::string> ListOdbcDataSources();

}  // namespace scr
