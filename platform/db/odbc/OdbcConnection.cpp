/*
 * Runs statements through the ODBC driver manager using the wide-character entry points, and turns
 * their results into the uniform text forms used by the other back ends. DoConnect builds or takes
 * a connection string, connects, and notes from the DBMS name whether PostgreSQL, SQLite or
 * MariaDB/MySQL quirks apply. DoRun rewrites named parameters to '?', binds each occurrence and
 * executes under the query time-out and the watchdog. It then maps each column's SQL type to a
 * field code and a read plan before fetching the rows. Transactions switch autocommit off in
 * DoBegin and back on when they end.
 */
#include "platform/db/odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/db/FieldType.h"
#include "platform/db/NamedParameters.h"
#include "platform/db/StatementWatchdog.h"
#include "platform/db/TextForms.h"
#include "platform/db/TypeMapping.h"
#include "platform/db/odbc/OdbcText.h"

namespace scr {

struct OdbcConnection::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool postgres = false;  // the driver talks to PostgreSQL (bytes bind as VARBINARY)
  bool sqlite = false;    // the driver talks to SQLite (declared type names decide)
  bool mariadb = false;   // MariaDB or MySQL (TINYINT(1) is a boolean)
  // Set for the span of execution and fetching, and read by DoCancel, which can be called from
  // another thread such as the watchdog's.
  std::atomic<SQLHSTMT> running{SQL_NULL_HSTMT};
  // Set by the watchdog callback so that the failure its cancel causes is reported as a time-out
  // rather than a cancel.
  std::atomic<bool> timedOut{false};
};

namespace {

bool Ok(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

struct Diagnostic {
  std::string message;
  std::string state;
};

Diagnostic ReadDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  Diagnostic d;
  // At most five diagnostic records are read. The first supplies the SQLSTATE; later non-empty
  // messages are appended with '; ', skipping any already contained in the text.
  for (SQLSMALLINT record = 1; record <= 5; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    // The message buffer size is given in characters for this call.
    const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &native, text,
                                        static_cast<SQLSMALLINT>(std::size(text)), &length);
    if (!Ok(rc)) break;
    // length may exceed the buffer when the message was truncated, so it is capped at the buffer
    // size less the terminator.
    const size_t n = std::min<size_t>(static_cast<size_t>(length), std::size(text) - 1);
    std::string message(TrimBlanks(FromOdbcText(text, n)));
    if (record == 1) {
      // The state buffer holds five characters plus the terminator.
      d.state = FromOdbcText(state, 5);
      d.message = message;
    } else if (!message.empty() && d.message.find(message) == std::string::npos) {
      d.message += "; " + message;
    }
  }
  return d;
}

// Owns one statement handle.
class StatementHandle {
 public:
  // On failure the handle is reset to null, which callers test through Get and which the
  // destructor skips.
  explicit StatementHandle(SQLHDBC dbc) {
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_))) stmt_ = SQL_NULL_HSTMT;
  }
  ~StatementHandle() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;
  SQLHSTMT Get() const { return stmt_; }

 private:
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Brace-quotes a connection string value when it holds a separator.
std::string ConnectionValue(const std::string& value) {
  // A value stays bare only when it has no ';', '{', '}' or '=' and no surrounding blanks;
  // otherwise it is wrapped in braces with each '}' doubled, so 'a}b' becomes '{a}}b}'.
  if (value.find_first_of(";{}=") == std::string::npos && TrimBlanks(value) == value) {
    return value;
  }
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

// How a column's text is normalised after reading; kBinary also selects the byte-wise read in
// ReadCell.
enum class Conversion { kCopy, kBoolean, kDate, kTime, kDateTime, kDecimal, kFloat, kBinary };

struct ColumnPlan {
  Conversion conversion = Conversion::kCopy;
  bool wide = false;  // read as UTF-16
};

FieldTypeInfo MapSqlType(SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT digits,
                         const std::string& typeName) {
  auto make = [](int type, int length = 0) {
    return FieldTypeInfo{type, FieldDataSize(type, length)};
  };
  // Sizes of 0, or beyond the positive int range, count as unbounded and give length 0.
  const int length = columnSize > 0 && columnSize < 0x7FFFFFFF ? static_cast<int>(columnSize) : 0;
  // A type name starting with 'n' or 'N' (nchar, nvarchar) makes text wide; an SQL_WCHAR type
  // alone does not.
  const bool national = !typeName.empty() && (typeName[0] == 'n' || typeName[0] == 'N');
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_WCHAR:
      return national ? make(kFtWideString, length) : make(kFtFixedChar, length);
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
      if (length == 0) return make(kFtMemo);
      return national ? make(kFtWideString, length) : make(kFtString, length);
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return make(kFtMemo);
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      // For decimals the column size is the precision and digits is the scale: DECIMAL(10,2)
      // reports 10 and 2 and maps to BCD.
      return NumericFieldType(length, digits);
    case SQL_SMALLINT:
      return make(kFtSmallint);
    case SQL_INTEGER:
      return make(kFtInteger);
    case SQL_TINYINT:
      return make(kFtWord);
    case SQL_BIGINT:
      return make(kFtLargeint);
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return make(kFtFloat);
    case SQL_BIT:
      return make(kFtBoolean);
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return make(kFtDate);
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case -154:  // SQL Server time(n)
      return make(kFtTime);
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case -155:  // SQL Server datetimeoffset
      return make(kFtDateTime);
    case SQL_BINARY:
      // Fixed or variable bytes up to 8000 keep their length; longer or unbounded ones become
      // Blob.
      return length > 0 && length <= 8000 ? make(kFtBytes, length) : make(kFtBlob);
    case SQL_VARBINARY:
      return length > 0 && length <= 8000 ? make(kFtVarBytes, length) : make(kFtBlob);
    case SQL_LONGVARBINARY:
      return make(kFtBlob);
    case SQL_GUID:
      return make(kFtGuid);
    default:
      // Any SQL type not listed here becomes Memo and is read as text.
      return make(kFtMemo);
  }
}

