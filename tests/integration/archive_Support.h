/*
 * Each test gets a freshly staged service whose document tables are created through the fixture's
 * own connection (direct_) before the service starts. That same connection later lets tests read
 * the QBS_DOC rows the service wrote. ArchiveClient sends one file request per call, through one
 * reused TPackage whose verify code counts up and one ResponseReader. While Load runs, that
 * reader's file sink points at Load's local result. Teardown stops the service before it closes
 * connections and drops databases.
 */
#pragma once
// The document archive through the real scrivanesrv: a staged service with one
// instance "arch" whose documents go to <root>/store, on SQLite or on a PostgreSQL
// database made for the test, or on a MariaDB database made for the test and reached
// through an ODBC data source, with the document tables created beforehand; and a
// client that speaks the file operations package by package, so that a test can
// send what a well-behaved client never would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "common/TextCodec.h"
#include "platform/HttpEndpoint.h"
#include "platform/db/DbConnection.h"
#include "protocol/FileCrc32.h"
#include "serverconf/Instance.h"
#include "service/DocIdCreator.h"
#include "service/DocPathHandler.h"
#include "tests/integration/service_Support.h"
#include "tests/service/query_test_support.h"
#include "tests/support/TestMariaDbDatabase.h"
#include "tests/support/TestPgDatabase.h"

