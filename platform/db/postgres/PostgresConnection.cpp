/*
 * Runs SQL on a PostgreSQL server through libpq's asynchronous calls, with every statement taking
 * one path. DoRun checks the connection, StartStatement sets the deadline, and Send issues the
 * text, rewriting :name parameters to $n when there are any. Collect then drains every PGresult
 * through WaitForResult, which polls the socket and sends a cancel once the deadline passes. Rows
 * arrive as text, and AppendRow converts each column by the ColumnPlan that MapType picked from
 * the column's oid and typmod. FailFromConnection and FailFromResult turn failures into Fail calls
 * with a SQLSTATE and a lost-connection flag. RunSimple serves transactions and connection setup
 * and shares StartStatement and Collect with DoRun.
 */
#include "platform/db/postgres/PostgresConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/db/FieldType.h"
#include "platform/db/NamedParameters.h"
#include "platform/db/TextForms.h"
#include "platform/db/TypeMapping.h"

namespace scr {

namespace {

// Type oids of the built-in types we map (fixed numbers of the server's catalogue).
enum : Oid {
  kOidBool = 16,
  kOidBytea = 17,
  kOidChar = 18,
  kOidName = 19,
  kOidInt8 = 20,
  kOidInt2 = 21,
  kOidInt4 = 23,
  kOidText = 25,
  kOidOid = 26,
  kOidJson = 114,
  kOidXml = 142,
  kOidFloat4 = 700,
  kOidFloat8 = 701,
  kOidMoney = 790,
  kOidBpchar = 1042,
  kOidVarchar = 1043,
  kOidDate = 1082,
  kOidTime = 1083,
  kOidTimestamp = 1114,
  kOidTimestamptz = 1184,
  kOidTimetz = 1266,
  kOidNumeric = 1700,
  kOidUuid = 2950,
  kOidJsonb = 3802,
};

// Lets unique_ptr call PQclear, so every PGresult taken in Collect is freed, also on the early
// continue paths.
struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// How the text of a column is turned into its stored value.
enum class Conversion { kCopy, kBoolean, kDate, kTime, kDateTime, kDecimal, kFloat, kBytea };

// One per result column, filled by AddColumns and read by AppendRow for every row.
struct ColumnPlan {
  Conversion conversion = Conversion::kCopy;
};

// Returns the field type and size, and writes through conversion how AppendRow must rewrite the
// column's text. conversion is reset to kCopy first, so any type that does not set it has its text
// copied unchanged.
FieldTypeInfo MapType(Oid oid, int typmod, Conversion& conversion) {
  conversion = Conversion::kCopy;
  auto make = [](int type, int length = 0) {
    return FieldTypeInfo{type, FieldDataSize(type, length)};
  };
  // For varchar(n) and bpchar(n) the typmod is n plus 4, so varchar(30) has typmod 34 and gives
  // length 30. A column without a length has typmod -1 and gives 0.
  const int length = typmod > 4 ? typmod - 4 : 0;  // varchar(n), bpchar(n)
  switch (oid) {
    case kOidBool:
      conversion = Conversion::kBoolean;
      return make(kFtBoolean);
    case kOidBytea:
      conversion = Conversion::kBytea;
      return make(kFtBlob);
    case kOidChar:
      return make(kFtFixedChar, 1);
    case kOidName:
      return make(kFtString, 63);
    case kOidInt8:
    case kOidOid:
      return make(kFtLargeint);
    case kOidInt2:
      return make(kFtSmallint);
    case kOidInt4:
      return make(kFtInteger);
    case kOidFloat4:
    case kOidFloat8:
      conversion = Conversion::kFloat;
      return make(kFtFloat);
    case kOidMoney:
      return make(kFtCurrency);
    case kOidBpchar:
      // A bpchar without a length is taken as one character.
      return make(kFtFixedChar, length > 0 ? length : 1);
    case kOidVarchar:
      // A varchar without a length has no bound, so it becomes a memo.
      return length > 0 ? make(kFtString, length) : make(kFtMemo);
    case kOidDate:
      conversion = Conversion::kDate;
      return make(kFtDate);
    case kOidTime:
    case kOidTimetz:
      conversion = Conversion::kTime;
      return make(kFtTime);
    case kOidTimestamp:
    case kOidTimestamptz:
      conversion = Conversion::kDateTime;
      return make(kFtDateTime);
    case kOidNumeric: {
      conversion = Conversion::kDecimal;
      // An unconstrained numeric has typmod -1.
      if (typmod < 4) return NumericFieldType(0, 0);
      const int mod = typmod - 4;
      // After subtracting 4, precision sits in the high 16 bits and scale in the low 16. For
      // numeric(10,2) the typmod is 655366, mod is 655362, and this gives precision 10 and scale
      // 2.
      return NumericFieldType((mod >> 16) & 0xFFFF, mod & 0xFFFF);
    }
    case kOidUuid:
      return make(kFtGuid);
    case kOidText:
    case kOidJson:
    case kOidXml:
    case kOidJsonb:
    default:
      // Unbounded text and every type without a code of its own, in its text form.
      return make(kFtMemo);
  }
}

// Returns the value of one hex digit in either case, or -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// bytea text output: "\x" + hex (the default), or the older escape form.
void AppendBytea(DbResultSet& result, const char* text, size_t n) {
  // In hex form each pair of digits after "\x" is one byte, so (n-2)/2 bytes are reserved.
  // "\x41ff" (n=6) gives the 2 bytes 0x41 and 0xFF. The i + 1 < n test skips an odd trailing
  // digit.
  if (n >= 2 && text[0] == '\\' && text[1] == 'x') {
    char* out = result.AppendValueSpace((n - 2) / 2);
    size_t k = 0;
    for (size_t i = 2; i + 1 < n; i += 2) {
      out[k++] = static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
    }
    return;
  }
  // The escape form never decodes to more bytes than its text, so n bytes are reserved and the
  // unused tail is handed back below. A doubled backslash gives one backslash, and a backslash
  // with three octal digits gives one byte, e.g. \101 gives 1*64+0*8+1 = 65.
  char* out = result.AppendValueSpace(n);
  size_t k = 0;
  for (size_t i = 0; i < n;) {
    if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\\') {
      out[k++] = '\\';
      i += 2;
    } else if (text[i] == '\\' && i + 3 < n) {
      out[k++] = static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                   (text[i + 3] - '0'));
      i += 4;
    } else {
      out[k++] = text[i++];
    }
  }
  // Gives back the reserved bytes that were not written. For the text a, two backslashes, b (n=4),
  // k ends at 3 and 1 byte is returned.
  result.ShrinkValue(n - k);
}