// The SQLite driver reports only approximate SQL types (NUMERIC as DOUBLE, CHAR as
// VARCHAR, every BLOB as BINARY(255)); the declared type name it also reports is
// what the native back end maps, so it decides there.
bool MapDeclaredType(const std::string& typeName, SQLULEN columnSize, FieldTypeInfo& info) {
  bool known = false;
  std::string declaration = typeName;
  // The reported size is appended as the single argument so that DeclaredFieldType sees a length:
  // 'VARCHAR' with size 20 becomes 'VARCHAR(20)'.
  if (columnSize > 0 && columnSize < 0x7FFFFFFF) {
    declaration += "(" + std::to_string(columnSize) + ")";
  }
  info = DeclaredFieldType(declaration, known);
  return known;
}

// Chooses how each cell is read and normalised, from its field code alone.
ColumnPlan PlanForType(int type) {
  ColumnPlan plan;
  switch (type) {
    case kFtBoolean:
      plan.conversion = Conversion::kBoolean;
      break;
    case kFtDate:
      plan.conversion = Conversion::kDate;
      break;
    case kFtTime:
      plan.conversion = Conversion::kTime;
      break;
    case kFtDateTime:
    case kFtTimeStamp:
      plan.conversion = Conversion::kDateTime;
      break;
    case kFtBCD:
    case kFtFMTBcd:
      plan.conversion = Conversion::kDecimal;
      break;
    case kFtFloat:
    case kFtCurrency:
      plan.conversion = Conversion::kFloat;
      break;
    case kFtSmallint:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
    case kFtLargeint:
      break;  // ASCII digits: read narrow
    default:
      // Byte types are read raw; everything else, including all text types, is read as UTF-16 and
      // then converted.
      if (IsBinaryFieldType(type)) {
        plan.conversion = Conversion::kBinary;
      } else {
        plan.wide = true;
      }
      break;
  }
  return plan;
}

SQLLEN NumericAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
  SQLLEN value = 0;
  // -1 stands for a failed lookup, so it never compares equal to SQL_TRUE.
  if (!Ok(SQLColAttributeW(stmt, column, field, nullptr, 0, nullptr, &value))) return -1;
  return value;
}

std::string TextAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
  SQLWCHAR text[256] = {};
  SQLSMALLINT length = 0;
  // Both the buffer size and the returned length are in bytes, which is why the length is divided
  // by the character size.
  if (!Ok(SQLColAttributeW(stmt, column, field, text, sizeof text, &length, nullptr))) return {};
  return FromOdbcText(
      text, std::min<size_t>(static_cast<size_t>(length) / sizeof(SQLWCHAR), std::size(text) - 1));
}

