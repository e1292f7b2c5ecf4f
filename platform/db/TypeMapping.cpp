/*
 * Maps column descriptions to field type codes with their fixed data sizes. FieldDataSize gives
 * the byte size of each code. NumericFieldType picks integer, BCD or FMTBcd from precision and
 * scale. DeclaredFieldType normalises an SQL type declaration into an upper-case base name with up
 * to two numeric arguments, then tests it against name rules in a fixed order, so that earlier
 * rules shadow later ones.
 */
#include "platform/db/TypeMapping.h"

#include <cctype>
#include <string>

#include "platform/db/FieldType.h"

namespace scr {

int FieldDataSize(int type, int length) {
  switch (type) {
    case kFtString:
    case kFtFixedChar:
      // Text sizes add one byte for a terminator, and wide text takes two bytes per character: a
      // WideString of length 10 is 22.
      return length + 1;
    case kFtWideString:
      return (length + 1) * 2;
    case kFtSmallint:
    case kFtWord:
    case kFtBoolean:
      return 2;
    case kFtInteger:
    case kFtAutoInc:
    case kFtDate:
    case kFtTime:
      return 4;
    case kFtFloat:
    case kFtCurrency:
    case kFtDateTime:
    case kFtLargeint:
      return 8;
    case kFtBCD:
    case kFtFMTBcd:
      return 34;
    case kFtTimeStamp:
      return 16;
    case kFtGuid:
      return 39;
    case kFtBytes:
      return length;
    case kFtVarBytes:
      return length + 2;
    default:
      return 0;  // large objects and the rest: no fixed size
  }
}

FieldTypeInfo NumericFieldType(int precision, int scale) {
  int type = kFtFMTBcd;
  // Beyond the header's cases, a negative scale also ends at FMTBcd, because both tests require
  // scale to be at least 0.
  if (precision > 0 && precision < 10 && scale == 0) {
    type = kFtInteger;
  } else if (precision > 0 && precision <= 18 && scale >= 0 && scale <= 4) {
    type = kFtBCD;
  }
  // Length 0 is passed because none of the three possible codes depends on it.
  return {type, FieldDataSize(type, 0)};
}

namespace {

struct Declaration {
  std::string base;  // upper case, single blanks, without the arguments
  // -1 marks an argument that was not given.
  int args[2] = {-1, -1};
  bool max = false;  // "(MAX)"
};

Declaration Parse(std::string_view text) {
  Declaration d;
  size_t i = 0;
  bool blank = false;
  // Runs of blanks collapse to one and leading or trailing blanks vanish: '  double   precision '
  // becomes 'DOUBLE PRECISION'.
  while (i < text.size() && text[i] != '(') {
    const unsigned char c = static_cast<unsigned char>(text[i++]);
    if (std::isspace(c)) {
      blank = !d.base.empty();
      continue;
    }
    if (blank) d.base += ' ';
    blank = false;
    d.base += static_cast<char>(std::toupper(c));
  }
  if (i < text.size()) {
    ++i;
    int n = 0;
    std::string arg;
    for (; i < text.size() && text[i] != ')'; ++i) {
      if (text[i] == ',') {
        // Only the first two arguments are kept, each cut to nine digits so stoi stays within int;
        // an argument with no digits stays -1.
        if (n < 2 && !arg.empty()) d.args[n] = std::stoi(arg.substr(0, 9));
        ++n;
        arg.clear();
      } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
        arg += text[i];
      } else if (std::isalpha(static_cast<unsigned char>(text[i]))) {
        // Any letter inside the parentheses, as in 'MAX', sets max, and the length then counts as
        // unbounded.
        d.max = true;
      }
    }
    if (n < 2 && !arg.empty()) d.args[n] = std::stoi(arg.substr(0, 9));
  }
  // Words after the arguments ("UNSIGNED", "WITH TIME ZONE") only matter for a few.
  for (; i < text.size(); ++i) {
    // Each word after ')' is upper-cased and appended after one blank, so 'timestamp(3) with time
    // zone' gives the base 'TIMESTAMP WITH TIME ZONE'.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalpha(c)) {
      d.base += ' ';
      for (; i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])); ++i) {
        d.base += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      }
    }
  }
  return d;
}

bool Has(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}
bool Starts(const std::string& s, std::string_view part) {
  return s.starts_with(part);
}

FieldTypeInfo Make(int type, int length = 0) {
  return {type, FieldDataSize(type, length)};
}

}  // namespace