// SQLSTATE class 08 and the codes 57P01 to 57P03 mark the connection as lost. A result without a
// SQLSTATE field (null) is not treated as lost.
bool IsLostState(const char* state) {
  if (!state) return false;
  const std::string_view s(state);
  return s.starts_with("08") || s == "57P01" || s == "57P02" || s == "57P03";
}

// A null text gives an empty string instead of building a string_view from null.
std::string Trimmed(const char* text) {
  return std::string(TrimBlanks(text ? std::string_view(text) : std::string_view()));
}

// The result's columns, and how each column's text becomes its stored value.
void AddColumns(const PGresult* r, DbResultSet& result, std::vector<ColumnPlan>& plans) {
  // plans is sized to the column count, so AppendRow's loop over plans walks exactly this result's
  // columns.
  const int columns = PQnfields(r);
  plans.resize(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    DbColumn column;
    column.name = PQfname(r, c);
    const FieldTypeInfo info =
        MapType(PQftype(r, c), PQfmod(r, c), plans[static_cast<size_t>(c)].conversion);
    column.type = info.type;
    column.size = info.size;
    // Records the type oid as text, e.g. "oid 1043".
    column.nativeType = "oid " + std::to_string(PQftype(r, c));
    result.AddColumn(std::move(column));
  }
}

// Appends one value per column and then ends the row. scratch is reused across columns and rows,
// so the converted forms do not need a new string each time.
void AppendRow(const PGresult* r, int row, const std::vector<ColumnPlan>& plans,
               DbResultSet& result, std::string& scratch) {
  const int columns = static_cast<int>(plans.size());
  for (int c = 0; c < columns; ++c) {
    // PQgetvalue gives an empty string for a null, so the null flag must be checked first to tell
    // a null from empty text.
    if (PQgetisnull(r, row, c)) {
      result.AppendNull();
      continue;
    }
    const char* text = PQgetvalue(r, row, c);
    const size_t n = static_cast<size_t>(PQgetlength(r, row, c));
    const std::string_view value(text, n);
    scratch.clear();
    switch (plans[static_cast<size_t>(c)].conversion) {
      // kCopy and kBytea write straight into the result and use continue to skip the scratch
      // append below. Every other conversion breaks out, so scratch is appended.
      case Conversion::kCopy:
        result.AppendValue(value);
        continue;
      case Conversion::kBytea:
        AppendBytea(result, text, n);
        continue;
      case Conversion::kBoolean:
        AppendBooleanForm(scratch, value);
        break;
      case Conversion::kDate:
        AppendDateForm(scratch, value);
        break;
      case Conversion::kTime:
        AppendTimeForm(scratch, value);
        break;
      case Conversion::kDateTime:
        AppendDateTimeForm(scratch, value);
        break;
      case Conversion::kDecimal:
        AppendDecimalForm(scratch, value);
        break;
      case Conversion::kFloat:
        AppendFloatTextForm(scratch, value);
        break;
    }
    result.AppendValue(scratch);
  }
  result.EndRow();
}

}  // namespace