// MariaDB's BOOLEAN is TINYINT(1), but its driver reports every TINYINT alike; the
// column's declaration in the catalogue tells them apart (a computed column has none).
bool IsMariaDbBoolean(SQLHDBC dbc, SQLHSTMT stmt, SQLUSMALLINT column) {
  // The catalog name is used as TABLE_SCHEMA in the lookup below.
  OdbcString schema = ToOdbcText(TextAttribute(stmt, column, SQL_DESC_CATALOG_NAME));
  OdbcString table = ToOdbcText(TextAttribute(stmt, column, SQL_DESC_BASE_TABLE_NAME));
  OdbcString name = ToOdbcText(TextAttribute(stmt, column, SQL_DESC_BASE_COLUMN_NAME));
  // Without all three names there is nothing to look up, and the TINYINT keeps its Word code.
  if (schema.empty() || table.empty() || name.empty()) return false;
  StatementHandle lookup(dbc);
  if (lookup.Get() == SQL_NULL_HSTMT) return false;
  // The bindings point at lengths and at the three strings, which stay alive until the function
  // returns, after execution and fetch.
  SQLLEN lengths[3];
  OdbcString* values[3] = {&schema, &table, &name};
  for (SQLUSMALLINT i = 0; i < 3; ++i) {
    lengths[i] = static_cast<SQLLEN>(values[i]->size() * sizeof(SQLWCHAR));
    SQLBindParameter(lookup.Get(), i + 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                     values[i]->size(), 0, values[i]->data(), lengths[i], &lengths[i]);
  }
  OdbcString sql = ToOdbcText(
      "SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = ? AND COLUMN_NAME = ?");
  if (!Ok(SQLExecDirectW(lookup.Get(), sql.data(), static_cast<SQLINTEGER>(sql.size()))) ||
      !Ok(SQLFetch(lookup.Get()))) {
    return false;
  }
  // The prefix check accepts both 'tinyint(1)' and 'tinyint(1) unsigned'.
  char type[64] = {};
  SQLLEN indicator = 0;
  if (!Ok(SQLGetData(lookup.Get(), 1, SQL_C_CHAR, type, sizeof type, &indicator))) return false;
  return std::string_view(type).starts_with("tinyint(1)");
}

// An unsigned integer column gets the next wider code, so its largest values fit.
void WidenUnsigned(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT sqlType, FieldTypeInfo& info) {
  // Only SMALLINT, INTEGER and BIGINT are widened; an unsigned TINYINT keeps Word.
  if (sqlType != SQL_SMALLINT && sqlType != SQL_INTEGER && sqlType != SQL_BIGINT) return;
  if (NumericAttribute(stmt, column, SQL_DESC_UNSIGNED) != SQL_TRUE) return;
  if (sqlType == SQL_SMALLINT) {
    info = {kFtInteger, FieldDataSize(kFtInteger, 0)};
  } else if (sqlType == SQL_INTEGER) {
    info = {kFtLargeint, FieldDataSize(kFtLargeint, 0)};
  } else {
    // An unsigned BIGINT needs 20 digits, and NumericFieldType(20, 0) maps that to FMTBcd.
    info = NumericFieldType(20, 0);
  }
}

// Storage of one bound parameter; must stay in place until the statement ran.
struct BoundValue {
  // Holds the byte length or SQL_NULL_DATA; the driver reads it at execution through the pointer
  // given to SQLBindParameter.
  SQLLEN indicator = 0;
  int64_t integer = 0;
  double real = 0;
  unsigned char bit = 0;
  SQL_DATE_STRUCT date{};
  SQL_TIME_STRUCT time{};
  SQL_TIMESTAMP_STRUCT timestamp{};
  // Text and decimal values keep their characters here, so the pointers bound to them stay valid
  // while the statement runs.
  OdbcString wide;
  std::string narrow;
};

}  // namespace

OdbcConnection::OdbcConnection()
    : DbConnection(DbBackend::kOdbc), h_(std::make_unique<Handles>()) {}

OdbcConnection::~OdbcConnection() {
  DoDisconnect();
}

