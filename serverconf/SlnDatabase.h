#pragma once
// Writing a query scheme into the instance's own tables SF_SLN and SF_SLN_LST (the
// database's owner creates them). The values are bound as parameters, so a command
// holding single quotes is stored as it is.
#include <string>

#include "platform/db/DbConnection.h"
#include "serverconf/Sln.h"

namespace scr {

inline constexpr const char* kConnectFailedText = "连接数据库失败!";

// Connects conn with info (failure: error = "连接数据库失败!"), then, in one
// transaction, deletes the scheme's rows from both tables and inserts the scheme
// and its tables in order. The first failing statement rolls back (false, error =
// the database's message); otherwise commits (true).
bool WriteSlnToDatabase(DbConnection& conn, const DbConnectionInfo& info, const TSln& sln,
                        std::string* error = nullptr);

}  // namespace scr