namespace scr::test {

// One parameter of the suites. Its fields are set positionally, so {"OdbcMariaDb", false, false,
// true} means postgres false, tls false, mariadb true. When neither postgres nor mariadb is set,
// the backend is SQLite.
struct ArchiveBackend {
  std::string name;
  bool postgres;
  bool tls = false;      // the service serves its clients over TLS only
  bool mariadb = false;  // an instance of kind 3 on MariaDB
};

// All three entries run without TLS. The TLS case is added by a separate instantiation in each
// test file.
inline const std::vector<ArchiveBackend>& ArchiveBackends() {
  static const std::vector<ArchiveBackend> all = {
      {"Sqlite", false}, {"Postgres", true}, {"OdbcMariaDb", false, false, true}};
  return all;
}

// Googletest appends this name to each test, so each entry needs a distinct name made of letters
// and digits.
inline std::string ArchiveBackendName(const ::testing::TestParamInfo<ArchiveBackend>& info) {
  return info.param.name;
}

// The same seed always yields the same bytes, so a test can rebuild the expected content instead
// of storing it. Each draw contributes its low eight bits.
inline std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// Reads in binary mode, so CRLF pairs and zero bytes come back unchanged.
inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The default open mode truncates, so an existing file is replaced, not appended to.
inline void WriteAll(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A CRC-32 begun from 0. This is the figure Finish sends and FileCrc32 is compared against.
inline uint32_t CrcOf(std::string_view bytes) {
  return Crc32Update(0, bytes);
}

// What one exchange answered.
struct FileAnswer {
  // Needed because errorCode defaults to 0: a lost reply would otherwise look like success. Every
  // check on errorCode must also check this.
  bool answered = false;
  std::string verifyCode;
  std::string resultCode;
  int errorCode = 0;
  std::string docId;
  int64_t fileSize = 0;
  int64_t crc = 0;
  std::string extension;
};

struct Download {
  FileAnswer first;
  // Filled by the file sink during Load, from every answer including the first.
  std::string bytes;  // the follow-ups' file data, decoded
  int followUps = 0;
};

// One client connection that sends the file operations as single packages.
class ArchiveClient {
 public:
  // 0x80000 is 524288 bytes. A 1,200,000-byte upload goes as three Data packages: 524288, 524288
  // and 151424 bytes.
  static constexpr size_t kBlock = 0x80000;

  // TLS must be set before connecting. The open request is only sent when the handshake was
  // answered, and the result is true only if it returns SUCCESS.
  bool Connect(const StagedService& service) {
    bridge_.SetTls(service.ClientTls());
    if (!bridge_.Connect("127.0.0.1", std::to_string(service.Port()))) return false;
    bridge_.SetTimeOut(20000);
    return Ask(Next().BuildSql("SHAKEHAND", "0")).answered &&
           Ask(Next().BuildOpenInstance("OPEN_INSTANCE", "arch", "", "")).resultCode == "SUCCESS";
  }

  // The package builder of the next request (its verify code set).
  TPackage& Next() {
    // Requests get verify codes "1", "2" and so on, so an answer's verifyCode can be matched
    // against Counter().
    package_.SetVerifyCode(std::to_string(++counter_));
    return package_;
  }

  FileAnswer Ask(const std::string& text) {
    // Requests travel as GB18030. A failed send returns a default answer with answered false.
    if (!bridge_.SendPackage(Utf8ToGb18030(text))) return {};
    return Receive();
  }

  FileAnswer Receive() {
    FileAnswer answer;
    std::string raw;
    // Any status other than kOk leaves answered false and the reader untouched.
    if (bridge_.ReceivePackage(raw) != TdbProxySvBridge::kOk) return answer;
    reader_.ReadResponse(Gb18030ToUtf8(raw));
    answer.answered = true;
    answer.verifyCode = reader_.CheckCode();
    answer.resultCode = reader_.Rec().resultText;
    answer.errorCode = reader_.Rec().errorCode;
    answer.docId = reader_.Rec().docId;
    answer.fileSize = reader_.FileSize();
    answer.crc = reader_.FileCrc();
    answer.extension = reader_.FileExtension();
    return answer;
  }

  FileAnswer Begin(const std::string& name, int mode = 1, const std::string& docId = {},
                   bool createDir = false) {
    return Ask(Next().BuildFileSend("FILE_SEND_BEGIN", name, createDir, mode, docId, 0, 0));
  }
  FileAnswer Data(const std::string& name, std::string_view block) {
    return Ask(Next().BuildFileData("FILE_SEND_DATA", name, block, 0, 0));
  }
  FileAnswer Finish(const std::string& name, uint32_t crc, uint64_t size, int mode = 1,
                    const std::string& docId = {}, bool createDir = false) {
    return Ask(Next().BuildFileSend("FILE_SEND_FINISH", name, createDir, mode, docId, crc, size));
  }

  // A whole upload as the client sends it: BEGIN, the blocks, FINISH.
  FileAnswer Upload(const std::string& name, std::string_view bytes, int mode = 1,
                    const std::string& docId = {}, bool createDir = false) {
    FileAnswer begin = Begin(name, mode, docId, createDir);
    // Stops at the first refused or unanswered step, so the answer returned is the one that
    // failed. An empty upload sends no Data package at all, only BEGIN then FINISH with size 0.
    if (begin.errorCode != 0 || !begin.answered) return begin;
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
      FileAnswer data = Data(name, bytes.substr(at, kBlock));
      if (data.errorCode != 0 || !data.answered) return data;
    }
    return Finish(name, CrcOf(bytes), bytes.size(), mode, docId, createDir);
  }

  Download Load(const std::string& docId, int mode, int verNo = 0) {
    Download result;
    // The sink captures the local result by reference, which is why it is cleared before
    // returning.
    reader_.SetFileSink([&](std::string_view hex) { result.bytes += TRequestHex(hex); });
    result.first = Ask(Next().BuildFileLoad("FILE_LOAD_BEGIN", docId, verNo, mode, docId));
    // Keeps taking follow-up packages until the decoded bytes reach the size announced in the
    // first answer. It also stops when a follow-up is missing or carries an error.
    while (result.first.errorCode == 0 && result.first.answered &&
           int64_t(result.bytes.size()) < result.first.fileSize) {
      const FileAnswer next = Receive();
      if (!next.answered || next.errorCode != 0) break;
      ++result.followUps;
    }
    // Without this reset, a later Receive would write through a reference to a Download that no
    // longer exists.
    reader_.SetFileSink(nullptr);
    return result;
  }

  TdbProxySvBridge& Bridge() { return bridge_; }
  int Counter() const { return counter_; }
  const ResponseReader& Reader() const { return reader_; }

 private:
  static std::string TRequestHex(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    // Digits map directly. Letters have bit 0x20 cleared so lower case reads as upper case. For
    // "4a": 4*16 + 10 = 74.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    // Reads the hex in pairs; an odd trailing digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
  }

  TdbProxySvBridge bridge_;
  TPackage package_;
  ResponseReader reader_;
  int counter_ = 0;
};

// A staged service with the instance "arch" and its document tables.
class ArchiveFixture : public ::testing::TestWithParam<ArchiveBackend> {
 protected:
  // The service is configured fully before RunInForeground. Tables, instance file, TLS and metrics
  // port all have to be in place when it starts.
  void SetUp() override {
    service_ = std::make_unique<StagedService>();
    store_ = service_->Root() / "store";
    outside_ = service_->Root() / "outside";
    fs::create_directories(store_);
    fs::create_directories(outside_);

    TInstance instance;
    instance.folder = service_->Root() / "instances";
    instance.name = "arch";
    instance.storeMode = 1;
    instance.storePath = store_.string();
    instance.defaultPath = (service_->Root() / "cache").string();
    // On PostgreSQL and MariaDB, a database made for the test holds the tables; ShouldSkip turns
    // an unavailable server into a skipped test.
    if (GetParam().postgres) {
      pg_ = std::make_unique<TestPgDatabase>("scr_archive");
      if (!pg_->Create()) {
        if (pg_->ShouldSkip()) GTEST_SKIP() << pg_->Error();
        FAIL() << pg_->Error();  // a fatal failure here: the test body does not run
      }
      database_ = pg_->Name();
      direct_ = std::move(pg_->DirectPtr());
      instance.kind = kDbPostgres;
      instance.server = ExecFixture::PgHost() + ":" + ExecFixture::PgPort();
      instance.database = database_;
      instance.user = ExecFixture::PgUser();
      instance.password = ExecFixture::PgPassword();
    } else if (GetParam().mariadb) {
      maria_ = std::make_unique<TestMariaDbDatabase>("scr_archive");
      if (!maria_->Create()) {
        if (maria_->ShouldSkip()) GTEST_SKIP() << maria_->Error();
        FAIL() << maria_->Error();
      }
      database_ = maria_->Name();
      direct_ = std::move(maria_->DirectPtr());
      // The data source is named "scr_archive", and instance.database names that source rather
      // than the database itself.
      const fs::path ini = service_->Root() / "odbc.ini";
      std::ofstream(ini) << MariaDbSettings::DataSource("scr_archive", database_);
      ::setenv("ODBCINI", ini.c_str(), 1);  // the service inherits the environment
      instance.kind = kDbOdbc;
      instance.database = "scr_archive";
      instance.user = MariaDbSettings::User();
      instance.password = MariaDbSettings::Password();
    } else {
      DbConnectionInfo info;
      info.backend = DbBackend::kSqlite;
      // SQLite keeps the database file in the instances folder. The instance names it by file name
      // only.
      info.path = (service_->Root() / "instances" / "arch.db").string();
      info.createIfMissing = true;
      direct_ = DbConnection::Open(info);
      ASSERT_TRUE(direct_->IsConnected()) << direct_->LastError();
      instance.kind = kDbSqlite;
      instance.database = "arch.db";
    }
    // The document tables are made through the direct connection, before the service ever opens
    // the database.
    TDocIdCreator creator(*direct_, instance.kind);
    ASSERT_TRUE(creator.CreateTables()) << creator.LastError();
    ASSERT_TRUE(instance.Save());
    // Lists arch.xml as the instance the service loads.
    std::ofstream(service_->Root() / "instances" / "instance.ini") << "arch.xml\r\n";
    if (GetParam().tls) {
      ASSERT_TRUE(service_->UseTls(true));
    }
    // The archive's requests run with counting on; tests read the figures.
    metricsPort_ = FreePort();
    service_->SetParam("MetricsPort", std::to_string(metricsPort_));
    ASSERT_EQ(service_->RunInForeground(), "READY");
  }