bool OdbcConnection::DoConnect(const DbConnectionInfo& info) {
  // Any earlier connection is closed first, so a second DoConnect does not leak handles.
  DoDisconnect();
  std::string text = info.connectionString;
  if (text.empty()) {
    if (info.dsn.empty()) return Fail("no ODBC connection string or data source name given");
    // Without a connection string, one is built from DSN, UID and PWD, each brace-quoted when
    // needed; an empty user or password is left out.
    text = "DSN=" + ConnectionValue(info.dsn);
    if (!info.user.empty()) text += ";UID=" + ConnectionValue(info.user);
    if (!info.password.empty()) text += ";PWD=" + ConnectionValue(info.password);
  }
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env))) {
    h_->env = SQL_NULL_HENV;
    return Fail("the ODBC driver manager could not be initialised");
  }
  // ODBC 3 behaviour is requested before any connection handle is allocated from this environment.
  SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc))) {
    h_->dbc = SQL_NULL_HDBC;
    // dbc is already null here, so DoDisconnect frees only the environment.
    DoDisconnect();
    return Fail("no ODBC connection handle");
  }
  if (info.connectTimeoutSeconds > 0) {
    SQLSetConnectAttr(
        h_->dbc, SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(info.connectTimeoutSeconds)), 0);
  }
  // The driver manager looks a data source up under the name its wide entry narrows
  // to Latin-1, so a name beyond ASCII (as odbc.ini holds it, in UTF-8) is never
  // found there; such a text goes through the narrow entry as its UTF-8 bytes.
  const bool beyondAscii =
      std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
  SQLRETURN rc = SQL_ERROR;
  if (beyondAscii) {
    rc = SQLDriverConnect(h_->dbc, nullptr,
                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS,
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  } else {
    // ASCII text converts to UTF-16 unchanged, so the wide entry sees the same data source name.
    OdbcString wide = ToOdbcText(text);
    rc = SQLDriverConnectW(h_->dbc, nullptr, wide.data(), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT);
  }
  // The diagnostic is read before the handle is freed, because the records live on that handle.
  if (!Ok(rc)) {
    Diagnostic d = ReadDiagnostic(SQL_HANDLE_DBC, h_->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
    h_->dbc = SQL_NULL_HDBC;
    DoDisconnect();
    return Fail(d.message.empty() ? "the ODBC connection failed" : d.message, d.state);
  }
  SQLWCHAR name[128] = {};
  SQLSMALLINT nameLength = 0;
  // The name length is in bytes. A failed lookup leaves all three flags false, so no driver quirks
  // apply.
  if (Ok(SQLGetInfoW(h_->dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength))) {
    const std::string dbms = FromOdbcText(name, static_cast<size_t>(nameLength) / sizeof(SQLWCHAR));
    h_->postgres = dbms.find("PostgreSQL") != std::string::npos;
    h_->sqlite = dbms.find("SQLite") != std::string::npos;
    h_->mariadb =
        dbms.find("MariaDB") != std::string::npos || dbms.find("MySQL") != std::string::npos;
  }
  return true;
}

void OdbcConnection::DoDisconnect() {
  if (h_->dbc != SQL_NULL_HDBC) {
    // An open transaction would make the driver refuse to disconnect.
    SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    SQLDisconnect(h_->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
    h_->dbc = SQL_NULL_HDBC;
  }
  if (h_->env != SQL_NULL_HENV) {
    SQLFreeHandle(SQL_HANDLE_ENV, h_->env);
    h_->env = SQL_NULL_HENV;
  }
}

bool OdbcConnection::DoIsConnected() {
  if (h_->dbc == SQL_NULL_HDBC) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  // A driver that cannot report SQL_ATTR_CONNECTION_DEAD is taken to be alive.
  if (Ok(SQLGetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) {
    return dead != SQL_CD_TRUE;
  }
  return true;
}

void OdbcConnection::DoCancel() {
  const SQLHSTMT stmt = h_->running.load();
  // Only the statement stored by DoRun is canceled; when none is running, nothing happens.
  if (stmt != SQL_NULL_HSTMT) SQLCancel(stmt);
}

namespace {

// Binds one parameter occurrence; returns false with the diagnostic in d.
bool BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, const DbParam& p, BoundValue& v,
                   bool postgres, Diagnostic& d) {
  SQLSMALLINT cType = SQL_C_WCHAR;
  SQLSMALLINT sqlType = SQL_WVARCHAR;
  SQLULEN columnSize = 1;
  SQLSMALLINT digits = 0;
  SQLPOINTER buffer = nullptr;
  SQLLEN bufferLength = 0;
  DateTimeParts dt;
  // Byte types bind as binary, except OraClob, whose bytes are text and bind below as long wide
  // text.
  const bool bytes = IsByteParamType(p.type) && p.type != kFtOraClob;

  // Binds the value as UTF-16; longText, or more than 4000 characters, selects the long type. The
  // column size must be at least 1, so an empty string reports 1 with a byte length of 0.
  auto asText = [&](bool longText) {
    v.wide = ToOdbcText(p.value);
    cType = SQL_C_WCHAR;
    const size_t chars = v.wide.size();
    sqlType = longText || chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    columnSize = chars > 0 ? chars : 1;
    buffer = v.wide.data();
    bufferLength = static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
    v.indicator = bufferLength;
  };

  if (bytes) {
    cType = SQL_C_BINARY;
    // Above 8000 bytes the long binary type is used, except for PostgreSQL.
    sqlType = !postgres && p.value.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    columnSize = p.value.empty() ? 1 : p.value.size();
    // The buffer points into p.value itself, so the parameter must stay unchanged until the
    // statement has run.
    buffer = const_cast<char*>(p.value.data());
    bufferLength = static_cast<SQLLEN>(p.value.size());
    v.indicator = bufferLength;
  } else {
    switch (p.type) {
      case kFtSmallint:
      case kFtInteger:
      case kFtWord:
      case kFtAutoInc:
      case kFtLargeint:
        // A null still binds as BIGINT with value 0 under SQL_NULL_DATA; text that does not parse
        // as an integer is bound as text instead.
        if (p.isNull || ParseInt64(p.value, v.integer)) {
          cType = SQL_C_SBIGINT;
          sqlType = SQL_BIGINT;
          columnSize = 19;
          // bufferLength stays 0, which ODBC ignores for fixed-size C types.
          buffer = &v.integer;
        } else {
          asText(false);
        }
        break;
      case kFtFloat:
      case kFtCurrency:
        if (p.isNull || ParseDouble(p.value, v.real)) {
          cType = SQL_C_DOUBLE;
          sqlType = SQL_DOUBLE;
          columnSize = 15;
          buffer = &v.real;
        } else {
          asText(false);
        }
        break;
      case kFtBCD:
      case kFtFMTBcd:
        if (p.isNull || ParseDouble(p.value, v.real)) {
          // The decimal is sent as its trimmed text. The precision counts every digit and the
          // scale counts the characters after the point: '-12.50' gives 4 and 2.
          v.narrow = std::string(TrimBlanks(p.value));
          const size_t point = v.narrow.find('.');
          size_t digitCount = 0;
          for (char c : v.narrow) digitCount += (c >= '0' && c <= '9') ? 1 : 0;
          cType = SQL_C_CHAR;
          sqlType = SQL_DECIMAL;
          columnSize = digitCount > 0 ? digitCount : 1;
          digits = point == std::string::npos
                       ? 0
                       : static_cast<SQLSMALLINT>(v.narrow.size() - point - 1);
          buffer = v.narrow.data();
          bufferLength = static_cast<SQLLEN>(v.narrow.size());
          v.indicator = bufferLength;
        } else {
          asText(false);
        }
        break;
      case kFtBoolean: {
        bool b = false;
        // A null binds as bit 0 under SQL_NULL_DATA.
        if (p.isNull || ParseBoolean(p.value, b)) {
          v.bit = b ? 1 : 0;
          cType = SQL_C_BIT;
          sqlType = SQL_BIT;
          buffer = &v.bit;
        } else {
          asText(false);
        }
        break;
      }
      case kFtDate:
        // A date-time string passes here too, and only its date part is bound.
        if (p.isNull || (ParseDateTime(p.value, dt) && dt.hasDate)) {
          v.date = {static_cast<SQLSMALLINT>(dt.year), static_cast<SQLUSMALLINT>(dt.month),
                    static_cast<SQLUSMALLINT>(dt.day)};
          cType = SQL_C_TYPE_DATE;
          sqlType = SQL_TYPE_DATE;
          columnSize = 10;
          buffer = &v.date;
        } else {
          asText(false);
        }
        break;
      case kFtTime:
        // Only a bare time binds as TIME; a value with a date part goes as text.
        if (p.isNull || (ParseDateTime(p.value, dt) && dt.hasTime && !dt.hasDate)) {
          v.time = {static_cast<SQLUSMALLINT>(dt.hour), static_cast<SQLUSMALLINT>(dt.minute),
                    static_cast<SQLUSMALLINT>(dt.second)};
          cType = SQL_C_TYPE_TIME;
          sqlType = SQL_TYPE_TIME;
          columnSize = 8;
          buffer = &v.time;
        } else {
          asText(false);
        }
        break;
      case kFtDateTime:
      case kFtTimeStamp:
        if (p.isNull || (ParseDateTime(p.value, dt) && dt.hasDate)) {
          // Fractional seconds are bound as 0; a time without a date fails hasDate and goes as
          // text.
          v.timestamp = {static_cast<SQLSMALLINT>(dt.year),    static_cast<SQLUSMALLINT>(dt.month),
                         static_cast<SQLUSMALLINT>(dt.day),    static_cast<SQLUSMALLINT>(dt.hour),
                         static_cast<SQLUSMALLINT>(dt.minute), static_cast<SQLUSMALLINT>(dt.second),
                         static_cast<SQLUINTEGER>(0)};
          cType = SQL_C_TYPE_TIMESTAMP;
          sqlType = SQL_TYPE_TIMESTAMP;
          columnSize = 19;
          buffer = &v.timestamp;
        } else {
          asText(false);
        }
        break;
      case kFtOraClob:
      case kFtMemo:
      case kFtFmtMemo:
        asText(true);
        break;
      default:
        asText(false);
        break;
    }
  }
  // A null keeps the chosen types but sends SQL_NULL_DATA; buffer is pointed at v.integer should a
  // branch have left it null.
  if (p.isNull) {
    v.indicator = SQL_NULL_DATA;
    if (buffer == nullptr) buffer = &v.integer;
  }
  // Parameter numbers are 1-based and follow the placeholder order of the rewritten text.
  const SQLRETURN rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                        digits, buffer, bufferLength, &v.indicator);
  if (!Ok(rc)) {
    d = ReadDiagnostic(SQL_HANDLE_STMT, stmt);
    return false;
  }
  return true;
}

// Reads one cell with SQLGetData into scratch; null is reported through isNull.
SQLRETURN ReadCell(SQLHSTMT stmt, SQLUSMALLINT column, const ColumnPlan& plan, std::string& scratch,
                   std::vector<SQLWCHAR>& wideBuffer, bool& isNull) {
  scratch.clear();
  isNull = false;
  // Binary values are read in 8 KB pieces. SQL_SUCCESS_WITH_INFO means more data is left, and
  // SQL_NO_DATA after a piece ends the value.
  if (plan.conversion == Conversion::kBinary) {
    char buffer[8192];
    while (true) {
      SQLLEN indicator = 0;
      const SQLRETURN rc =
          SQLGetData(stmt, column, SQL_C_BINARY, buffer, sizeof buffer, &indicator);
      if (rc == SQL_NO_DATA) return SQL_SUCCESS;
      if (!Ok(rc)) return rc;
      if (indicator == SQL_NULL_DATA) {
        isNull = true;
        return SQL_SUCCESS;
      }
      // When the total is unknown or larger than the buffer, the piece is the full buffer, because
      // binary data has no terminator.
      const size_t got =
          (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof buffer))
              ? sizeof buffer
              : static_cast<size_t>(indicator);
      scratch.append(buffer, got);
      if (rc == SQL_SUCCESS) return rc;
    }
  }
  if (plan.wide) {
    const SQLLEN capacity = static_cast<SQLLEN>(wideBuffer.size() * sizeof(SQLWCHAR));
    while (true) {
      SQLLEN indicator = 0;
      const SQLRETURN rc =
          SQLGetData(stmt, column, SQL_C_WCHAR, wideBuffer.data(), capacity, &indicator);
      if (rc == SQL_NO_DATA) return SQL_SUCCESS;
      if (!Ok(rc)) return rc;
      if (indicator == SQL_NULL_DATA) {
        isNull = true;
        return SQL_SUCCESS;
      }
      // A truncated wide piece holds one unit less than the buffer, leaving room for the
      // terminator: with 4096 units it holds 4095 characters.
      size_t units = (indicator == SQL_NO_TOTAL || indicator >= capacity)
                         ? wideBuffer.size() - 1
                         : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
      // The MariaDB driver counts a character beyond the basic plane as one unit
      // where UTF-16 takes two, so its length falls short; the terminator it
      // writes after the text marks the true end.
      while (units < wideBuffer.size() - 1 && wideBuffer[units] != 0) ++units;
      AppendOdbcText(scratch, wideBuffer.data(), units);
      if (rc == SQL_SUCCESS) return rc;
    }
  }
  // Integer types and the converted kinds arrive through this narrow path.
  char buffer[512];
  while (true) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) return SQL_SUCCESS;
    if (!Ok(rc)) return rc;
    if (indicator == SQL_NULL_DATA) {
      isNull = true;
      return SQL_SUCCESS;
    }
    // A truncated narrow piece holds 511 bytes plus its terminator.
    const size_t got =
        (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer))
            ? sizeof buffer - 1
            : static_cast<size_t>(indicator);
    scratch.append(buffer, got);
    if (rc == SQL_SUCCESS) return rc;
  }
}

}  // namespace

