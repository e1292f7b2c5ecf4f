/*
 * Sets up the executor tests and reads their results back. ExecBackendTest prepares one
 * ExecFixture per test, for each entry of ExecBackends, and skips PostgreSQL entries it cannot
 * reach. The fixture builds a temp folder and registers three instances and one account. It opens
 * a direct connection for setup and checks, then builds the TXmlQuery under test. Send expands the
 * {T}, {BLOB} and {TS} placeholders, wraps the statement in a package and hands it to
 * ProcessPackage. It then inflates the body, converts it with Gb18030ToUtf8 and scans it into a
 * Response. LogWatch snapshots the log folder, so a test sees only lines written after that point.
 */
#pragma once
// Support of the executor tests: the database back ends an instance can open, a
// private folder with an instance collection and accounts, request packages as a
// client writes them, and the response packages read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/db/DbConnection.h"
#include "protocol/XmlScanner.h"
#include "protocol/ZlibCodec.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/Instance.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/UserInfoHandler.h"
#include "service/XmlQuery.h"

namespace scr::test {

namespace fs = std::filesystem;

// An unset variable and an empty one both give the fallback.
inline std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

inline bool PostgresRequired() {
  // Only the exact text "1" makes an unreachable PostgreSQL a failure instead of a skip.
  return EnvOr("SCR_PG_REQUIRED", "0") == "1";
}

// One database an instance can open: its kind and the dialect of the test DDL.
struct ExecBackend {
  std::string name;
  int kind;              // instance kind (dbtype)
  bool postgres;         // PostgreSQL dialect and server (else SQLite)
  bool odbc;             // reached through an ODBC data source
  bool tls = false;      // a staged service serves its clients over TLS only
  bool mariadb = false;  // MariaDB through its ODBC driver (a suite of its own)
};

inline const std::vector<ExecBackend>& ExecBackends() {
  // Built once on first use; the tls and mariadb flags keep their default false in all four
  // entries.
  static const std::vector<ExecBackend> all = {
      {"Sqlite", kDbSqlite, false, false},
      {"Postgres", kDbPostgres, true, false},
      {"OdbcSqlite", kDbOdbc, false, true},
      {"OdbcPostgres", kDbOdbc, true, true},
  };
  return all;
}

inline std::string BackendName(const ::testing::TestParamInfo<ExecBackend>& info) {
  // Used as the test-name suffix, so each name must consist only of letters, digits and
  // underscores.
  return info.param.name;
}

// A request package laid out as the client writes it.
inline std::string EscapeSql(std::string_view text) {
  // Only < and > are replaced; ampersands and quotes reach the package unchanged.
  return ReplaceAll(ReplaceAll(text, "<", "&lt;"), ">", "&gt;");
}

// The layout uses CRLF line ends and fixed indentation. extra is inserted as-is after sqlstr,
// which is where a params element goes.
inline std::string Package(std::string_view operation, std::string_view sqlstr,
                           std::string_view verify = "7", std::string_view extra = {}) {
  std::string p = "<package>\r\n  <packageversion>V10</packageversion>\r\n  <operation>";
  p += operation;
  p += "</operation>\r\n    <VERIFYCODE>\r\n    ";
  p += verify;
  p += "\r\n    </VERIFYCODE>\r\n    <sqlstr>\r\n        ";
  p += EscapeSql(sqlstr);
  p += "\r\n    </sqlstr>\r\n";
  p += extra;
  p += "</package>\r\n";
  return p;
}

// One param element; attributes in the order given.
inline std::string ParamElement(const std::vector<std::pair<std::string, std::string>>& attrs) {
  std::string p = "      <param";
  // Each attribute value is written as given, with no escaping.
  for (const auto& [name, value] : attrs) p += " " + name + "=\"" + value + "\"";
  return p + "></param>\r\n";
}

inline std::string ParamsElement(std::string_view dest, const std::string& params) {
  return "    <params dest=\"" + std::string(dest) + "\">\r\n" + params + "    </params>\r\n";
}

inline std::string Hex(std::string_view bytes) {
  // Two uppercase digits per byte: "v" (0x76) gives "76" and byte 0xFE gives "FE".
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

struct ResponseField {
  std::string name;
  int type = 0;
  int64_t size = 0;
  bool firstNull = false;
};

struct ResponseValue {
  bool isNull = false;
  std::string value;
};

// A response package read back.
struct Response {
  std::string text;  // UTF-8
  std::string resultCode;
  // 99 and the two -1 defaults stay in place when the package has no element for them, for example
  // after a failed decompression.
  int errorCode = 99;
  std::string errorInfo;
  int64_t affectedCount = -1;
  // The AFFECTEDCOUNT attribute of the PACKAGE element, kept as text.
  std::string affectedAttribute;
  std::string verifyCode;
  bool hasSysTime = false;
  bool hasRecordSet = false;
  int64_t recordCount = -1;
  std::vector<ResponseField> fields;
  std::vector<std::vector<ResponseValue>> rows;

  // Matches names case-insensitively and returns -1 when no field has that name.
  int Column(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (IEquals(fields[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  // The VALUE text of a row's column ("" when there is no such cell).
  std::string Value(size_t row, std::string_view column) const {
    const int c = Column(column);
    // Any row or column out of range yields an empty string rather than throwing.
    if (c < 0 || row >= rows.size() || static_cast<size_t>(c) >= rows[row].size()) return {};
    return rows[row][c].value;
  }
};

// A response package text (UTF-8) read back.
inline Response ReadResponseText(std::string text) {
  Response r;
  r.text = std::move(text);
  XmlScanner scanner(r.text);
  std::string current;
  bool inStruct = false;
  bool inRecord = false;
  std::string fieldElement;
  for (auto e = scanner.Next(); e != XmlScanner::Event::End; e = scanner.Next()) {
    switch (e) {
      case XmlScanner::Event::StartTag: {
        const std::string name(scanner.Name());
        // Inside a RECORD every start tag is a cell, read only from its ISNULL and VALUE
        // attributes, so cells keep the tag order and current is left unchanged.
        if (inRecord) {
          ResponseValue v;
          v.isNull = scanner.AttributeValue("ISNULL") == "TRUE";
          v.value = std::string(scanner.AttributeValue("VALUE"));
          r.rows.back().push_back(std::move(v));
          break;
        }
        current = name;
        if (name == "PACKAGE")
          r.affectedAttribute = std::string(scanner.AttributeValue("AFFECTEDCOUNT"));
        if (name == "SYS_TIME") r.hasSysTime = true;
        if (name == "recordset") r.hasRecordSet = true;
        if (name == "STRUCT") inStruct = true;
        // A FIELD inside STRUCT starts a new field; the child element's name is then kept so the
        // next content goes to the right member.
        if (inStruct && name == "FIELD") r.fields.emplace_back();
        if (inStruct) fieldElement = name;
        if (name == "RECORD") {
          inRecord = true;
          r.rows.emplace_back();
        }
        break;
      }
      case XmlScanner::Event::EndTag: {
        const std::string name(scanner.Name());
        if (name == "STRUCT") inStruct = false;
        if (name == "RECORD") inRecord = false;
        // Clearing both names at every end tag keeps text that follows a closed element from being
        // assigned to it.
        current.clear();
        fieldElement.clear();
        break;
      }
      case XmlScanner::Event::Content: {
        const std::string text(scanner.Text());
        // Content inside STRUCT goes to the last field only; before the first FIELD it falls
        // through to the package-level checks.
        if (inStruct && !r.fields.empty()) {
          ResponseField& f = r.fields.back();
          if (fieldElement == "NAME") f.name = text;
          if (fieldElement == "TYPE") f.type = std::atoi(text.c_str());
          if (fieldElement == "SIZE") f.size = std::atoll(text.c_str());
          if (fieldElement == "ISNULL") f.firstNull = text == "TRUE";
          break;
        }
        if (current == "RESULTCODE") r.resultCode = text;
        if (current == "ERRORCODE") r.errorCode = std::atoi(text.c_str());
        if (current == "ERRORINFO") r.errorInfo = text;
        if (current == "AFFECTEDCOUNT") r.affectedCount = std::atoll(text.c_str());
        if (current == "VERIFYCODE") r.verifyCode = text;
        if (current == "RECORDCOUNT") r.recordCount = std::atoll(text.c_str());
        break;
      }
      default:
        break;
    }
  }
  return r;
}

// A compressed response body read back.
inline Response ReadResponse(std::string_view body) {
  std::string inflated;
  // A body that cannot be inflated gives a default Response, so resultCode is empty and errorCode
  // is 99.
  if (!ZlibDecompress(body, inflated)) return {};
  return ReadResponseText(Gb18030ToUtf8(inflated));
}

// The lines the log gets from now on.
class LogWatch {
 public:
  // The snapshot taken here is the baseline that NewText strips.
  explicit LogWatch(fs::path folder) : folder_(std::move(folder)) { start_ = Read(); }
  std::string NewText() const {
    const std::string all = Read();
    // Assumes the log only grows; if the text became shorter, the whole text is returned.
    return all.size() >= start_.size() ? all.substr(start_.size()) : all;
  }
  bool Contains(std::string_view line) const { return NewText().find(line) != std::string::npos; }

 private:
  std::string Read() const {
    // Flushed first so that buffered lines reach the files before they are read.
    FlushLog();
    std::string text;
    std::error_code ec;
    // An unreadable folder yields empty text instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      text += buffer.str();
    }
    return text;
  }

  fs::path folder_;
  std::string start_;
};

// A private folder with the log, an instance collection, the accounts and one
// executor. Database tables of a test carry a name unique to the process and the
// fixture ("{T}" in statement texts stands for the prefix).
class ExecFixture {
 public:
  static constexpr const char* kInstance = "work";
  static constexpr const char* kVerifyInstance = "secure";
  static constexpr const char* kOtherInstance = "spare";
  static constexpr const char* kUser = "alice";
  static constexpr const char* kPassword = "s3cret";

  // Builds the folder and the collection; false (with why) when the back end
  // cannot be reached.
  bool Prepare(const ExecBackend& backend, std::string& why) {
    backend_ = backend;
    static std::atomic<int> counter{0};
    // The process id plus a process-wide counter makes the prefix unique per fixture: pid 4242 and
    // the second fixture give "exq4242_1_".
    prefix_ = "exq" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_";
    root_ = fs::temp_directory_path() / ("scr_exec_" + prefix_);
    fs::create_directories(root_ / "instances");
    fs::create_directories(root_ / "users");
    fs::create_directories(root_ / "logs");
    fs::create_directories(root_ / "store");
    // The log folder is set for the whole process, so each new fixture redirects logging into its
    // own folder.
    SetLogFolder(root_ / "logs");
    instances_.SetFolder(root_ / "instances");
    users_.Users().SetFolder(root_ / "users");

    const std::string sqliteFile = (root_ / "data.db").string();
    // The SQLite file is created here so that the direct connection, the ODBC source and the
    // instances all find it.
    if (!backend.postgres) {
      DbConnectionInfo create;
      create.backend = DbBackend::kSqlite;
      create.path = sqliteFile;
      create.createIfMissing = true;
      if (!DbConnection::Open(create)->IsConnected()) {
        why = "cannot create the SQLite file";
        return false;
      }
    }
    if (backend.odbc) {
      dsn_ = "scr_" + prefix_;
      std::string section = "[" + dsn_ + "]\n";
      if (backend.postgres) {
        section += "Driver=PostgreSQL Unicode\nServername=" + PgHost() + "\nPort=" + PgPort() +
                   "\nDatabase=" + PgDb() + "\n";
      } else {
        section += "Driver=SQLite3\nDatabase=" + sqliteFile + "\n";
      }
      AddOdbcDataSource(section);
    }

    // Three instances; only the secure one asks for verification.
    AddInstance(kInstance, false);
    AddInstance(kVerifyInstance, true);
    AddInstance(kOtherInstance, false);
    auto account = std::make_unique<TUserInfo>();
    account->userName = kUser;
    account->password = kPassword;
    // The account lists only SECURE, in upper case.
    account->instances = {"SECURE"};
    users_.Users().Add(std::move(account));

    // This connection bypasses the executor; tests use it to set up rows and check results.
    DbConnectionInfo direct;
    if (backend.postgres) {
      direct.backend = DbBackend::kPostgres;
      direct.host = PgHost();
      direct.port = std::atoi(PgPort().c_str());
      direct.database = PgDb();
      direct.user = PgUser();
      direct.password = PgPassword();
      // A short timeout makes an unreachable server fail quickly, which leads to the skip.
      direct.connectTimeoutSeconds = 5;
    } else {
      direct.backend = DbBackend::kSqlite;
      direct.path = sqliteFile;
    }
    direct_ = DbConnection::Open(direct);
    if (!direct_->IsConnected()) {
      why = "database not reachable: " + direct_->LastError();
      return false;
    }
    mainMessage_ = std::make_shared<TBroadMessage>("__cdsmain");
    DispatcherContext context;
    context.slotText = "3";
    context.mainMessage = mainMessage_;
    context.statementTimeout = 60;
    // The query is constructed last, after the instances, accounts and log folder are in place.
    query_ = std::make_unique<srv::TXmlQuery>(instances_, users_, context);
    fs::create_directories(root_ / "temp");
    query_->Executor().SetTempFolder(root_ / "temp");
    return true;
  }

  void Cleanup() {
    // The executor goes first. Only PostgreSQL tables are dropped, because SQLite tables live in
    // data.db, which is removed with the folder.
    query_.reset();
    if (direct_ && direct_->IsConnected() && backend_.postgres) {
      for (const std::string& table : tables_) direct_->Execute("drop table if exists " + table);
    }
    direct_.reset();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // Creates a table; "{T}" stands for the prefix, {BLOB} for the byte type and
  // {TS} for the date-time type of the dialect.
  void CreateTable(const std::string& name, const std::string& columns) {
    const std::string table = Sql("{T}" + name);
    // The name is recorded before the create runs, so Cleanup tries to drop it even if the create
    // failed.
    tables_.push_back(table);
    ASSERT_TRUE(direct_->Execute("create table " + table + " (" + Sql(columns) + ")"))
        << direct_->LastError();
  }

  std::string Sql(std::string text) const {
    // With prefix exq4242_1_, "{T}item" becomes "exq4242_1_item".
    text = ReplaceAll(text, "{T}", prefix_);
    text = ReplaceAll(text, "{BLOB}", backend_.postgres ? "bytea" : "blob");
    return ReplaceAll(text, "{TS}", backend_.postgres ? "timestamp" : "datetime");
  }

  Response Send(std::string_view operation, const std::string& sqlstr,
                std::string_view extra = {}) {
    // Every request carries the verify code "7".
    return ReadResponse(query_->ProcessPackage(Package(operation, Sql(sqlstr), "7", extra)));
  }

  Response Open(std::string_view instance = kInstance, std::string_view user = "",
                std::string_view password = "") {
    // The text has the form "instance @@ user @@ password @@ true".
    return Send("OPEN_INSTANCE", std::string(instance) + " @@ " + std::string(user) + " @@ " +
                                     std::string(password) + " @@ true");
  }

  // One value read directly from the database (empty for a null or no row).
  std::string Scalar(const std::string& sql) {
    DbResultSet rows;
    // EXPECT rather than ASSERT: a failed query records a failure and returns empty text.
    EXPECT_TRUE(direct_->Query(Sql(sql), rows)) << direct_->LastError();
    if (rows.Empty() || rows.IsNull(0, 0)) return {};
    return rows.Text(0, 0);
  }

  srv::TXmlQuery& Query() { return *query_; }
  TQueryProxy& Executor() { return query_->Executor(); }
  DbConnection& Direct() { return *direct_; }
  TBroadMessage& MainMessage() { return *mainMessage_; }
  TInstanceCollection& Instances() { return instances_; }
  const fs::path& Root() const { return root_; }
  fs::path LogFolder() const { return root_ / "logs"; }
  const ExecBackend& Backend() const { return backend_; }

  // Each PostgreSQL setting can be overridden by its SCR_PG_ variable.
  static std::string PgHost() { return EnvOr("SCR_PG_HOST", "127.0.0.1"); }
  static std::string PgPort() { return EnvOr("SCR_PG_PORT", "5432"); }
  static std::string PgUser() { return EnvOr("SCR_PG_USER", "scrivane"); }
  static std::string PgPassword() { return EnvOr("SCR_PG_PASSWORD", "scrivane"); }
  static std::string PgDb() { return EnvOr("SCR_PG_DB", "scrivane_test"); }

 private:
  void AddInstance(const std::string& name, bool verify) {
    auto instance = std::make_unique<TInstance>();
    instance->name = name;
    instance->kind = backend_.kind;
    // With ODBC the database is the DSN, and the PostgreSQL credentials go on the instance because
    // the DSN section has none.
    if (backend_.odbc) {
      instance->database = dsn_;
      if (backend_.postgres) {
        instance->user = PgUser();
        instance->password = PgPassword();
      }
    } else if (backend_.postgres) {
      instance->server = PgHost() + ":" + PgPort();
      instance->database = PgDb();
      instance->user = PgUser();
      instance->password = PgPassword();
    } else {
      instance->database = (root_ / "data.db").string();
    }
    instance->wantVerify = verify;
    instance->defaultPath = (root_ / "store").string();
    instances_.Add(std::move(instance));
  }

  // The driver manager reads its data sources once per file and then only when
  // the file changed, so the process keeps one file and adds a section per fixture.
  static void AddOdbcDataSource(const std::string& section) {
    static const fs::path ini =
        fs::temp_directory_path() / ("scr_exec_odbc_" + std::to_string(::getpid()) + ".ini");
    static std::string sections;
    static const struct Remover {
      ~Remover() {
        std::error_code ec;
        fs::remove(ini, ec);
      }
    } remover;
    // The whole file is rewritten with every section so far, so DSNs of earlier fixtures stay
    // valid.
    sections += section;
    std::ofstream(ini, std::ios::trunc) << sections;
    ::setenv("ODBCINI", ini.string().c_str(), 1);
  }

  ExecBackend backend_;
  std::string prefix_;
  std::string dsn_;
  fs::path root_;
  TInstanceCollection instances_;
  TUserInfoHandler users_;
  std::shared_ptr<TBroadMessage> mainMessage_;
  std::unique_ptr<DbConnection> direct_;
  std::unique_ptr<srv::TXmlQuery> query_;
  // Prefixed table names that Cleanup drops on PostgreSQL.
  std::vector<std::string> tables_;
};

// Parameterised over every back end; skips when PostgreSQL is not reachable,
// unless SCR_PG_REQUIRED=1.
class ExecBackendTest : public ::testing::TestWithParam<ExecBackend> {
 protected:
  void SetUp() override {
    std::string why;
    if (!fx_.Prepare(GetParam(), why)) {
      // GTEST_SKIP and FAIL both return from this SetUp, so derived SetUps check IsSkipped and
      // HasFatalFailure before using fx_.
      if (GetParam().postgres && !PostgresRequired()) GTEST_SKIP() << why;
      FAIL() << why;
    }
  }
  // Also runs after a skip, and removes whatever Prepare had built.
  void TearDown() override { fx_.Cleanup(); }

  // A fresh fixture per test object, so each test gets its own prefix, folder and executor.
  ExecFixture fx_;
};

}  // namespace scr::test