PostgresConnection::PostgresConnection() : DbConnection(DbBackend::kPostgres) {}

// Frees the cancel handle and closes the connection if either is still open.
PostgresConnection::~PostgresConnection() {
  DoDisconnect();
}

// The connection is lost when there is none or libpq reports CONNECTION_BAD, and only then is
// state 08006 reported. If libpq gives an empty message, a generic text is used.
bool PostgresConnection::FailFromConnection() {
  const bool lost = !conn_ || PQstatus(conn_) == CONNECTION_BAD;
  std::string message = conn_ ? Trimmed(PQerrorMessage(conn_)) : "not connected";
  if (message.empty()) message = "the connection to the server failed";
  return Fail(message, lost ? "08006" : "", lost);
}

// Builds the message from the primary message, with the detail added in parentheses, and falls
// back to the whole error text. State 57014 is reworded: it becomes the time-out text when
// WaitForResult sent the cancel for the deadline, and otherwise a plain cancel.
bool PostgresConnection::FailFromResult(const PGresult* res) {
  const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
  const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
  std::string message = primary ? Trimmed(primary) : Trimmed(PQresultErrorMessage(res));
  if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL)) {
    message += " (" + Trimmed(detail) + ")";
  }
  if (timedOut_ && state && std::string_view(state) == "57014") {
    message = "the statement exceeded the command time-out of " + std::to_string(CommandTimeout()) +
              " seconds";
  } else if (state && std::string_view(state) == "57014") {
    message = "the statement was canceled";
  }
  // The connection also counts as lost when the SQLSTATE is fine but libpq reports the link as
  // bad.
  const bool lost = IsLostState(state) || PQstatus(conn_) == CONNECTION_BAD;
  return Fail(message.empty() ? "statement failed" : message, state ? state : "", lost);
}

// Builds the null-terminated key and value arrays for PQconnectdbParams, skipping empty values so
// libpq's defaults apply. values holds c_str pointers, so port and timeout stay alive as locals
// until the call, and the constants are static.
bool PostgresConnection::DoConnect(const DbConnectionInfo& info) {
  DoDisconnect();
  std::vector<const char*> keys;
  std::vector<const char*> values;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  const std::string port = info.port > 0 ? std::to_string(info.port) : std::string();
  const std::string timeout =
      info.connectTimeoutSeconds > 0 ? std::to_string(info.connectTimeoutSeconds) : std::string();
  // With expand_dbname set below, libpq expands this first dbname as a conninfo text or URI, and
  // the separate fields that follow it take precedence over what it sets.
  add("dbname", info.conninfo);  // expanded: a conninfo text or URI
  add("host", info.host);
  add("port", port);
  add("dbname", info.database);
  add("user", info.user);
  add("password", info.password);
  add("connect_timeout", timeout);
  static const std::string kEncoding = "UTF8";
  static const std::string kApplication = "scrivane";
  add("client_encoding", kEncoding);
  add("fallback_application_name", kApplication);
  // PQconnectdbParams reads both arrays up to a null key.
  keys.push_back(nullptr);
  values.push_back(nullptr);

  // expand_dbname is 1 only when a conninfo text was given, so a plain database name is never
  // parsed as one.
  conn_ = PQconnectdbParams(keys.data(), values.data(), info.conninfo.empty() ? 0 : 1);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    // The message is copied before DoDisconnect, because PQerrorMessage's text belongs to conn_. A
    // failed connection object must still be finished.
    std::string message = conn_ ? Trimmed(PQerrorMessage(conn_)) : "out of memory";
    DoDisconnect();
    return Fail(message, "08001");
  }
  // The cancel handle is made once per connection and used by DoCancel, including the cancel
  // WaitForResult sends on a time-out.
  cancel_ = PQgetCancel(conn_);
  // Dates are read in ISO order whatever the server's default.
  if (!RunSimple("SET DateStyle TO ISO, YMD")) {
    // LastError is copied before disconnecting, and the connect then fails with 08001.
    const std::string message = LastError();
    DoDisconnect();
    return Fail(message, "08001");
  }
  return true;
}