bool OdbcConnection::DoRun(std::string_view sql, const DbParams* params, DbResultSet* result,
                           int64_t* rowsAffected) {
  if (h_->dbc == SQL_NULL_HDBC) return Fail("not connected", "08003", true);
  StatementHandle stmt(h_->dbc);
  if (stmt.Get() == SQL_NULL_HSTMT) {
    const Diagnostic d = ReadDiagnostic(SQL_HANDLE_DBC, h_->dbc);
    return Fail(d.message.empty() ? "no ODBC statement handle" : d.message, d.state);
  }
  // Points at the RunningGuard while the statement runs, so failFrom can tell that the caller
  // canceled; it is null while parameters are being bound.
  const RunningGuard* running = nullptr;
  auto failFrom = [&](SQLSMALLINT type, SQLHANDLE handle) {
    Diagnostic d = ReadDiagnostic(type, handle);
    // The PostgreSQL driver has the server time the statement out, which may come
    // before the watchdog.
    const bool serverTimedOut = d.message.find("statement timeout") != std::string::npos;
    // A watchdog expiry, a time-out state from the driver or the server's time-out message all
    // become one HYT00 message with the configured seconds. This is checked before the cancel case
    // because the watchdog's time-out also cancels the statement.
    if (h_->timedOut || d.state == "HYT00" || d.state == "HYT01" || serverTimedOut) {
      d.message = "the statement exceeded the command time-out of " +
                  std::to_string(CommandTimeout()) + " seconds";
      d.state = "HYT00";
    } else if (d.state == "HY008" || (running && running->Canceled())) {
      d.message = "the statement was canceled";
      d.state = "HY008";
    }
    // The connection counts as lost for an '08' state, for 57P01, or when the driver reports it
    // dead.
    bool lost = d.state.starts_with("08") || d.state == "57P01";
    if (!lost) {
      SQLUINTEGER dead = SQL_CD_FALSE;
      lost = Ok(SQLGetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
             dead == SQL_CD_TRUE;
    }
    return Fail(d.message.empty() ? "the statement failed" : d.message, d.state, lost);
  };

  // Declared outside the parameter block so that named.text and the bound values stay alive
  // through execution.
  NamedStatement named;
  std::vector<size_t> indexes;
  std::vector<BoundValue> bound;
  if (params) {
    // Always uses the plain '?' style, so each occurrence is bound separately, in text order.
    named = RewriteNamedParameters(sql, PlaceholderStyle::kQuestion);
    std::string missing;
    if (!MatchParameters(named.names, *params, indexes, missing)) {
      return Fail("no value for the parameter :" + missing, "07002");
    }
    bound.resize(named.occurrences.size());  // never resized again: bindings point into it
    for (size_t k = 0; k < named.occurrences.size(); ++k) {
      Diagnostic d;
      // Maps occurrence k to its distinct name and then to the caller's parameter: ':a, :b, :a'
      // binds the parameters for a, b and a at numbers 1, 2 and 3.
      const DbParam& p = (*params)[indexes[named.occurrences[k]]];
      if (!BindParameter(stmt.Get(), static_cast<SQLUSMALLINT>(k + 1), p, bound[k], h_->postgres,
                         d)) {
        return Fail("parameter :" + p.name + ": " + d.message, d.state);
      }
    }
    // sql now views named.text, which lives until the function returns.
    sql = named.text;
  }
  if (CommandTimeout() > 0) {
    SQLSetStmtAttr(stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(CommandTimeout())), 0);
  }

  OdbcString text = ToOdbcText(sql);
  bool resultTaken = false;
  {
    // The guard spans execution and fetching. Members are destroyed in reverse order, so on every
    // return the watchdog is disarmed first (waiting out a running callback), then running is
    // cleared, and then the guard ends.
    RunningGuard guard(*this);
    running = &guard;
    // Reset before the watchdog is armed, so a flag left by an earlier run cannot mark this one.
    h_->timedOut = false;
    h_->running = stmt.Get();
    struct ClearRunning {
      Handles& h;
      ~ClearRunning() { h.running = SQL_NULL_HSTMT; }
    } clearRunning{*h_};
    // Drivers do not all honour the query time-out; the watchdog cancels for them.
    WatchdogScope watchdog(CommandTimeout(), [this] {
      h_->timedOut = true;
      Cancel();
    });

    SQLRETURN rc = SQLExecDirectW(stmt.Get(), text.data(), static_cast<SQLINTEGER>(text.size()));
    // SQL_NO_DATA is not an error: an UPDATE or DELETE that touches no rows returns it.
    if (rc != SQL_NO_DATA && !Ok(rc)) return failFrom(SQL_HANDLE_STMT, stmt.Get());

    std::string scratch;
    std::string normalised;
    // One 4096-unit buffer is shared by all wide reads of this run.
    std::vector<SQLWCHAR> wideBuffer(4096);
    // Loops over every result of the statement. Row counts come from results without columns, only
    // the first result with columns fills the result set, and later ones are passed over.
    while (true) {
      SQLSMALLINT columns = 0;
      if (rc != SQL_NO_DATA && !Ok(SQLNumResultCols(stmt.Get(), &columns))) {
        return failFrom(SQL_HANDLE_STMT, stmt.Get());
      }
      if (columns == 0) {
        SQLLEN count = 0;
        // Only a positive count is stored, so a later count replaces an earlier one, while 0 or -1
        // from the driver leaves rowsAffected as it was.
        if (rowsAffected && rc != SQL_NO_DATA && Ok(SQLRowCount(stmt.Get(), &count)) && count > 0) {
          *rowsAffected = count;
        }
      } else if (result && !resultTaken) {
        resultTaken = true;
        std::vector<ColumnPlan> plans(static_cast<size_t>(columns));
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
          SQLWCHAR name[512];
          SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
          SQLULEN size = 0;
          if (!Ok(SQLDescribeColW(stmt.Get(), c, name, static_cast<SQLSMALLINT>(std::size(name)),
                                  &nameLength, &sqlType, &size, &digits, &nullable))) {
            return failFrom(SQL_HANDLE_STMT, stmt.Get());
          }
          SQLWCHAR typeName[128] = {};
          SQLSMALLINT typeNameLength = 0;
          // A failure leaves typeName empty; MapDeclaredType then reports unknown and the SQL type
          // decides.
          SQLColAttributeW(stmt.Get(), c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                           &typeNameLength, nullptr);
          DbColumn column;
          // nameLength is in characters here, unlike the byte counts of SQLColAttributeW.
          column.name = FromOdbcText(
              name, std::min<size_t>(static_cast<size_t>(nameLength), std::size(name) - 1));
          column.nativeType = FromOdbcText(
              typeName, std::min<size_t>(static_cast<size_t>(typeNameLength) / sizeof(SQLWCHAR),
                                         std::size(typeName) - 1));
          FieldTypeInfo info;
          // For SQLite, a recognised declared name decides. Otherwise the SQL type maps and is
          // widened for unsigned integers, and for MariaDB a TINYINT may become Boolean after one
          // catalogue lookup per such column.
          if (!h_->sqlite || !MapDeclaredType(column.nativeType, size, info)) {
            info = MapSqlType(sqlType, size, digits, column.nativeType);
            WidenUnsigned(stmt.Get(), c, sqlType, info);
            if (h_->mariadb && sqlType == SQL_TINYINT &&
                IsMariaDbBoolean(h_->dbc, stmt.Get(), static_cast<SQLUSMALLINT>(c))) {
              info = {kFtBoolean, FieldDataSize(kFtBoolean, 0)};
            }
          }
          // The plan is fixed once per column and reused for every row.
          plans[static_cast<size_t>(c - 1)] = PlanForType(info.type);
          column.type = info.type;
          column.size = info.size;
          result->AddColumn(std::move(column));
        }
        while (true) {
          const SQLRETURN fetched = SQLFetch(stmt.Get());
          if (fetched == SQL_NO_DATA) break;
          if (!Ok(fetched)) return failFrom(SQL_HANDLE_STMT, stmt.Get());
          for (SQLSMALLINT c = 1; c <= columns; ++c) {
            const ColumnPlan& plan = plans[static_cast<size_t>(c - 1)];
            bool isNull = false;
            if (!Ok(ReadCell(stmt.Get(), static_cast<SQLUSMALLINT>(c), plan, scratch, wideBuffer,
                             isNull))) {
              return failFrom(SQL_HANDLE_STMT, stmt.Get());
            }
            if (isNull) {
              result->AppendNull();
              continue;
            }
            normalised.clear();
            switch (plan.conversion) {
              case Conversion::kCopy:
              case Conversion::kBinary:
                // Text and bytes are passed on as read; continue skips the append of normalised
                // below.
                result->AppendValue(scratch);
                continue;
              case Conversion::kBoolean:
                // A BIT(1) column reads as its raw byte.
                if (scratch.size() == 1 && (scratch[0] == '\0' || scratch[0] == '\1')) {
                  scratch = scratch[0] == '\1' ? "1" : "0";
                }
                AppendBooleanForm(normalised, scratch);
                break;
              case Conversion::kDate:
                AppendDateForm(normalised, scratch);
                break;
              case Conversion::kTime:
                AppendTimeForm(normalised, scratch);
                break;
              case Conversion::kDateTime:
                AppendDateTimeForm(normalised, scratch);
                break;
              case Conversion::kDecimal:
                AppendDecimalForm(normalised, scratch);
                break;
              case Conversion::kFloat:
                AppendFloatTextForm(normalised, scratch);
                break;
            }
            result->AppendValue(normalised);
          }
          result->EndRow();
          // A false from RowAdded ends the run through FailStopped.
          if (!RowAdded(*result)) return FailStopped();
        }
      }
      // Moving on discards any rows of a result that was not fetched.
      rc = SQLMoreResults(stmt.Get());
      if (rc == SQL_NO_DATA) break;
      if (!Ok(rc)) return failFrom(SQL_HANDLE_STMT, stmt.Get());
    }
  }
  return true;
}

