#pragma once
// The document tables of an instance's database: QBS_DOC (one row per version of an
// archived document) and QBS_COUNTER (the counter the document ids are drawn from).
// Used by the executor for the archive and by the manager to create the tables and
// to run statement batches.
//
// Every value of a document (id, file name, path, extension, version) is bound as a
// statement parameter, so any character in a file name is stored as it is.
// NewDocId increments and reads the counter in one transaction: two connections
// that draw an id at the same moment get different ids.
// Failures return false, -1 or an empty text and leave LastError(); none is logged.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class DbConnection;

class TDocIdCreator {
 public:
  static constexpr const char* kTablesExistMessage = "数据库档案表已经创建!";

  // kind is the instance's database kind (Instance.h), which chooses the existence
  // test and the column types of CreateTables.
  TDocIdCreator(DbConnection& connection, int kind);

  // Whether QBS_DOC exists, by the database's own catalogue.
  bool TablesExist();
  // Creates both tables and the document counter row in one transaction. False
  // with LastError() == kTablesExistMessage when QBS_DOC exists already.
  bool CreateTables();

  // "D" + today as YYYYMMDD + "0" + the new counter value; empty on failure.
  std::string NewDocId();
  std::string NewDocId(std::chrono::year_month_day today);
  // The highest version of id + 1, and the highest version (0 for an unknown id);
  // -1 when the query fails.
  int64_t NextVersion(const std::string& id);
  int64_t LastVersion(const std::string& id);
  // FILEPATH and EXTNAME of one version; empty when there is none.
  std::string GetFilePath(const std::string& id, int64_t version);
  std::string GetExtName(const std::string& id, int64_t version);
  // Adds the next version of id stored at path.
  bool AddDocument(const std::string& id, const std::string& path, const std::string& fileName);
  // Adds the next version of id as one step that several services may take at
  // once: in one transaction, holding the lock of the counter row, the version is
  // chosen, its row inserted (with the path pathOf gives for it; an empty path
  // fails) and place(path) called to put the file there, then committed. Should
  // the insert still fail, the next free version is chosen again (a few times).
  // Returns the version, or -1 (LastError() set unless pathOf or place failed).
  int64_t AddNextVersion(const std::string& id, const std::string& fileName,
                         const std::function<std::string(int64_t)>& pathOf,
                         const std::function<bool(const std::string&)>& place);
  // Points the last version (when there are at least two) at path; otherwise adds
  // version NextVersion.
  bool ReplaceVersion(const std::string& id, const std::string& path, const std::string& fileName);
  // Runs the statements in one transaction; the first failure rolls it back.
  bool ExecBatch(const std::vector<std::string>& statements);

  const std::string& LastError() const { return lastError_; }

  // The extension of a file name with its dot ("" when it has none).
  static std::string ExtensionOf(std::string_view fileName);
  static std::string MakeDocId(std::chrono::year_month_day day, int64_t counter);

 private:
  bool Fail();
  bool Insert(const std::string& id, const std::string& path, const std::string& fileName,
              int64_t version);
  int64_t ReadVersion(const char* sql, const std::string& id);
  std::string ReadText(const char* sql, const std::string& id, int64_t version);

  DbConnection& db_;
  int kind_;
  std::string lastError_;
};

}  // namespace scr
