#pragma once
// The connection texts built from an instance's kind, server S, database D, user U
// and password P. They are shown to the administrator and kept with connection
// errors; what is actually opened on this platform is the mapping in
// InstanceConnection.h. A kind without a text cannot be connected.
//
// Kinds 8 (SQLite) and 9 (PostgreSQL) give
//   "Provider=SQLite;Data Source=" D
//   "Provider=PostgreSQL;Password=" P ";User ID=" U ";Initial Catalog=" D ";Data Source=" S
// in all three builders.
#include <string>

namespace scr {

// Manager: test connection, document tables, scheme rows. Kinds 0-4, 7, 8, 9.
std::string ManagerConnectionText(int kind, const std::string& server, const std::string& database,
                                  const std::string& user, const std::string& password);
// Service executor (opening an instance). oraOleDb chooses the Oracle provider of
// kind 1. Kinds 0-4, 7, 8, 9.
std::string ExecutorConnectionText(int kind, const std::string& server, const std::string& database,
                                   const std::string& user, const std::string& password,
                                   bool oraOleDb);
// Change-notification thread. Kinds 0-3, 8, 9.
std::string NotifierConnectionText(int kind, const std::string& server, const std::string& database,
                                   const std::string& user, const std::string& password);

}  // namespace scr