// Each pointer is set to null after it is freed, so the repeated calls from DoConnect, failed
// connects and the destructor free nothing twice.
void PostgresConnection::DoDisconnect() {
  if (cancel_) {
    PQfreeCancel(cancel_);
    cancel_ = nullptr;
  }
  if (conn_) {
    PQfinish(conn_);
    conn_ = nullptr;
  }
}

bool PostgresConnection::DoIsConnected() {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
  // Without a statement running, anything readable is a notice or the server's
  // goodbye; reading it tells whether the connection is still there. A goodbye is
  // an error message and then the end of the stream, which only a further read
  // sees, so reading goes on while input waits (a few reads at most).
  const int socket = PQsocket(conn_);
  if (socket < 0) return false;
  // poll with a 0 timeout never blocks. At most 8 reads are made, and notifications are freed
  // because nothing here uses them.
  for (int reads = 0; reads < 8; ++reads) {
    pollfd fd{socket, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) break;
    if (!PQconsumeInput(conn_)) return false;
    while (PGnotify* notify = PQnotifies(conn_)) PQfreemem(notify);
  }
  return PQstatus(conn_) == CONNECTION_OK;
}

// PQcancel sends a separate request to the server, and its error text is ignored. The statement's
// answer then arrives through Collect, usually as a 57014 error.
void PostgresConnection::DoCancel() {
  if (!cancel_) return;
  char message[256];
  PQcancel(cancel_, message, sizeof message);
}

// Without parameters, the SQL goes out unchanged through PQsendQuery. With parameters, :name
// markers are rewritten to $n, and indexes maps each placeholder to its DbParam. A name with no
// matching value fails with 07002 before anything is sent.
bool PostgresConnection::Send(std::string_view sql, const DbParams* params) {
  int sent = 0;
  if (!params) {
    const std::string text(sql);
    sent = PQsendQuery(conn_, text.c_str());
  } else {
    const NamedStatement named = RewriteNamedParameters(sql, PlaceholderStyle::kDollar);
    std::vector<size_t> indexes;
    std::string missing;
    if (!MatchParameters(named.names, *params, indexes, missing)) {
      return Fail("no value for the parameter :" + missing, "07002");
    }
    const size_t n = named.names.size();
    // Type 0 lets the server infer the type. A parameter whose text does not parse as its declared
    // kind keeps 0, so the server decides from context; an integer parameter holding "abc" goes
    // untyped.
    std::vector<Oid> types(n, 0);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0);
    std::vector<int> formats(n, 0);
    std::vector<std::string> converted(n);
    for (size_t i = 0; i < n; ++i) {
      const DbParam& p = (*params)[indexes[i]];
      // Byte parameters other than kFtOraClob are sent in binary format (1) with an explicit
      // length, so embedded zero bytes survive. All others use text format, where libpq ignores
      // the length.
      const bool bytes = IsByteParamType(p.type) && p.type != kFtOraClob;
      int64_t iv = 0;
      double dv = 0;
      bool bv = false;
      DateTimeParts dt;
      switch (p.type) {
        case kFtSmallint:
        case kFtInteger:
        case kFtWord:
        case kFtAutoInc:
        case kFtLargeint:
          // Every integer kind is sent as int8. A null keeps the type, so the server still knows
          // it.
          if (p.isNull || ParseInt64(p.value, iv)) types[i] = kOidInt8;
          break;
        case kFtFloat:
        case kFtCurrency:
          if (p.isNull || ParseDouble(p.value, dv)) types[i] = kOidFloat8;
          break;
        case kFtBCD:
        case kFtFMTBcd:
          if (p.isNull || ParseDouble(p.value, dv)) types[i] = kOidNumeric;
          break;
        case kFtBoolean:
          if (p.isNull || ParseBoolean(p.value, bv)) {
            types[i] = kOidBool;
            // The parsed boolean is resent in a fixed form, so any spelling ParseBoolean accepts
            // reaches the server as true or false.
            converted[i] = bv ? "true" : "false";
          }
          break;
        case kFtDate:
          if (p.isNull || (ParseDateTime(p.value, dt) && dt.hasDate)) types[i] = kOidDate;
          break;
        case kFtTime:
          // A time parameter is typed only when it holds a time and no date.
          if (p.isNull || (ParseDateTime(p.value, dt) && dt.hasTime && !dt.hasDate)) {
            types[i] = kOidTime;
          }
          break;
        case kFtDateTime:
        case kFtTimeStamp:
          if (p.isNull || (ParseDateTime(p.value, dt) && dt.hasDate)) types[i] = kOidTimestamp;
          break;
        default:
          if (bytes) types[i] = kOidBytea;
          break;
      }
      // values[i] stays null, which libpq sends as SQL NULL.
      if (p.isNull) continue;
      if (bytes) {
        values[i] = p.value.data();
        lengths[i] = static_cast<int>(p.value.size());
        formats[i] = 1;
      } else if (!converted[i].empty()) {
        values[i] = converted[i].c_str();
      } else {
        // Text parameters must end in a NUL; the DbParam's string does.
        values[i] = p.value.c_str();
      }
    }
    // The last argument asks for text-format results, which AppendRow's conversions expect.
    sent = PQsendQueryParams(conn_, named.text.c_str(), static_cast<int>(n), types.data(),
                             values.data(), lengths.data(), formats.data(), 0);
  }
  // A send that fails is a connection-level error, read from PQerrorMessage.
  if (!sent) return FailFromConnection();
  return true;
}

