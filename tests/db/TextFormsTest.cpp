/*
 * Checks the text conversions of the database layer against fixed expectations. It covers how
 * dates, times, booleans, decimals and floating values are written as text, how strict the parsers
 * are, and how declared column types map to field type codes and sizes. It also covers how a
 * result set renders values, empty texts and nulls for each column type, and that connection
 * descriptions hide passwords. Each test feeds literal inputs and compares the output exactly.
 */
#include "platform/db/TextForms.h"

#include <gtest/gtest.h>

#include "platform/db/DbConnectionInfo.h"
#include "platform/db/DbResultSet.h"
#include "platform/db/FieldType.h"
#include "platform/db/TypeMapping.h"

namespace scr {
namespace {

// Runs an append-style form function on an empty string and returns what it wrote.
template <typename Fn>
std::string Form(Fn fn, std::string_view text) {
  std::string out;
  fn(out, text);
  return out;
}

TEST(TextFormsTest, DatesAndTimesTakeTheirFixedShapes) {
  // Date forms drop the time part. Time forms drop fractions and zones and pad missing seconds.
  // Date-time forms use a space separator and add 00:00:00 to a bare date. Decimals lose trailing
  // zeros only after the point, and -0.00 loses its sign. Float text switches to exponent form,
  // with E and no plus sign, at 0.000001 and at 16 digits, where it rounds to 15 significant
  // digits: 1234567890123456 becomes 1.23456789012346E15.
  const struct {
    void (*fn)(std::string&, std::string_view);
    const char* in;
    const char* out;
  } cases[] = {
      {AppendDateForm, "2024-01-05", "2024-01-05"},
      {AppendDateForm, "2024-01-05 10:20:30", "2024-01-05"},
      {AppendDateForm, "infinity", "infinity"},
      {AppendTimeForm, "10:20:30.125", "10:20:30"},
      {AppendTimeForm, "10:20:30+02", "10:20:30"},
      {AppendTimeForm, "10:20", "10:20:00"},
      {AppendTimeForm, "2024-01-05 10:20:30", "10:20:30"},
      {AppendDateTimeForm, "2024-01-05T10:20:30.125+01", "2024-01-05 10:20:30"},
      {AppendDateTimeForm, "2024-01-05", "2024-01-05 00:00:00"},
      {AppendDateTimeForm, "2024-01-05 10:20", "2024-01-05 10:20:00"},
      {AppendBooleanForm, "t", "True"},
      {AppendBooleanForm, "-1", "True"},
      {AppendBooleanForm, "f", "False"},
      {AppendBooleanForm, "0", "False"},
      {AppendDecimalForm, "12.50", "12.5"},
      {AppendDecimalForm, "3.000", "3"},
      {AppendDecimalForm, "-0.00", "0"},
      {AppendDecimalForm, "1200", "1200"},
      {AppendDecimalForm, "NaN", "NaN"},
      {AppendFloatTextForm, "1e+20", "1E20"},
      {AppendFloatTextForm, "1.5e-10", "1.5E-10"},
      {AppendFloatTextForm, "0.1", "0.1"},
      {AppendFloatTextForm, "0.00001", "0.00001"},
      {AppendFloatTextForm, "0.000001", "1E-6"},
      {AppendFloatTextForm, "-2.5", "-2.5"},
      {AppendFloatTextForm, "123456789012345", "123456789012345"},
      {AppendFloatTextForm, "1234567890123456", "1.23456789012346E15"},
      {AppendFloatTextForm, "0.30000000000000004", "0.3"},
      {AppendFloatTextForm, "100", "100"},
      {AppendFloatTextForm, "Infinity", "INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Form(c.fn, c.in), c.out) << c.in;
  }
  // The Julian day value is the same moment as the Unix seconds above it, so both converters must
  // agree.
  EXPECT_EQ(DateTimeFromUnixSeconds(0), "1970-01-01 00:00:00");
  EXPECT_EQ(DateTimeFromUnixSeconds(1704450030), "2024-01-05 10:20:30");
  EXPECT_EQ(DateTimeFromJulianDay(2460314.930903), "2024-01-05 10:20:30");
}

TEST(TextFormsTest, ParsersAcceptOnlyWholeValues) {
  int64_t i = 0;
  double d = 0;
  bool b = false;
  EXPECT_TRUE(ParseInt64(" 42 ", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(ParseInt64("4x", i));
  EXPECT_FALSE(ParseInt64("", i));
  EXPECT_TRUE(ParseDouble("-1.5e3", d));
  EXPECT_EQ(d, -1500);
  EXPECT_FALSE(ParseDouble("1,5", d));
  EXPECT_TRUE(ParseBoolean("TRUE", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(ParseBoolean("maybe", b));
  DateTimeParts p;
  ASSERT_TRUE(ParseDateTime("2024-01-05 10:20:30.5", p));
  EXPECT_TRUE(p.hasDate && p.hasTime);
  // The fraction is kept in nanoseconds, so .5 becomes 500000000.
  EXPECT_EQ(p.fraction, 500000000);
  ASSERT_TRUE(ParseDateTime("10:20", p));
  EXPECT_FALSE(p.hasDate);
  // A month out of range and a day-first dotted order are both rejected rather than reinterpreted.
  EXPECT_FALSE(ParseDateTime("2024-13-05", p));
  EXPECT_FALSE(ParseDateTime("05.01.2024", p));
}

TEST(TypeMappingTest, DeclaredTypesMapToFieldTypes) {
  // Sizes follow the declared length. VARCHAR(20) gives 21, nvarchar(10) gives (10+1)*2 = 22, and
  // VARBINARY(16) gives 18. NUMERIC(9) becomes an integer. NUMERIC(10,0) and DECIMAL(18,4) map to
  // kFtBCD, while DECIMAL(18,5) and bare NUMERIC map to kFtFMTBcd. A varchar or varbinary without
  // a bounded length becomes kFtMemo or kFtBlob.
  const struct {
    const char* declaration;
    int type;
    int size;
  } cases[] = {
      {"INTEGER", kFtInteger, 4},
      {"bigint", kFtLargeint, 8},
      {"SMALLINT", kFtSmallint, 2},
      {"tinyint", kFtWord, 2},
      {"VARCHAR(20)", kFtString, 21},
      {"nvarchar(10)", kFtWideString, 22},
      {"CHAR(5)", kFtFixedChar, 6},
      {"character varying(8)", kFtString, 9},
      {"varchar", kFtMemo, 0},
      {"TEXT", kFtMemo, 0},
      {"NUMERIC(10,0)", kFtBCD, 34},
      {"NUMERIC(9)", kFtInteger, 4},
      {"DECIMAL(18,4)", kFtBCD, 34},
      {"decimal(18,5)", kFtFMTBcd, 34},
      {"NUMERIC", kFtFMTBcd, 34},
      {"DOUBLE PRECISION", kFtFloat, 8},
      {"REAL", kFtFloat, 8},
      {"MONEY", kFtCurrency, 8},
      {"BOOLEAN", kFtBoolean, 2},
      {"DATE", kFtDate, 4},
      {"TIME", kFtTime, 4},
      {"DATETIME", kFtDateTime, 8},
      {"timestamp with time zone", kFtDateTime, 8},
      {"BLOB", kFtBlob, 0},
      {"BYTEA", kFtBlob, 0},
      {"VARBINARY(16)", kFtVarBytes, 18},
      {"BINARY(4)", kFtBytes, 4},
      {"varbinary(max)", kFtBlob, 0},
      {"UUID", kFtGuid, 39},
  };
  for (const auto& c : cases) {
    bool known = false;
    const FieldTypeInfo info = DeclaredFieldType(c.declaration, known);
    EXPECT_TRUE(known) << c.declaration;
    EXPECT_EQ(info.type, c.type) << c.declaration;
    EXPECT_EQ(info.size, c.size) << c.declaration;
  }
  for (const char* unknown : {"INTERVAL", "POINT", ""}) {
    // known starts as true, so the test proves that the call clears it.
    bool known = true;
    DeclaredFieldType(unknown, known);
    EXPECT_FALSE(known) << unknown;
  }
}

TEST(FieldTypeTest, NamesAndCodesMatch) {
  // Every code below kFieldTypeCount must survive the round trip through its name.
  for (int code = 0; code < kFieldTypeCount; ++code) {
    EXPECT_EQ(FieldTypeFromName(FieldTypeName(code)), code);
  }
  EXPECT_EQ(FieldTypeName(11), "ftDateTime");
  EXPECT_EQ(FieldTypeName(37), "ftFMTBcd");
  EXPECT_EQ(FieldTypeFromName("ftdatetime"), kFtUnknown);  // exact names only
  EXPECT_EQ(FieldTypeFromName("nonsense"), kFtUnknown);
}

TEST(DbResultSetTest, ValueTextFollowsTheRecordsetRules) {
  DbResultSet rs;
  const int types[] = {kFtString, kFtDate, kFtInteger, kFtBlob, kFtVariant, kFtFloat};
  // Every column is named c, so the FindColumn check below returns the first one.
  for (int type : types) rs.AddColumn({"c", type, 0, ""});
  // Row 0: values; row 1: empty texts; row 2: nulls.
  for (std::string_view v : {"a&l&t;b&g&t;&amp;", "2024-01-05", "7", "\x01\xAB", "v", "1.5"}) {
    rs.AppendValue(v);
  }
  rs.EndRow();
  for (size_t i = 0; i < std::size(types); ++i) rs.AppendValue("");
  rs.EndRow();
  for (size_t i = 0; i < std::size(types); ++i) rs.AppendNull();
  rs.EndRow();

  // An empty text stays empty in the string, date and variant columns but reads as null in the
  // integer, blob and float columns. Blob bytes appear as uppercase hex. In the string column,
  // &l&t; and &g&t; become angle brackets while &amp; is left as it is.
  const char* expected[3][6] = {
      {"a<b>&amp;", "2024-01-05", "7", "01AB", "v", "1.5"},
      {"", "", "null", "null", "", "null"},
      {"null", "null", "null", "null", "null", "null"},
  };
  for (size_t row = 0; row < 3; ++row) {
    for (size_t col = 0; col < std::size(types); ++col) {
      std::string out;
      rs.AppendValueText(out, row, col);
      EXPECT_EQ(out, expected[row][col]) << "row " << row << " column " << col;
    }
  }
  EXPECT_EQ(rs.Text(0, 3), "01AB");
  EXPECT_EQ(rs.AsInt64(0, 2), 7);
  // For a null cell, AsInt64 returns the supplied default.
  EXPECT_EQ(rs.AsInt64(2, 2, -1), -1);
  // Column lookup ignores letter case.
  EXPECT_EQ(rs.FindColumn("C"), 0);
  EXPECT_EQ(rs.FindColumn("d"), -1);
}

TEST(DbConnectionInfoTest, DescriptionsNeverShowPasswords) {
  DbConnectionInfo odbc;
  odbc.backend = DbBackend::kOdbc;
  odbc.connectionString = "DRIVER={X};UID=u;PWD=secret;Database=d";
  // Describe must hide the password whether it sits in an ODBC connection string or in the
  // PostgreSQL password and conninfo fields.
  EXPECT_EQ(odbc.Describe().find("secret"), std::string::npos) << odbc.Describe();
  DbConnectionInfo pg;
  pg.backend = DbBackend::kPostgres;
  pg.host = "h";
  pg.password = "secret";
  pg.conninfo = "password=secret";
  EXPECT_EQ(pg.Describe().find("secret"), std::string::npos) << pg.Describe();
}

}  // namespace
}  // namespace scr
