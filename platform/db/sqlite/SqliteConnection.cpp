/*
 * Runs SQL on an SQLite database through prepared statements. RunStatements compiles the text one
 * statement at a time, binds parameters after :name markers are rewritten to ?NNN, steps each
 * statement, and hands the first one with columns to ReadRows. ReadRows turns each value into text
 * by the column's declared type, or for undeclared columns by the value's storage class,
 * delivering batches when they are full; SettleUndeclared then types those columns from what they
 * held. The command time-out works through OnProgress, which interrupts a statement past
 * deadline_, together with the busy timeout. Transactions go through RunPlain.
 */
#include "platform/db/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <charconv>
#include <filesystem>
#include <vector>

#include "platform/db/FieldType.h"
#include "platform/db/NamedParameters.h"
#include "platform/db/TextForms.h"
#include "platform/db/TypeMapping.h"

namespace scr {

namespace {

// Owns one prepared statement.
class Statement {
 public:
  // Finalizes on leaving scope, so every early return in RunStatements frees the statement.
  // Finalizing a null statement does nothing.
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt** Out() { return &stmt_; }
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// How a column's values become text: from its declared type, or, for columns
// without one (expressions), from the storage classes of the values.
struct ColumnPlan {
  // True only when DeclaredFieldType recognised the declared type.
  bool declared = false;
  int type = kFtUnknown;
  // For undeclared columns: which storage classes were seen, and the longest text.
  bool sawInteger = false, sawFloat = false, sawText = false, sawBlob = false;
  // Byte length of the longest text value, used as the column size.
  size_t longest = 0;
};

// Reserves 24 bytes, more than any int64 needs, then gives back the unused ones. -42 uses 3 bytes
// and returns 21.
void AppendInteger(DbResultSet& result, sqlite3_int64 value) {
  char* space = result.AppendValueSpace(24);
  const auto [end, ec] = std::to_chars(space, space + 24, value);
  result.ShrinkValue(static_cast<size_t>(space + 24 - end));
}

// Undeclared columns get their type from what they held so far.
void SettleUndeclared(const std::vector<ColumnPlan>& plans, DbResultSet& result) {
  for (size_t c = 0; c < plans.size(); ++c) {
    const ColumnPlan& plan = plans[c];
    if (plan.declared) continue;
    DbColumn& column = result.MutableColumn(c);
    // A column is a blob only when nothing but blobs was seen. Any text, or blobs mixed with
    // numbers, gives a string. Float wins over integer, so a column holding 1 and 2.5 becomes
    // float. A column of only nulls becomes a string.
    if (plan.sawBlob && !plan.sawText && !plan.sawInteger && !plan.sawFloat) {
      column.type = kFtBlob;
    } else if (plan.sawText || plan.sawBlob) {
      column.type = kFtString;
    } else if (plan.sawFloat) {
      column.type = kFtFloat;
    } else if (plan.sawInteger) {
      column.type = kFtLargeint;
    } else {
      column.type = kFtString;  // only nulls
    }
    // longest grows only from text values, so for non-text columns it stays 0.
    column.size = FieldDataSize(column.type, static_cast<int>(plan.longest));
  }
}

}  // namespace

SqliteConnection::SqliteConnection() : DbConnection(DbBackend::kSqlite) {}

SqliteConnection::~SqliteConnection() {
  DoDisconnect();
}

// An interrupt from OnProgress is reported as the time-out with HYT00, whatever SQLite's own
// message. Other errors carry no SQLSTATE and never mark the connection lost.
bool SqliteConnection::FailFromDb(int code) {
  if (timedOut_) {
    return Fail("the statement exceeded the command time-out of " +
                    std::to_string(CommandTimeout()) + " seconds",
                "HYT00");
  }
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  return Fail(message, {}, false);
}

bool SqliteConnection::DoConnect(const DbConnectionInfo& info) {
  if (info.path.empty()) return Fail("no database file given");
  std::error_code ec;
  // ":memory:" names an in-memory database, not a file, so it skips the existence check.
  if (!info.createIfMissing && !std::filesystem::exists(info.path, ec) && info.path != ":memory:") {
    return Fail("database file not found: " + info.path);
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  if (info.createIfMissing) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(info.path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // sqlite3_open_v2 can return a handle even when it fails, and that handle must be closed.
    // Closing null does nothing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return Fail(message + ": " + info.path);
  }
  sqlite3_extended_result_codes(db_, 1);
  // SQLite calls OnProgress about every 1000 virtual-machine steps, passing this.
  sqlite3_progress_handler(db_, 1000, &SqliteConnection::OnProgress, this);
  return true;
}

void SqliteConnection::DoDisconnect() {
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

bool SqliteConnection::DoIsConnected() {
  return db_ != nullptr;
}

// A non-zero return makes SQLite stop the running statement with an interrupt. deadlineSet_ is
// false when there is no time-out, so such a statement is never stopped here.
int SqliteConnection::OnProgress(void* self) {
  auto* connection = static_cast<SqliteConnection*>(self);
  if (connection->deadlineSet_ && std::chrono::steady_clock::now() > connection->deadline_) {
    connection->timedOut_ = true;
    return 1;
  }
  return 0;
}

// Stops the running statement. DoRun then reports the cancel as HY008 unless the time-out caused
// it.
void SqliteConnection::DoCancel() {
  if (db_) sqlite3_interrupt(db_);
}

// With SQLITE_STATIC, SQLite does not copy the bytes, so param.value must stay unchanged until the
// statement is finalized.
bool SqliteConnection::Bind(sqlite3_stmt* stmt, int index, const DbParam& param) {
  int rc = SQLITE_OK;
  const std::string& v = param.value;
  if (param.isNull) {
    rc = sqlite3_bind_null(stmt, index);
  } else if (IsByteParamType(param.type) && param.type != kFtOraClob) {
    rc = sqlite3_bind_blob64(stmt, index, v.data(), v.size(), SQLITE_STATIC);
  } else {
    int64_t i = 0;
    double d = 0;
    bool b = false;
    switch (param.type) {
      case kFtSmallint:
      case kFtInteger:
      case kFtWord:
      case kFtAutoInc:
      case kFtLargeint:
        // A value that does not parse is bound as text and left to SQLite's column affinity. "12"
        // binds the integer 12, while "12a" binds text.
        rc = ParseInt64(v, i)
                 ? sqlite3_bind_int64(stmt, index, i)
                 : sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case kFtFloat:
      case kFtCurrency:
        rc = ParseDouble(v, d)
                 ? sqlite3_bind_double(stmt, index, d)
                 : sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case kFtBoolean:
        rc = ParseBoolean(v, b)
                 ? sqlite3_bind_int(stmt, index, b ? 1 : 0)
                 : sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      default:
        rc = sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
  }
  if (rc != SQLITE_OK) return FailFromDb(rc);
  return true;
}

// firstRc is the result of the first step, so the row it fetched is read here rather than lost.
// SQLITE_DONE gives the columns and no rows.
bool SqliteConnection::ReadRows(sqlite3_stmt* stmt, int firstRc, DbResultSet& result) {
  const int columns = sqlite3_column_count(stmt);
  std::vector<ColumnPlan> plans(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    DbColumn column;
    const char* name = sqlite3_column_name(stmt, c);
    column.name = name ? name : "";
    const char* decl = sqlite3_column_decltype(stmt, c);
    column.nativeType = decl ? decl : "";
    bool known = false;
    if (decl) {
      const FieldTypeInfo info = DeclaredFieldType(decl, known);
      if (known) {
        column.type = info.type;
        column.size = info.size;
      }
    }
    plans[static_cast<size_t>(c)].declared = known;
    plans[static_cast<size_t>(c)].type = column.type;
    result.AddColumn(std::move(column));
  }

  std::string scratch;
  int rc = firstRc;
  while (rc == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      ColumnPlan& plan = plans[static_cast<size_t>(c)];
      const int storage = sqlite3_column_type(stmt, c);
      if (storage == SQLITE_NULL) {
        result.AppendNull();
        continue;
      }
      // Storage classes are gathered only for undeclared columns, for SettleUndeclared.
      if (!plan.declared) {
        plan.sawInteger |= storage == SQLITE_INTEGER;
        plan.sawFloat |= storage == SQLITE_FLOAT;
        plan.sawText |= storage == SQLITE_TEXT;
        plan.sawBlob |= storage == SQLITE_BLOB;
      }
      const int type = plan.type;
      // Binary declared types, and blobs in undeclared columns, are copied raw.
      if (IsBinaryFieldType(type) || (!plan.declared && storage == SQLITE_BLOB)) {
        const void* blob = sqlite3_column_blob(stmt, c);
        const int n = sqlite3_column_bytes(stmt, c);
        result.AppendValue(
            std::string_view(static_cast<const char*>(blob), static_cast<size_t>(n)));
        continue;
      }
      // In a boolean column an integer is False for 0 and True otherwise. In date and time columns
      // it is taken as Unix seconds.
      if (storage == SQLITE_INTEGER &&
          (type == kFtBoolean || type == kFtDate || type == kFtTime || type == kFtDateTime)) {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
        scratch.clear();
        if (type == kFtBoolean) {
          scratch = v != 0 ? "True" : "False";
        } else {
          const std::string dt = DateTimeFromUnixSeconds(v);
          if (type == kFtDate) AppendDateForm(scratch, dt);
          if (type == kFtTime) AppendTimeForm(scratch, dt);
          if (type == kFtDateTime) scratch = dt;
        }
        result.AppendValue(scratch);
        continue;
      }
      if (storage == SQLITE_INTEGER) {
        AppendInteger(result, sqlite3_column_int64(stmt, c));
        continue;
      }
      // In date and time columns a float is taken as a Julian day number.
      if (storage == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(stmt, c);
        scratch.clear();
        if (type == kFtDate || type == kFtTime || type == kFtDateTime) {
          const std::string dt = DateTimeFromJulianDay(v);
          if (type == kFtDate) AppendDateForm(scratch, dt);
          if (type == kFtTime) AppendTimeForm(scratch, dt);
          if (type == kFtDateTime) scratch = dt;
        } else if (type == kFtBoolean) {
          scratch = v != 0 ? "True" : "False";
        } else {
          AppendFloatForm(scratch, v);
        }
        result.AppendValue(scratch);
        continue;
      }
      // Text storage.
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      const size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt, c));
      const std::string_view value(text ? text : "", text ? n : 0);
      if (!plan.declared && n > plan.longest) plan.longest = n;
      switch (type) {
        case kFtDate:
          scratch.clear();
          AppendDateForm(scratch, value);
          result.AppendValue(scratch);
          break;
        case kFtTime:
          scratch.clear();
          AppendTimeForm(scratch, value);
          result.AppendValue(scratch);
          break;
        case kFtDateTime:
          scratch.clear();
          AppendDateTimeForm(scratch, value);
          result.AppendValue(scratch);
          break;
        case kFtBoolean:
          scratch.clear();
          AppendBooleanForm(scratch, value);
          result.AppendValue(scratch);
          break;
        case kFtBCD:
        case kFtFMTBcd:
          scratch.clear();
          AppendDecimalForm(scratch, value);
          result.AppendValue(scratch);
          break;
        case kFtFloat:
        case kFtCurrency:
          scratch.clear();
          AppendFloatTextForm(scratch, value);
          result.AppendValue(scratch);
          break;
        default:
          result.AppendValue(value);
          break;
      }
    }
    result.EndRow();
    // Undeclared types are settled before each delivery so the receiver sees them. If DeliverBatch
    // returns false, the read stops and FailStopped is returned.
    if (BatchFull(result)) {
      SettleUndeclared(plans, result);
      if (!DeliverBatch(result)) return FailStopped();
    }
    rc = sqlite3_step(stmt);
  }
  // Any end other than SQLITE_DONE is an error, an interrupt included.
  if (rc != SQLITE_DONE) return FailFromDb(rc);
  SettleUndeclared(plans, result);
  return true;
}

bool SqliteConnection::DoRun(std::string_view sql, const DbParams* params, DbResultSet* result,
                             int64_t* rowsAffected) {
  // Without a handle, the run fails at once with 08003 and marks the connection lost.
  if (!db_) return Fail("not connected", "08003", true);
  RunningGuard running(*this);
  if (RunStatements(sql, params, result, rowsAffected)) return true;
  // A cancel that was not the time-out is reported as HY008 in place of SQLite's interrupt
  // message.
  if (running.Canceled() && !timedOut_) return Fail("the statement was canceled", "HY008");
  return false;
}

bool SqliteConnection::RunStatements(std::string_view sql, const DbParams* params,
                                     DbResultSet* result, int64_t* rowsAffected) {
  NamedStatement named;
  std::vector<size_t> indexes;
  if (params) {
    named = RewriteNamedParameters(sql, PlaceholderStyle::kNumberedQuestion);
    std::string missing;
    if (!MatchParameters(named.names, *params, indexes, missing)) {
      return Fail("no value for the parameter :" + missing, "07002");
    }
    sql = named.text;
  }

  timedOut_ = false;
  // The deadline is enforced only with a time-out above 0. Lock waits get the same number of
  // seconds; without a time-out they get the largest int in milliseconds.
  deadlineSet_ = CommandTimeout() > 0;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(CommandTimeout());
  sqlite3_busy_timeout(db_, CommandTimeout() > 0 ? CommandTimeout() * 1000 : 0x7FFFFFFF);

  bool resultTaken = false;
  const char* rest = sql.data();
  const char* end = sql.data() + sql.size();
  while (rest < end) {
    Statement stmt;
    const char* tail = nullptr;
    // Compiles the first statement of the remaining text, and tail marks where the next one
    // starts.
    int rc = sqlite3_prepare_v2(db_, rest, static_cast<int>(end - rest), stmt.Out(), &tail);
    if (rc != SQLITE_OK) return FailFromDb(rc);
    rest = tail ? tail : end;
    if (!stmt.Get()) continue;  // blanks or a comment

    if (params) {
      const int count = sqlite3_bind_parameter_count(stmt.Get());
      // Each marker must look like ?N, where N is the 1-based position in named.names. Any other
      // marker gives 0 and fails. "?2" binds (*params)[indexes[1]].
      for (int i = 1; i <= count; ++i) {
        const char* pname = sqlite3_bind_parameter_name(stmt.Get(), i);
        size_t number = 0;
        if (pname && pname[0] == '?') {
          const std::string_view digits(pname + 1);
          std::from_chars(digits.data(), digits.data() + digits.size(), number);
        }
        if (number == 0 || number > named.names.size()) {
          return Fail("unnamed parameter markers are not supported; use :name", "07002");
        }
        if (!Bind(stmt.Get(), i, (*params)[indexes[number - 1]])) return false;
      }
    }

    // Comparing total changes before and after tells whether this statement changed rows, so a
    // later SELECT does not report the count of an earlier UPDATE again.
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    rc = sqlite3_step(stmt.Get());
    if ((rc == SQLITE_ROW || rc == SQLITE_DONE) && result && !resultTaken &&
        sqlite3_column_count(stmt.Get()) > 0) {
      // The first statement with columns gives the result, also when it has no rows.
      if (!ReadRows(stmt.Get(), rc, *result)) return false;
      resultTaken = true;
      continue;
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt.Get());
    if (rc != SQLITE_DONE) return FailFromDb(rc);
    if (rowsAffected && sqlite3_total_changes64(db_) != before) {
      *rowsAffected = sqlite3_changes64(db_);
    }
  }
  return true;
}

bool SqliteConnection::RunPlain(std::string_view sql) {
  return RunStatements(sql, nullptr, nullptr, nullptr);
}

bool SqliteConnection::DoBegin() {
  return RunPlain("BEGIN");
}
bool SqliteConnection::DoCommit() {
  if (RunPlain("COMMIT")) return true;
  // A commit that fails (a busy database) must not leave the transaction open.
  const std::string message = LastError();
  // The rollback runs only when a transaction is still open. Its own failure is ignored, so the
  // commit's message is the one reported.
  if (!sqlite3_get_autocommit(db_)) RunPlain("ROLLBACK");
  return Fail(message);
}
bool SqliteConnection::DoRollback() {
  if (sqlite3_get_autocommit(db_)) return true;  // already rolled back by an error
  return RunPlain("ROLLBACK");
}

}  // namespace scr
