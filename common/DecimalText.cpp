/*
 * Adds decimal texts exactly on digit strings. Parse splits a text into sign, whole digits and
 * fraction digits. Scaled pads both operands to the same number of fraction digits, making them
 * integers of one scale, and the digit routines add or subtract those by carry and borrow. Format
 * puts the point back and trims zeros. Equal signs add magnitudes; differing signs subtract the
 * smaller magnitude from the larger and keep the larger one's sign.
 */
#include "common/DecimalText.h"

#include <algorithm>

namespace scr {

namespace {

struct Decimal {
  bool negative = false;
  std::string whole;     // digits, no leading zeros ("" for zero)
  std::string fraction;  // digits, no trailing zeros
};

std::optional<Decimal> Parse(std::string_view text) {
  Decimal d;
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) d.negative = text[at++] == '-';
  size_t digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
    d.whole += text[at];
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
      d.fraction += text[at];
  }
  // A lone "." or sign has no digit and is rejected; "5." and ".5" pass.
  if (at != text.size() || digits == 0) return std::nullopt;
  // For all zeros find_first_not_of gives npos, so the min erases every digit and zero becomes "".
  d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
  d.fraction.erase(d.fraction.find_last_not_of('0') + 1);
  // "-0.00" ends with no digits, so it is stored as plain zero.
  if (d.whole.empty() && d.fraction.empty()) d.negative = false;
  return d;
}

// Digits of the magnitude aligned to `scale` fraction digits: "12.5" at 2 -> "1250".
std::string Scaled(const Decimal& d, size_t scale) {
  return d.whole + d.fraction + std::string(scale - d.fraction.size(), '0');
}

// Compares magnitudes given as digit strings that may carry leading zeros.
int CompareDigits(const std::string& a, const std::string& b) {
  size_t width = std::max(a.size(), b.size());
  std::string pa = std::string(width - a.size(), '0') + a;
  std::string pb = std::string(width - b.size(), '0') + b;
  // Padded to equal width, string order equals numeric order.
  return pa.compare(pb) < 0 ? -1 : (pa == pb ? 0 : 1);
}

std::string AddDigits(const std::string& a, const std::string& b) {
  std::string out;
  int carry = 0;
  // The loop runs on while carry is set, so "95" + "7" gains a digit: "102".
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int sum = carry;
    if (i < a.size()) sum += a[a.size() - 1 - i] - '0';
    if (i < b.size()) sum += b[b.size() - 1 - i] - '0';
    out += char('0' + sum % 10);
    carry = sum / 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// a - b for a >= b.
std::string SubtractDigits(const std::string& a, const std::string& b) {
  std::string out;
  int borrow = 0;
  // The result keeps a's width ("100" - "99" gives "001"); Format drops the leading zeros.
  for (size_t i = 0; i < a.size(); ++i) {
    int diff =
        (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = diff < 0;
    out += char('0' + (diff + 10) % 10);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string Format(bool negative, std::string digits, size_t scale) {
  // Keeps one whole digit: "5" at scale 2 becomes "005", read as "0.05".
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string fraction = digits.substr(digits.size() - scale);
  // The limit size() - 1 leaves a single "0" when the whole part is zero.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  if (negative && out != "0") out.insert(0, "-");
  return out;
}

}  // namespace

bool IsDecimalText(std::string_view text) {
  return Parse(text).has_value();
}

std::optional<std::string> AddDecimalTexts(std::string_view a, std::string_view b) {
  auto x = Parse(a);
  auto y = Parse(b);
  if (!x || !y) return std::nullopt;
  size_t scale = std::max(x->fraction.size(), y->fraction.size());
  std::string dx = Scaled(*x, scale);
  std::string dy = Scaled(*y, scale);
  if (x->negative == y->negative) return Format(x->negative, AddDigits(dx, dy), scale);
  int order = CompareDigits(dx, dy);
  // Equal magnitudes of opposite signs give "0", never "-0".
  if (order == 0) return std::string("0");
  // "-1.5" + "0.25": scale 2 gives "150" and "025", the difference is "125", and the larger one's
  // sign makes it "-1.25".
  return order > 0 ? Format(x->negative, SubtractDigits(dx, dy), scale)
                   : Format(y->negative, SubtractDigits(dy, dx), scale);
}

}  // namespace scr
