/*
 * Turns the text of date, time, boolean, decimal and float values into one fixed form, and parses
 * parameter text strictly. The shape checks (Digits, StartsWithDate, TimeAt) look only at
 * positions and digits, not at value ranges. Each Append function falls back to copying the text
 * when the shape does not match. The Parse functions trim blanks first and report failure instead
 * of guessing.
 */
#include "platform/db/TextForms.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scr {

namespace {

// False when the n bytes at pos would run past the end, so callers can probe without checking the
// length first.
bool Digits(std::string_view t, size_t pos, size_t n) {
  if (pos + n > t.size()) return false;
  for (size_t i = pos; i < pos + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

// "YYYY-MM-DD" at the start of text.
bool StartsWithDate(std::string_view t) {
  return Digits(t, 0, 4) && t.size() >= 10 && t[4] == '-' && Digits(t, 5, 2) && t[7] == '-' &&
         Digits(t, 8, 2);
}

// "HH:MM:SS" at pos; "HH:MM" is accepted too (seconds then "00").
bool TimeAt(std::string_view t, size_t pos, bool& withSeconds) {
  // Needs 'HH:MM' at pos; seconds count only when a ':' and two more digits follow, so '10:20:3'
  // gives withSeconds false.
  if (!(Digits(t, pos, 2) && pos + 5 <= t.size() && t[pos + 2] == ':' && Digits(t, pos + 3, 2))) {
    return false;
  }
  withSeconds = pos + 8 <= t.size() && t[pos + 5] == ':' && Digits(t, pos + 6, 2);
  return true;
}

void AppendTimeAt(std::string& out, std::string_view t, size_t pos, bool withSeconds) {
  // Copies 'HH:MM' and then either ':SS' or ':00', dropping any fraction or zone that follows.
  out.append(t.substr(pos, 5));
  if (withSeconds) {
    out.append(t.substr(pos + 5, 3));
  } else {
    out.append(":00");
  }
}

// Uses std::tolower, so the case folding follows the current C locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Turns a day count from 1970-01-01 (day 0) into year, month and day; negative counts give earlier
// dates. Traced for day 0: doe 135080, yoe 369, doy 306, mp 10, which gives day 1, month 1, and a
// year bumped by one because January and February close the cycle year, so 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

void AppendDateForm(std::string& out, std::string_view text) {
  if (StartsWithDate(text)) {
    out.append(text.substr(0, 10));
  } else {
    out.append(text);
  }
}

void AppendTimeForm(std::string& out, std::string_view text) {
  bool withSeconds = false;
  if (TimeAt(text, 0, withSeconds)) {
    AppendTimeAt(out, text, 0, withSeconds);
  } else if (StartsWithDate(text) && text.size() > 11 && TimeAt(text, 11, withSeconds)) {
    AppendTimeAt(out, text, 11, withSeconds);
  } else {
    out.append(text);
  }
}

void AppendDateTimeForm(std::string& out, std::string_view text) {
  if (!StartsWithDate(text)) {
    out.append(text);
    return;
  }
  bool withSeconds = false;
  out.append(text.substr(0, 10));
  // Only a ' ' or 'T' separator followed by a valid time is rewritten; '2024-01-05 xyz' keeps its
  // tail unchanged after the date.
  if (text.size() > 11 && (text[10] == ' ' || text[10] == 'T') && TimeAt(text, 11, withSeconds)) {
    out += ' ';
    AppendTimeAt(out, text, 11, withSeconds);
  } else if (text.size() == 10) {
    out.append(" 00:00:00");
  } else {
    out.append(text.substr(10));
  }
}

void AppendBooleanForm(std::string& out, std::string_view text) {
  bool value = false;
  // The parse result is ignored: text that is neither true nor false leaves value false and gives
  // 'False'.
  ParseBoolean(text, value);
  out.append(value ? "True" : "False");
}

void AppendDecimalForm(std::string& out, std::string_view text) {
  const size_t point = text.find('.');
  // Numbers without a point, or in exponent form, are copied as they are.
  if (point == std::string_view::npos || text.find_first_of("eE") != std::string_view::npos) {
    out.append(text);
    return;
  }
  size_t end = text.size();
  while (end > point + 1 && text[end - 1] == '0') --end;
  // When every fraction digit was zero the point goes too: for '3.000', end drops to 2 and then to
  // 1, giving '3'.
  if (end == point + 1) end = point;
  std::string_view kept = text.substr(0, end);
  // '-0.00' trims to '-0', which is written as '0'.
  if (kept == "-0") kept = "0";
  out.append(kept);
}

void AppendFloatForm(std::string& out, double value) {
  if (std::isnan(value)) {
    out.append("NAN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value > 0 ? "INF" : "-INF");
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  char buf[40];
  // d.dddddddddddddde+XX: 15 significant digits and the decimal exponent.
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string_view s(buf);
  bool negative = false;
  if (s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // The digits are the leading digit plus those after the point. For -1234.5, snprintf gives
  // '1.23450000000000e+03' after the sign, so digits become '123450000000000', trimmed to '12345',
  // with exponent 3.
  const size_t e = s.find('e');
  std::string digits;
  digits += s[0];
  digits.append(s.substr(2, e - 2));
  // atoi reads from buf itself, so the sign that was stripped from s is counted back into the
  // offset.
  const int exponent = std::atoi(buf + (negative ? 1 : 0) + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (negative) out += '-';
  // An exponent below -5, or of 15 and above, gives scientific form: 1e20 becomes '1E20' and
  // 1.5e-10 becomes '1.5E-10'.
  if (exponent < -5 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out.append(std::to_string(exponent));
    return;
  }
  if (exponent < 0) {
    out.append("0.");
    // For 0.00012 the exponent is -4, so three zeros follow '0.', giving '0.00012'.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits);
    return;
  }
  // Continuing -1234.5: intDigits is 4, so the output is '1234', then '.5', after the earlier '-'.
  // For 1.5e3, the digits '15' are padded to '1500'.
  const size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out.append(digits);
    out.append(intDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, intDigits);
    out += '.';
    out.append(digits, intDigits);
  }
}

void AppendFloatTextForm(std::string& out, std::string_view text) {
  double value = 0;
  if (ParseDouble(text, value)) {
    AppendFloatForm(out, value);
  } else {
    out.append(text);
  }
}

std::string DateTimeFromUnixSeconds(int64_t seconds) {
  // Integer division truncates toward zero, so a negative remainder is brought into range by
  // borrowing a day: -1 second gives day -1 and 86399 seconds, which is 1969-12-31 23:59:59.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int y = 0, m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return buf;
}

std::string DateTimeFromJulianDay(double julianDay) {
  // Julian day 2440587.5 is 1970-01-01 00:00:00.
  const double seconds = (julianDay - 2440587.5) * 86400.0;
  // Rounds to the nearest whole second before the split into date and time.
  return DateTimeFromUnixSeconds(static_cast<int64_t>(std::llround(seconds)));
}

bool ParseInt64(std::string_view text, int64_t& value) {
  text = TrimBlanks(text);
  // A leading '+' is dropped because from_chars accepts only '-'. The whole remaining text must be
  // consumed, so '12abc' fails, and an out-of-range value fails too.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& value) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars does not depend on the locale, so the decimal separator is always '.', and '1,5'
  // fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseBoolean(std::string_view text, bool& value) {
  text = TrimBlanks(text);
  for (std::string_view t : {"true", "t", "yes", "y", "on", "1", "-1"}) {
    if (EqualNoCase(text, t)) {
      value = true;
      return true;
    }
  }
  for (std::string_view f : {"false", "f", "no", "n", "off", "0"}) {
    if (EqualNoCase(text, f)) {
      value = false;
      return true;
    }
  }
  // A failed match still sets value to false, which AppendBooleanForm relies on.
  value = false;
  return false;
}

bool ParseDateTime(std::string_view text, DateTimeParts& p) {
  text = TrimBlanks(text);
  p = DateTimeParts{};
  size_t pos = 0;
  // Reads n digit bytes without checking them; it is only called on positions that StartsWithDate
  // or TimeAt have already checked as digits.
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  if (StartsWithDate(text)) {
    p.year = num(0, 4);
    p.month = num(5, 2);
    p.day = num(8, 2);
    p.hasDate = true;
    pos = 10;
    // A bare date is accepted after a rough range check that allows day 31 in any month, so
    // '2024-02-31' passes.
    if (pos == text.size()) return p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 31;
    if (text[pos] != ' ' && text[pos] != 'T') return false;
    ++pos;
  }
  bool withSeconds = false;
  // Without a leading date, the time must start at position 0; a bare time sets only hasTime.
  if (!TimeAt(text, pos, withSeconds)) return false;
  p.hasTime = true;
  p.hour = num(pos, 2);
  p.minute = num(pos + 3, 2);
  pos += 5;
  if (withSeconds) {
    p.second = num(pos + 1, 2);
    pos += 3;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      // Fraction digits are scaled to nanoseconds: '.5' gives 500000000. Digits beyond the ninth
      // add nothing because scale has reached 0.
      int scale = 100000000;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        p.fraction += (text[pos] - '0') * scale;
        scale /= 10;
        ++pos;
      }
    }
  }
  if (pos != text.size()) return false;
  if (p.hasDate && !(p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 31)) return false;
  // second < 61 lets a second of 60 through.
  return p.hour < 24 && p.minute < 60 && p.second < 61;
}

}  // namespace scr
