/*
 * Stages a running data service for workbench flow tests, plus the workbench config that points at
 * it. Start must succeed before any getter is used, since the getters dereference the service and
 * connection it creates. It makes the demo database on SQLite or PostgreSQL, fills it, and saves
 * two instances and one user. It then starts the service and waits for "READY", and only then
 * writes config.ini under the studio home. Any failing step stops Start, records the error and
 * returns false.
 */
#pragma once
// A real data service for the workbench's flows: a staged scrivanesrv with the
// instance "demo" (a table 订单 with Chinese text and the document tables) on
// SQLite or on a fresh PostgreSQL database, the instance "locked" that needs the
// login alice / s3cret, and a workbench config.ini that lists the service as "svc".
#include <QString>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/TextCodec.h"
#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "serverconf/UserInfo.h"
#include "service/DocIdCreator.h"
#include "tests/support/StagedService.h"
#include "tests/support/TestPgDatabase.h"

namespace scr::test {

class StudioStage {
 public:
  // False with Error() set when the stage could not be made; Skipped() when only
  // PostgreSQL was out of reach and not required.
  bool Start(bool postgres) {
    namespace fs = std::filesystem;
    // Each Start makes a fresh service root; every path below lives under it.
    service_ = std::make_unique<StagedService>();
    TInstance instance;
    instance.folder = service_->Root() / "instances";
    instance.name = "demo";
    instance.storeMode = 1;
    instance.storePath = (service_->Root() / "store").string();
    instance.defaultPath = (service_->Root() / "cache").string();
    fs::create_directories(instance.storePath);
    if (postgres) {
      pg_ = std::make_unique<TestPgDatabase>("scr_studio");
      if (!pg_->Create()) {
        error_ = pg_->Error();
        skipped_ = pg_->ShouldSkip();
        return false;
      }
      // The connection moves out of the PostgreSQL helper, while pg_ itself is kept for the
      // stage's lifetime.
      direct_ = std::move(pg_->DirectPtr());
      instance.kind = kDbPostgres;
      instance.server = PgSettings::Host() + ":" + PgSettings::Port();
      instance.database = pg_->Name();
      instance.user = PgSettings::User();
      instance.password = PgSettings::Password();
    } else {
      DbConnectionInfo info;
      info.backend = DbBackend::kSqlite;
      info.path = (service_->Root() / "instances" / "demo.db").string();
      info.createIfMissing = true;
      direct_ = DbConnection::Open(info);
      instance.kind = kDbSqlite;
      instance.database = "demo.db";
    }
    // Covers both a failed open and a connection that opened but is not connected.
    if (!direct_ || !direct_->IsConnected()) return Fail("no database connection");
    if (!direct_->Execute("create table 订单 (编号 integer, 客户 varchar(20), 金额 numeric(10,2), "
                          "日期 date)") ||
        !direct_->Execute("insert into 订单 values (1, '北京分公司', 0.1, '2024-01-05'), "
                          "(2, '上海分公司', 0.2, '2024-02-10'), (3, '广州分公司', null, "
                          "'2023-12-31')"))
      return Fail(direct_->LastError());
    // The document tables go into the same database as 订单, over the same direct connection.
    TDocIdCreator creator(*direct_, instance.kind);
    if (!creator.CreateTables()) return Fail(creator.LastError());
    if (!instance.Save()) return Fail("instance not saved");
    // The second instance reuses the first one's database settings, so both instances point at one
    // database. Only the name, file and login demand change.
    instance.name = "locked";
    instance.file.clear();
    instance.wantVerify = true;
    if (!instance.Save()) return Fail("instance not saved");
    // The instance list names one file per line, with CR LF endings.
    std::ofstream(service_->Root() / "instances" / "instance.ini") << "demo.xml\r\nlocked.xml\r\n";
    TUserInfo user;
    user.userName = "alice";
    user.password = "s3cret";
    // alice may use only the locked instance.
    user.instances = {"locked"};
    if (!user.Save(service_->Root() / "users")) return Fail("user not saved");
    std::ofstream(service_->Root() / "users" / "users.ini") << "alice.xml\r\n";
    // Blocks until the service reports; any text other than "READY" is treated as the failure
    // message.
    const std::string ready = service_->RunInForeground();
    if (ready != "READY") return Fail("service: " + ready);

    home_ = service_->Root() / "studio";
    fs::create_directories(home_ / "conf");
    // Written in binary as GB18030, so the CR LF endings and Chinese-capable encoding reach the
    // workbench unchanged. The service port goes in server_dbName.
    std::ofstream(home_ / "conf" / "config.ini", std::ios::binary) << Utf8ToGb18030(
        "[server_list]\r\nserver.1=svc\r\n[svc]\r\nserver_name=127.0.0.1\r\n"
        "server_dbName=" +
        std::to_string(service_->Port()) +
        "\r\nserver_dbUser=alice\r\nserver_dbPwd=s3cret\r\ninstance=demo\r\n");
    return true;
  }

  QString ConfigFile() const {
    return QString::fromStdString((home_ / "conf" / "config.ini").string());
  }
  std::filesystem::path Home() const { return home_; }
  std::filesystem::path Root() const { return service_->Root(); }
  uint16_t Port() const { return service_->Port(); }
  DbConnection& Direct() { return *direct_; }
  std::string LogText() const { return service_->LogText(); }
  const std::string& Error() const { return error_; }
  bool Skipped() const { return skipped_; }

 private:
  // Returns false so that each step can end with a single return Fail(...).
  bool Fail(std::string error) {
    error_ = std::move(error);
    return false;
  }

  std::unique_ptr<StagedService> service_;
  std::unique_ptr<TestPgDatabase> pg_;
  std::unique_ptr<DbConnection> direct_;
  std::filesystem::path home_;
  std::string error_;
  bool skipped_ = false;
};

}  // namespace scr::test
