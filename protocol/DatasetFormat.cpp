/*
 * Implements the value codecs of the dataset file. The field type picks an encoding, PackValue
 * turns a value's text into that encoding's bytes, and UnpackValue prints the bytes back as text.
 * PackValue keeps a packing only when unpacking it gives exactly the input; callers store any
 * other text as is. Integers, dates and date-times are zig-zag varints, times are plain varints,
 * floats are eight little-endian bytes, and text and bytes are a length varint followed by the
 * bytes.
 */
#include "protocol/DatasetFormat.h"

#include <charconv>
#include <cstring>

#include "platform/db/FieldType.h"
#include "platform/db/TextForms.h"

namespace scr::dataset {

Encoding EncodingForType(int fieldType) {
  // Binary types are tested before the switch, so they get kBytes whatever case they might also
  // match.
  if (IsBinaryFieldType(fieldType)) return Encoding::kBytes;
  switch (fieldType) {
    case kFtSmallint:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
    case kFtLargeint:
      return Encoding::kInteger;
    case kFtBoolean:
      return Encoding::kBoolean;
    case kFtFloat:
      return Encoding::kFloat;
    case kFtDate:
      return Encoding::kDate;
    case kFtTime:
      return Encoding::kTime;
    case kFtDateTime:
    case kFtTimeStamp:
      return Encoding::kDateTime;
    default:
      return Encoding::kText;  // decimals and currency stay text: they are exact that way
  }
}

// Each byte carries the low seven bits, with the high bit set while more bytes follow. For
// example, 300 (0x12C) becomes 0xAC 0x02, and any value below 128 takes one byte.
void AppendVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

bool ReadVarint(std::string_view in, size_t& pos, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos >= in.size()) return false;
    const uint8_t byte = static_cast<uint8_t>(in[pos++]);
    // The tenth byte holds only bit 63, so it may be 0 or 1. Anything larger would overflow 64
    // bits or ask for an eleventh byte.
    if (shift == 63 && byte > 1) return false;
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

namespace {

// Maps signed to unsigned so small magnitudes stay short as varints: 0, -1, 1 and -2 become 0, 1,
// 2 and 3. v >> 63 is all ones for a negative v.
uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) {
  // Reverses ZigZag: 3 gives 1 XOR -1, which is -2.
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of a year. Eras are 400-year cycles of
  // 146097 days, and 719468 shifts the count so that 1970-01-01 is day 0. For that date y becomes
  // 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool Digits(std::string_view text, size_t at, size_t count, int64_t& value) {
  value = 0;
  // Only ASCII digits are accepted, so signs and blanks fail; a field that runs past the end of
  // text fails too.
  if (at + count > text.size()) return false;
  for (size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

void AppendPadded(std::string& out, int64_t value, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  // The width is a minimum: shorter numbers get leading zeros and longer ones are kept whole.
  for (int n = static_cast<int>(end - buf); n < width; ++n) out.push_back('0');
  out.append(buf, end);
}

void AppendDate(std::string& out, int64_t days) {
  int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  CivilFromDays(days, y, m, d);
  AppendPadded(out, y, 4);
  out.push_back('-');
  AppendPadded(out, m, 2);
  out.push_back('-');
  AppendPadded(out, d, 2);
}

void AppendTime(std::string& out, int64_t seconds) {
  // Hours are not wrapped at 24, so 90000 seconds prints as 25:00:00.
  AppendPadded(out, seconds / 3600, 2);
  out.push_back(':');
  AppendPadded(out, seconds / 60 % 60, 2);
  out.push_back(':');
  AppendPadded(out, seconds % 60, 2);
}

bool ParseDate(std::string_view text, int64_t& days) {
  int64_t y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!Digits(text, 0, 4, y) || !Digits(text, 5, 2, m) || !Digits(text, 8, 2, d)) return false;
  // Days are checked only against 1..31, so a date such as 2023-02-31 still converts, to
  // 2023-03-03. PackValue's round trip then rejects it.
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

bool ParseTime(std::string_view text, int64_t& seconds) {
  int64_t h = 0, mi = 0, s = 0;
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!Digits(text, 0, 2, h) || !Digits(text, 3, 2, mi) || !Digits(text, 6, 2, s)) return false;
  // Hours may run from 00 to 99; minutes and seconds stop at 59.
  if (mi > 59 || s > 59) return false;
  seconds = h * 3600 + mi * 60 + s;
  return true;
}

void AppendUnpackedInteger(std::string& out, int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

// The packed bytes of text, before the check that they give text back.
bool PackUnchecked(Encoding encoding, std::string_view text, std::string& out) {
  switch (encoding) {
    case Encoding::kInteger: {
      int64_t v = 0;
      if (!ParseInt64(text, v)) return false;
      AppendVarint(out, ZigZag(v));
      return true;
    }
    case Encoding::kBoolean:
      if (text == "True") {
        out.push_back(1);
      } else if (text == "False") {
        out.push_back(0);
      } else {
        return false;
      }
      return true;
    case Encoding::kFloat: {
      double v = 0;
      if (!ParseDouble(text, v)) return false;
      uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      // Bytes are written low first by shifting, so the layout does not depend on the host's byte
      // order.
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
      return true;
    }
    case Encoding::kDate: {
      int64_t days = 0;
      if (!ParseDate(text, days)) return false;
      AppendVarint(out, ZigZag(days));
      return true;
    }
    case Encoding::kTime: {
      int64_t seconds = 0;
      if (!ParseTime(text, seconds)) return false;
      AppendVarint(out, static_cast<uint64_t>(seconds));
      return true;
    }
    case Encoding::kDateTime: {
      int64_t days = 0;
      int64_t seconds = 0;
      if (text.size() != 19 || text[10] != ' ') return false;
      if (!ParseDate(text.substr(0, 10), days) || !ParseTime(text.substr(11), seconds)) {
        return false;
      }
      // For example, 1970-01-02 00:00:01 is 86401 seconds. Moments before 1970 give negative
      // numbers, hence the zig-zag.
      AppendVarint(out, ZigZag(days * 86400 + seconds));
      return true;
    }
    case Encoding::kText:
    case Encoding::kBytes:
      AppendVarint(out, text.size());
      out.append(text);
      return true;
  }
  return false;
}

}  // namespace

bool PackValue(Encoding encoding, std::string_view text, std::string& out) {
  const size_t start = out.size();
  if (!PackUnchecked(encoding, text, out)) {
    // Dropping what was appended keeps the promise that nothing is added on failure.
    out.resize(start);
    return false;
  }
  if (encoding == Encoding::kText || encoding == Encoding::kBytes) return true;
  // Only a value that unpacks to the same text may stay packed.
  thread_local std::string check;
  check.clear();
  size_t pos = start;
  std::string_view view;
  bool isView = false;
  if (!UnpackValue(encoding, out, pos, check, view, isView) || check != text) {
    out.resize(start);
    return false;
  }
  return true;
}

bool UnpackValue(Encoding encoding, std::string_view in, size_t& pos, std::string& out,
                 std::string_view& view, bool& isView) {
  isView = false;
  uint64_t raw = 0;
  switch (encoding) {
    case Encoding::kText:
    case Encoding::kBytes:
      // The length is compared with the bytes left rather than added to pos, which could wrap. On
      // success out is untouched and view points into in.
      if (!ReadVarint(in, pos, raw) || raw > in.size() - pos) return false;
      view = in.substr(pos, raw);
      pos += raw;
      isView = true;
      return true;
    case Encoding::kInteger:
      if (!ReadVarint(in, pos, raw)) return false;
      AppendUnpackedInteger(out, UnZigZag(raw));
      return true;
    case Encoding::kBoolean:
      if (pos >= in.size() || static_cast<uint8_t>(in[pos]) > 1) return false;
      out += in[pos++] ? "True" : "False";
      return true;
    case Encoding::kFloat: {
      if (in.size() - pos < 8) return false;
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) {
        bits |= static_cast<uint64_t>(static_cast<uint8_t>(in[pos + i])) << (8 * i);
      }
      pos += 8;
      double v = 0;
      std::memcpy(&v, &bits, sizeof v);
      AppendFloatForm(out, v);
      return true;
    }
    case Encoding::kDate: {
      if (!ReadVarint(in, pos, raw)) return false;
      const int64_t days = UnZigZag(raw);
      if (days < -800000 || days > 3000000) return false;  // years 0 .. 9999 and a margin
      AppendDate(out, days);
      return true;
    }
    case Encoding::kTime:
      if (!ReadVarint(in, pos, raw) || raw >= 100 * 3600) return false;
      AppendTime(out, static_cast<int64_t>(raw));
      return true;
    case Encoding::kDateTime: {
      if (!ReadVarint(in, pos, raw)) return false;
      const int64_t v = UnZigZag(raw);
      // Integer division rounds toward zero, so a negative value leaves a negative remainder that
      // is moved into the day before: -1 becomes day -1 at 86399 seconds, which is 1969-12-31
      // 23:59:59.
      int64_t days = v / 86400;
      int64_t seconds = v % 86400;
      if (seconds < 0) {
        seconds += 86400;
        --days;
      }
      if (days < -800000 || days > 3000000) return false;
      AppendDate(out, days);
      out.push_back(' ');
      AppendTime(out, seconds);
      return true;
    }
  }
  return false;
}

}  // namespace scr::dataset
