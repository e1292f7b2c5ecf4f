// Data sources of the user's odbc.ini, reached by their names: the names the
// manager's instance dialog lists, including names beyond ASCII.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/db/DbConnection.h"
#include "platform/db/odbc/OdbcDataSources.h"

namespace scr {
namespace {

// Gives each test its own temporary directory and restores ODBCINI afterwards, because the test
// points that variable at an ini file of its own.
class OdbcDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "scr_dsn_XXXXXX").string();
    // mkdtemp replaces the XXXXXX suffix in place. That is why it is handed the string's writable
    // buffer and why dir_ is taken from the string afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (const char* old = std::getenv("ODBCINI")) oldIni_ = old;
  }
  void TearDown() override {
    // If ODBCINI had no value before SetUp, it is unset here rather than left pointing at the
    // removed file.
    if (oldIni_) {
      ::setenv("ODBCINI", oldIni_->c_str(), 1);
    } else {
      ::unsetenv("ODBCINI");
    }
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::optional<std::string> oldIni_;
};

TEST_F(OdbcDataSourceTest, ListedNamesConnect) {
  const std::filesystem::path ini = dir_ / "odbc.ini";
  {
    // The stream closes at the end of this block, so the file is complete before ODBCINI points at
    // it and the sources are listed.
    std::ofstream out(ini);
    for (const std::string name : {"scr_plain", "资料库", "Données"}) {
      // All three data sources open the same SQLite file, so table t is shared between the loop's
      // iterations.
      out << "[" << name << "]\nDriver=SQLite3\nDatabase=" << (dir_ / "数据.db").string() << "\n";
    }
  }
  ::setenv("ODBCINI", ini.c_str(), 1);
  const std::vector<std::string> listed = ListOdbcDataSources();
  for (const std::string name : {"scr_plain", "资料库", "Données"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
    DbConnectionInfo info;
    info.backend = DbBackend::kOdbc;
    info.dsn = name;
    std::unique_ptr<DbConnection> db = DbConnection::Open(info);
    ASSERT_TRUE(db->IsConnected()) << db->LastError();
    // Text still crosses whole on a connection made through the narrow entry.
    ASSERT_TRUE(db->Execute("CREATE TABLE IF NOT EXISTS t (name VARCHAR(20))")) << db->LastError();
    // Clearing the shared table keeps the row count at one for each data source.
    ASSERT_TRUE(db->Execute("DELETE FROM t")) << db->LastError();
    ASSERT_TRUE(
        db->ExecuteParams("INSERT INTO t VALUES (:name)", {DbParam::Text("name", "汉字 𠀋")}))
        << db->LastError();
    DbResultSet rs;
    ASSERT_TRUE(db->Query("SELECT name FROM t", rs)) << db->LastError();
    ASSERT_EQ(rs.RowCount(), 1u);
    // The round-tripped text includes a character that takes four bytes in UTF-8.
    EXPECT_EQ(rs.Text(0, 0), "汉字 𠀋");
  }
}

}  // namespace
}  // namespace scr
