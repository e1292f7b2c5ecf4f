/*
 * Builds the SQL text of one change-notification pass for SQL Server and PostgreSQL. ForKind picks
 * the dialect object. Each dialect splices its point expression into ChangedSql and MovePointSql.
 * NoticeSql quotes the table through QuoteTable, which splits the name with DottedParts. For
 * PostgreSQL, SetupStatements creates the sequence, trigger and tables that these statements read.
 */
#include "service/RealSyncDialect.h"

#include "common/StringUtil.h"
#include "serverconf/Instance.h"

namespace scr {

namespace {

// The database counter as a point text.
constexpr const char* kSqlServerPoint =
    "isnull(convert(varchar(30),cast(@@DBTS as datetime),121),' ')";
// The subquery yields a row only after nextval has run once (is_called); before that, coalesce
// gives one blank.
constexpr const char* kPostgresPoint =
    "coalesce((select lpad(last_value::text,20,'0') from sysdsq1s1er_dbts where is_called),' ')";

// quoted is kept so that the PostgreSQL quoting leaves the case of a quoted part unchanged.
struct NamePart {
  std::string text;
  bool quoted = false;
};

// The dotted parts of a table name; a part may be quoted ("a.b", or [a.b] where
// brackets are allowed), a doubled closing quote standing for one.
std::vector<NamePart> DottedParts(std::string_view name, bool brackets) {
  const std::string_view text = TrimView(name);
  // Starts with one empty part, so an empty name gives one empty part, and "a..b" gives an empty
  // middle part.
  std::vector<NamePart> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char close = c == '"' ? '"' : (brackets && c == '[' ? ']' : '\0');
    // A quote opens a part only at its start: in ab"c the quote stays a plain character. Text
    // after a closing quote, as in "a"b, joins the same part as ab. An unclosed quote takes the
    // rest of the name.
    if (close != '\0' && parts.back().text.empty() && !parts.back().quoted) {
      parts.back().quoted = true;
      for (++i; i < text.size(); ++i) {
        if (text[i] == close) {
          // A doubled closing quote stands for one: dbo."x""y".t gives dbo, x"y (quoted) and t.
          if (i + 1 < text.size() && text[i + 1] == close) {
            parts.back().text.push_back(close);
            ++i;
            continue;
          }
          break;
        }
        parts.back().text.push_back(text[i]);
      }
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().text.push_back(c);
    }
  }
  return parts;
}

}  // namespace

std::unique_ptr<TRealSyncDialect> TRealSyncDialect::ForKind(int kind) {
  if (kind == kDbSqlServer) return std::make_unique<TRealSyncSqlServerDialect>();
  if (kind == kDbPostgres) return std::make_unique<TRealSyncPostgresDialect>();
  return nullptr;
}

// Doubles each single quote, so O'Brien becomes 'O''Brien'.
std::string TRealSyncDialect::QuoteLiteral(std::string_view value) {
  return "'" + ReplaceAll(value, "'", "''") + "'";
}

std::string TRealSyncSqlServerDialect::ChangedSql() const {
  return std::string("select 1 from SYSDSQ1S1ERT where ") + kSqlServerPoint +
         " > tspoint and TSPOINT=TSPOINT_O";
}

// Uses the same condition as ChangedSql, so the point moves only in a pass where ChangedSql would
// find a row.
std::string TRealSyncSqlServerDialect::MovePointSql() const {
  return std::string("update SYSDSQ1S1ERT set tspoint = ") + kSqlServerPoint + " where " +
         kSqlServerPoint + " > tspoint and TSPOINT=TSPOINT_O";
}

// For example, dbo.[my]]t] splits into dbo and my]t, and comes back as [dbo].[my]]t].
std::string TRealSyncSqlServerDialect::QuoteTable(std::string_view name) {
  std::vector<std::string> quoted;
  for (const NamePart& part : DottedParts(name, true)) {
    quoted.push_back("[" + ReplaceAll(part.text, "]", "]]") + "]");
  }
  return Join(quoted, ".");
}

