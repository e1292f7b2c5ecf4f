#pragma once
// The statements of one change-notification pass for the databases that can be
// watched: SQL Server (its row-version counter @@DBTS and a rowversion column named
// timestamp in every watched table) and PostgreSQL (a database-wide sequence and a
// row_version column kept by a trigger; docs/change-notification.md).
//
// Point texts are compared as text: SQL Server's are the counter cast to datetime in
// style 121, PostgreSQL's the counter as 20 zero-padded digits. A null point reads as
// one blank, a table without rows as the empty text.
//
// Table names read from SYSDSQ1S1ERB are quoted as identifiers (each dotted part)
// and the name and point values as literals, so a name can only ever name a table.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class TRealSyncDialect {
 public:
  virtual ~TRealSyncDialect() = default;
  // The dialect of a database kind (Instance.h); null for kinds that cannot be watched.
  static std::unique_ptr<TRealSyncDialect> ForKind(int kind);

  // A row when the database moved past tspoint and the reader acknowledged it.
  virtual std::string ChangedSql() const = 0;
  virtual std::string MovePointSql() const = 0;
  std::string ReadPointSql() const { return "select tspoint from SYSDSQ1S1ERT"; }
  std::string WatchedNamesSql() const { return "select NAME from SYSDSQ1S1ERB"; }
  std::string ClearNoticeSql() const { return "delete from SYSDSQ1S1ERS"; }
  // The notice row of one watched table, when it changed up to point.
  virtual std::string NoticeSql(std::string_view table, std::string_view point) const = 0;
  // Statements around each notice statement so that one failing statement does not
  // end the pass's transaction (empty when the database needs none).
  virtual std::string BeforeNotice() const { return {}; }
  virtual std::string AfterNoticeFailed() const { return {}; }
  virtual std::string AfterNoticeDone() const { return {}; }

  static std::string QuoteLiteral(std::string_view value);
};

class TRealSyncSqlServerDialect : public TRealSyncDialect {
 public:
  std::string ChangedSql() const override;
  std::string MovePointSql() const override;
  std::string NoticeSql(std::string_view table, std::string_view point) const override;
  // [part] per dotted part, "]" doubled; parts may come quoted as [a] or "a".
  static std::string QuoteTable(std::string_view name);
};

class TRealSyncPostgresDialect : public TRealSyncDialect {
 public:
  std::string ChangedSql() const override;
  std::string MovePointSql() const override;
  std::string NoticeSql(std::string_view table, std::string_view point) const override;
  std::string BeforeNotice() const override { return "savepoint sysdsq1s1er_notice"; }
  std::string AfterNoticeFailed() const override {
    return "rollback to savepoint sysdsq1s1er_notice";
  }
  std::string AfterNoticeDone() const override { return "release savepoint sysdsq1s1er_notice"; }
  // "part" per dotted part; an unquoted part is folded to lower case as PostgreSQL
  // does, a quoted one ("Empty Table") is kept.
  static std::string QuoteTable(std::string_view name);
  // The statements that create the watched objects of a PostgreSQL database:
  // the counter, the trigger function, the three tables with the point row, and
  // sysdsq1s1er_watch(table) which adds a table to the watched ones.
  static std::vector<std::string> SetupStatements();
};

}  // namespace scr