  // The text of the service's GET /metrics.
  std::string Metrics() const {
    // On failure the error text is returned instead of a body, so a test that searches for a
    // figure fails with the cause visible.
    HttpEndpoint::Answer answer;
    std::string error;
    return HttpGet("127.0.0.1", metricsPort_, "/metrics", 10, answer, error) ? answer.body : error;
  }

  void TearDown() override {
    // Connections go in order: the service's first, then direct_, and only then are the databases
    // they use dropped.
    service_.reset();  // ends the service and its connections
    direct_.reset();
    pg_.reset();  // drops the database
    maria_.reset();
  }

  std::unique_ptr<ArchiveClient> Client() {
    auto client = std::make_unique<ArchiveClient>();
    // EXPECT, not ASSERT, so a failed connection is recorded but the client is still returned.
    EXPECT_TRUE(client->Connect(*service_));
    return client;
  }

  // The rows of a document: VERNO, FILENAME, FILEPATH, EXTNAME, ordered by version.
  std::vector<std::vector<std::string>> Versions(const std::string& id) {
    DbResultSet rows;
    EXPECT_TRUE(direct_->QueryParams(
        "select verno, filename, filepath, extname from QBS_DOC where qbs_doc_id = :id "
        "order by verno",
        {DbParam::Text("id", id)}, rows))
        << direct_->LastError();
    std::vector<std::vector<std::string>> out;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      std::vector<std::string> row;
      // A NULL column reads as "", the same as an empty one. Rows are ordered by verno, so index 0
      // is the oldest version.
      for (size_t c = 0; c < 4; ++c) row.push_back(rows.IsNull(r, c) ? "" : rows.Text(r, c));
      out.push_back(row);
    }
    return out;
  }

  int64_t DocumentRows() {
    DbResultSet rows;
    EXPECT_TRUE(direct_->Query("select count(*) from QBS_DOC", rows));
    // Returns -1 when the count query gave no row.
    return rows.Empty() ? -1 : rows.AsInt64(0, 0);
  }

  fs::path MonthFolder() const {
    return store_ / std::to_string(TDocPathHandler::MonthFolderNumber(TDocPathHandler::Today()));
  }

  // Reads the number after the first ten characters of an id, or -1 for ids of ten characters or
  // fewer. For a 13-character id ending in "123" it returns 123.
  static int64_t CounterOf(const std::string& id) {
    return id.size() > 10 ? std::atoll(id.c_str() + 10) : -1;
  }

  std::unique_ptr<StagedService> service_;
  // Zero until SetUp has picked a free port.
  uint16_t metricsPort_ = 0;
  fs::path store_;
  // A sibling of store_, for checking that nothing gets written outside the store.
  fs::path outside_;
  // Only set on the PostgreSQL backend; maria_ likewise only on MariaDB.
  std::unique_ptr<TestPgDatabase> pg_;
  std::unique_ptr<TestMariaDbDatabase> maria_;
  // The fixture's own connection, separate from the service's, for creating tables and reading
  // rows.
  std::unique_ptr<DbConnection> direct_;
  std::string database_;
};

}  // namespace scr::test