// The inner select takes the table's greatest timestamp as a point text and joins the table's
// SYSDSQ1S1ERb row by name. A row is inserted only when that text is above tsdes and at most the
// point. The name is matched as the literal table text.
std::string TRealSyncSqlServerDialect::NoticeSql(std::string_view table,
                                                 std::string_view point) const {
  return "insert into SYSDSQ1S1ERS(name,TSDMAX) select name,ts from (  select "
         "a.name,a.ts,b.tsdes from (select " +
         QuoteLiteral(table) +
         " name,isnull(convert(varchar(30),cast(max(timestamp) as datetime),121),'') ts from " +
         QuoteTable(table) + " ) a inner join SYSDSQ1S1ERb b on a.name = b.name ) a where ts > " +
         "tsdes and ts <= " + QuoteLiteral(point);
}

std::string TRealSyncPostgresDialect::ChangedSql() const {
  // collate "C" compares bytewise, so the zero-padded digit texts order as their numbers do.
  return std::string("select 1 from SYSDSQ1S1ERT where ") + kPostgresPoint +
         " > tspoint collate \"C\" and TSPOINT=TSPOINT_O";
}

std::string TRealSyncPostgresDialect::MovePointSql() const {
  return std::string("update SYSDSQ1S1ERT set tspoint = ") + kPostgresPoint + " where " +
         kPostgresPoint + " > tspoint collate \"C\" and TSPOINT=TSPOINT_O";
}

std::string TRealSyncPostgresDialect::QuoteTable(std::string_view name) {
  std::vector<std::string> quoted;
  for (const NamePart& part : DottedParts(name, false)) {
    // For example, Public."Empty Table" becomes "public"."Empty Table".
    const std::string text = part.quoted ? part.text : LowerAscii(part.text);
    quoted.push_back("\"" + ReplaceAll(text, "\"", "\"\"") + "\"");
  }
  return Join(quoted, ".");
}

std::string TRealSyncPostgresDialect::NoticeSql(std::string_view table,
                                                std::string_view point) const {
  return "insert into SYSDSQ1S1ERS(name,TSDMAX) select name,ts from (select "
         "a.name,a.ts,b.tsdes from (select " +
         QuoteLiteral(table) +
         "::varchar as name,coalesce(lpad(max(row_version)::text,20,'0'),'') ts from " +
         QuoteTable(table) +
         ") a inner join SYSDSQ1S1ERB b on a.name = b.name) a where ts > tsdes collate \"C\" "
         "and ts <= " +
         QuoteLiteral(point) + " collate \"C\"";
}

// The point table must exist before its single row is inserted, and the not-exists guard keeps
// reruns from adding a second row. sysdsq1s1er_watch adds the column and re-creates the trigger.
// It registers the table under its regclass text only if that name is not yet present.
std::vector<std::string> TRealSyncPostgresDialect::SetupStatements() {
  return {
      "create sequence if not exists sysdsq1s1er_dbts",
      "create or replace function sysdsq1s1er_stamp() returns trigger language plpgsql as $$\n"
      "begin\n"
      "  new.row_version := nextval('sysdsq1s1er_dbts');\n"
      "  return new;\n"
      "end $$",
      "create table if not exists SYSDSQ1S1ERT (tspoint varchar(30), TSPOINT_O varchar(30))",
      "create table if not exists SYSDSQ1S1ERB (NAME varchar(128) primary key, "
      "tsdes varchar(30))",
      "create table if not exists SYSDSQ1S1ERS (name varchar(128), TSDMAX varchar(30))",
      "insert into SYSDSQ1S1ERT (tspoint, TSPOINT_O) select ' ', ' ' "
      "where not exists (select 1 from SYSDSQ1S1ERT)",
      "create or replace function sysdsq1s1er_watch(tab text) returns void language plpgsql as "
      "$$\n"
      "begin\n"
      "  execute format('alter table %s add column if not exists row_version bigint',\n"
      "                 tab::regclass);\n"
      "  execute format('drop trigger if exists sysdsq1s1er_row_version on %s', tab::regclass);\n"
      "  execute format('create trigger sysdsq1s1er_row_version before insert or update on %s '\n"
      "                 'for each row execute function sysdsq1s1er_stamp()', tab::regclass);\n"
      "  insert into SYSDSQ1S1ERB (NAME, tsdes) select tab::regclass::text, ''\n"
      "    where not exists (select 1 from SYSDSQ1S1ERB where NAME = tab::regclass::text);\n"
      "end $$",
  };
}

}  // namespace scr