// Resets the per-statement state. Without a time-out the deadline is the largest time_point,
// meaning no limit, and giveUp_ at that value means no cancel is pending.
void PostgresConnection::StartStatement() {
  timedOut_ = false;
  const int timeout = CommandTimeout();
  deadline_ = timeout > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(timeout)
                          : std::chrono::steady_clock::time_point::max();
  giveUp_ = std::chrono::steady_clock::time_point::max();
}

bool PostgresConnection::WaitForResult() {
  using Clock = std::chrono::steady_clock;
  // After a cancel request the server gets this long to answer before the
  // connection is given up as dead.
  constexpr auto kCancelGrace = std::chrono::seconds(10);
  // Adds 1 ms so poll does not wake just before the time and spin. 0.4 ms left truncates to 0 and
  // becomes a 1 ms wait.
  auto msUntil = [](Clock::time_point until, Clock::time_point now) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1);
  };
  // Loops until libpq holds a complete result, and waitMs -1 blocks without limit. Once a cancel
  // is pending, only giveUp_ counts: after the 10 s grace without an answer, the connection fails
  // as lost with 08006.
  while (PQisBusy(conn_)) {
    int waitMs = -1;
    const Clock::time_point now = Clock::now();
    if (giveUp_ != Clock::time_point::max()) {
      if (now >= giveUp_) {
        return Fail("the server did not answer the cancel request; the connection is dropped",
                    "08006", true);
      }
      waitMs = msUntil(giveUp_, now);
    } else if (deadline_ != Clock::time_point::max()) {
      if (now >= deadline_) {
        // When the deadline passes, the time-out is marked, a cancel is sent and the grace period
        // starts. continue then re-checks PQisBusy before waiting again.
        timedOut_ = true;
        DoCancel();
        giveUp_ = now + kCancelGrace;
        continue;
      }
      waitMs = msUntil(deadline_, now);
    }
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (fd.fd < 0) return FailFromConnection();
    const int ready = poll(&fd, 1, waitMs);
    // A poll interrupted by a signal (EINTR) just goes round the loop again.
    if (ready < 0 && errno != EINTR) return FailFromConnection();
    if (ready > 0 && !PQconsumeInput(conn_)) return FailFromConnection();
  }
  return true;
}