bool OdbcConnection::DoBegin() {
  // Turning autocommit off starts the transaction; EndTransaction turns it back on.
  const SQLRETURN rc = SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!Ok(rc)) {
    const Diagnostic d = ReadDiagnostic(SQL_HANDLE_DBC, h_->dbc);
    return Fail(d.message.empty() ? "transactions are not supported" : d.message, d.state);
  }
  return true;
}

namespace {

bool EndTransaction(SQLHDBC dbc, SQLSMALLINT completion, Diagnostic& d) {
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, completion);
  const bool ok = Ok(rc);
  if (!ok) d = ReadDiagnostic(SQL_HANDLE_DBC, dbc);
  // Autocommit is restored whether or not SQLEndTran succeeded, so the connection always leaves
  // the transaction in autocommit mode.
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

}  // namespace

bool OdbcConnection::DoCommit() {
  Diagnostic d;
  if (EndTransaction(h_->dbc, SQL_COMMIT, d)) return true;
  // A commit that failed must not leave work pending on the connection.
  Diagnostic ignored;
  EndTransaction(h_->dbc, SQL_ROLLBACK, ignored);
  // Only an '08' state marks the connection as lost; the rollback's own diagnostic is dropped.
  return Fail(d.message.empty() ? "commit failed" : d.message, d.state, d.state.starts_with("08"));
}

bool OdbcConnection::DoRollback() {
  Diagnostic d;
  if (EndTransaction(h_->dbc, SQL_ROLLBACK, d)) return true;
  return Fail(d.message.empty() ? "rollback failed" : d.message, d.state,
              d.state.starts_with("08"));
}

}  // namespace scr
