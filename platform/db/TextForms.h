#pragma once
// Normalised text forms of values, so that every back end hands out the same text
// for the same value (see DbResultSet.h). Each appends to out; text that does not
// have the expected shape is appended unchanged.
#include <cstdint>
#include <string>
#include <string_view>

namespace scr {

// "2024-01-05", "2024-01-05 10:20:30", "2024-01-05T10:20:30.5+01" -> "2024-01-05".
void AppendDateForm(std::string& out, std::string_view text);
// "10:20:30.125", "10:20:30+02", "2024-01-05 10:20:30" -> "10:20:30".
void AppendTimeForm(std::string& out, std::string_view text);
// "2024-01-05T10:20:30.125+01" -> "2024-01-05 10:20:30"; a date alone gets "00:00:00".
void AppendDateTimeForm(std::string& out, std::string_view text);
// "t", "true", "1", "-1", "y", "yes", "on" (any case) -> "True"; other values -> "False".
void AppendBooleanForm(std::string& out, std::string_view text);
// Drops trailing zeros of the fraction and a bare point: "12.50" -> "12.5", "3.000" -> "3".
void AppendDecimalForm(std::string& out, std::string_view text);
// Floating point with 15 significant digits; fixed notation for 1E-5 <= |v| < 1E15,
// else "1.5E-10", "1E20".
void AppendFloatForm(std::string& out, double value);
// Parses text as a double and appends its float form; other text unchanged.
void AppendFloatTextForm(std::string& out, std::string_view text);

// Date and time from a day count and seconds, for stores that keep numbers.
// Unix seconds -> "YYYY-MM-DD HH:MM:SS".
std::string DateTimeFromUnixSeconds(int64_t seconds);
// Julian day number (fractional) -> "YYYY-MM-DD HH:MM:SS".
std::string DateTimeFromJulianDay(double julianDay);

// Strict readers for parameter binding.
bool ParseInt64(std::string_view text, int64_t& value);
bool ParseDouble(std::string_view text, double& value);
// "true"/"false" in any case, "t"/"f", "yes"/"no", "1"/"0"/"-1"; false when none.
bool ParseBoolean(std::string_view text, bool& value);
struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int fraction = 0;  // nanoseconds
  bool hasDate = false, hasTime = false;
};
// "YYYY-MM-DD", "HH:MM[:SS[.fff]]", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with 'T').
bool ParseDateTime(std::string_view text, DateTimeParts& parts);

std::string_view TrimBlanks(std::string_view text);

}  // namespace scr