// Reads until PQgetResult returns null, as libpq requires before the next command. ok turns false
// at the first error, stopped when the reader refuses a row, and dropped when rows arrive after a
// cancel.
bool PostgresConnection::Collect(DbResultSet* result, int64_t* rowsAffected,
                                 std::string* commandStatus) {
  bool ok = true;
  bool stopped = false;
  bool dropped = false;
  // The first result with rows is read; in single-row mode its rows come one
  // result each, then a result without rows ends it.
  bool resultTaken = false;
  std::vector<ColumnPlan> plans;
  std::string scratch;
  // Every result must be read, also after a failure, before the next statement.
  while (true) {
    if (!WaitForResult()) return false;
    ResultPtr res(PQgetResult(conn_));
    if (!res) break;
    const ExecStatusType status = PQresultStatus(res.get());
    // After a failure, the remaining results are only freed.
    if (!ok) continue;
    if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
        status == PGRES_NONFATAL_ERROR) {
      ok = FailFromResult(res.get());
      continue;
    }
    // Set for each successful result, so the last one wins; for COMMIT it is "COMMIT" or
    // "ROLLBACK".
    if (commandStatus) *commandStatus = PQcmdStatus(res.get());
    if (status == PGRES_COMMAND_OK) {
      if (rowsAffected) {
        const char* tuples = PQcmdTuples(res.get());
        int64_t n = 0;
        // PQcmdTuples is empty for commands that report no count, and then rowsAffected keeps its
        // value. Otherwise the last counted command wins.
        if (tuples && *tuples && ParseInt64(tuples, n)) *rowsAffected = n;
      }
      continue;
    }
    // Rows still on the way after a cancel are dropped: the statement fails.
    if (timedOut_ || CancelRequested()) {
      dropped = true;
      continue;
    }
    const bool single = status == PGRES_SINGLE_TUPLE;
    // Only the first row-bearing result is taken. In single-row mode its rows come as
    // PGRES_SINGLE_TUPLE results and then a PGRES_TUPLES_OK with no rows, which sets resultTaken.
    // The rows of a later statement in "SELECT 1; SELECT 2" are skipped.
    if ((status != PGRES_TUPLES_OK && !single) || !result || resultTaken) continue;
    PGresult* r = res.get();
    // Columns are added only once: plans fills on the first result, and later single-row results
    // reuse it.
    if (plans.empty() && result->ColumnCount() == 0) AddColumns(r, *result, plans);
    if (!single) resultTaken = true;
    const int rows = PQntuples(r);
    // When not batching, the whole result is already in memory, so summing its value lengths lets
    // the result set reserve rows and bytes at once.
    if (!Batching()) {
      size_t bytes = 0;
      for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < PQnfields(r); ++c) bytes += static_cast<size_t>(PQgetlength(r, row, c));
      }
      result->Reserve(static_cast<size_t>(rows), bytes);
    }
    for (int row = 0; row < rows; ++row) {
      AppendRow(r, row, plans, *result, scratch);
      // RowAdded returning false means the reader wants no more rows. ok turns false so the rest
      // is skipped, but the loop still drains every result.
      if (RowAdded(*result)) continue;
      // The reader wants no more: the server stops sending, or, inside a
      // transaction that a cancel would break, the rest is read and dropped.
      ok = false;
      stopped = true;
      if (!InTransaction()) DoCancel();
      break;
    }
  }
  // A stop by the reader is reported in place of any other error.
  if (stopped) return FailStopped();
  // The rows were dropped, so the statement fails with 57014 even though the server reported no
  // error.
  if (ok && dropped) {
    // The statement ended before the cancel reached it; its rows are gone all the same.
    return Fail(timedOut_ ? "the statement exceeded the command time-out of " +
                                std::to_string(CommandTimeout()) + " seconds"
                          : "the statement was canceled",
                "57014");
  }
  return ok;
}

bool PostgresConnection::DoRun(std::string_view sql, const DbParams* params, DbResultSet* result,
                               int64_t* rowsAffected) {
  // Without a working connection, FailFromConnection reports it as lost.
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return FailFromConnection();
  RunningGuard running(*this);
  StartStatement();
  if (!Send(sql, params)) return false;
  // Rows one by one (libpq holds one row, not the whole result) when they are
  // handed on in batches.
  if (result && Batching()) PQsetSingleRowMode(conn_);
  if (Collect(result, rowsAffected, nullptr)) return true;
  // Rows appended before the failure are cleared.
  if (result) result->Clear();
  return false;
}

// Sends the fixed text with PQsendQuery and reads no rows. It serves the transaction calls and the
// DateStyle setting in DoConnect.
bool PostgresConnection::RunSimple(const char* sql, std::string* commandStatus) {
  RunningGuard running(*this);
  StartStatement();
  if (!PQsendQuery(conn_, sql)) return FailFromConnection();
  return Collect(nullptr, nullptr, commandStatus);
}

bool PostgresConnection::DoBegin() {
  return RunSimple("BEGIN");
}

bool PostgresConnection::DoCommit() {
  std::string status;
  if (!RunSimple("COMMIT", &status)) return false;
  // The server answers COMMIT of a failed transaction by rolling it back.
  if (status == "ROLLBACK") {
    return Fail("the transaction was rolled back because a statement in it failed", "40000");
  }
  return true;
}

bool PostgresConnection::DoRollback() {
  return RunSimple("ROLLBACK");
}

}  // namespace scr