FieldTypeInfo DeclaredFieldType(std::string_view declaration, bool& known) {
  known = true;
  const Declaration d = Parse(declaration);
  const std::string& b = d.base;
  // A MAX argument or a missing or zero length gives len 0, which the later rules read as
  // unbounded.
  const int len = d.max ? 0 : (d.args[0] > 0 ? d.args[0] : 0);
  // National types are recognised by a leading N, with NUMERIC and NUMBER excluded; NCHAR(10)
  // becomes a WideString of 10.
  const bool national = Starts(b, "N") && !Starts(b, "NUMERIC") && !Starts(b, "NUMBER");

  if (b.empty()) {
    known = false;
    return {};
  }
  // Integers.
  if (Starts(b, "BIGINT") || b == "INT8" || Starts(b, "UNSIGNED BIG")) return Make(kFtLargeint);
  if (Starts(b, "SMALLINT") || b == "INT2") return Make(kFtSmallint);
  if (Starts(b, "TINYINT")) return Make(kFtWord);
  if (Starts(b, "SERIAL") || Starts(b, "BIGSERIAL")) {
    // BIGSERIAL does not start with SERIAL, so it only reaches this branch through its own test,
    // and the inner BIG check then picks Largeint.
    return Make(Starts(b, "BIG") ? kFtLargeint : kFtInteger);
  }
  // 'INT ' with a blank catches 'INT UNSIGNED', while 'INTERVAL' matches none of these tests.
  if (b == "INT" || b == "INT4" || Starts(b, "INTEGER") || Starts(b, "INT ") ||
      Starts(b, "MEDIUMINT")) {
    return Make(kFtInteger);
  }
  // Booleans.
  if (Starts(b, "BOOL") || b == "BIT" || b == "LOGICAL") return Make(kFtBoolean);
  // Date and time: TIMESTAMP and DATETIME before DATE and TIME.
  if (Starts(b, "TIMESTAMP") || Starts(b, "DATETIME") || Starts(b, "SMALLDATETIME")) {
    return Make(kFtDateTime);
  }
  if (Starts(b, "DATE")) return Make(kFtDate);
  if (Starts(b, "TIME")) return Make(kFtTime);
  // Large objects and bytes.
  if (Has(b, "BLOB") || b == "BYTEA" || b == "IMAGE" || b == "LONG RAW" || b == "LONGVARBINARY") {
    return Make(kFtBlob);
  }
  if (Starts(b, "VARBINARY") || Starts(b, "BINARY VARYING") || Starts(b, "RAW")) {
    // Without a length, a variable binary column is treated as a blob.
    return len > 0 ? Make(kFtVarBytes, len) : Make(kFtBlob);
  }
  if (Starts(b, "BINARY")) return len > 0 ? Make(kFtBytes, len) : Make(kFtBlob);
  // Text.
  if (Has(b, "CLOB") || Has(b, "TEXT") || b == "MEMO" || b == "JSON" || b == "JSONB" ||
      b == "XML" || b == "LONG" || b == "LONGVARCHAR") {
    return Make(kFtMemo);
  }
  // 'VARYING' covers 'CHARACTER VARYING'; with no length, or with MAX, the column is Memo.
  if (Has(b, "VARCHAR") || Has(b, "VARYING") || Starts(b, "STRING")) {
    if (len == 0) return Make(kFtMemo);
    return national ? Make(kFtWideString, len) : Make(kFtString, len);
  }
  if (Has(b, "CHAR")) {
    // A CHAR without a length is one character wide.
    const int fixed = len > 0 ? len : 1;
    return national ? Make(kFtWideString, fixed) : Make(kFtFixedChar, fixed);
  }
  // Approximate and exact numbers.
  if (Has(b, "REAL") || Has(b, "FLOA") || Has(b, "DOUB")) return Make(kFtFloat);
  if (Has(b, "MONEY") || b == "CURRENCY") return Make(kFtCurrency);
  // 'DEC' also matches DECIMAL. A missing scale counts as 0, and a missing precision (-1) leads
  // NumericFieldType to FMTBcd.
  if (Starts(b, "NUMERIC") || Starts(b, "DECIMAL") || Starts(b, "DEC") || Starts(b, "NUMBER")) {
    return NumericFieldType(d.args[0], d.args[1] < 0 ? 0 : d.args[1]);
  }
  if (b == "UUID" || b == "GUID" || b == "UNIQUEIDENTIFIER") return Make(kFtGuid);
  known = false;
  return {};
}

}  // namespace scr
