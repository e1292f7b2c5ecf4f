/*
 * Decides whether a name can go into SQL bare and quotes it otherwise, doing this part by part for
 * dotted table names.
 */
#include "service/SqlIdentifier.h"

#include "common/StringUtil.h"

namespace scr {

namespace {

bool IsNameByte(unsigned char c) {
  // Every byte from 0x80 up counts, so UTF-8 names stay plain without being decoded.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c >= 0x80;
}

}  // namespace

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(name.front());
  // E.g. "1st" or "$x" get quoted, while "x$1" stays bare.
  if ((first >= '0' && first <= '9') || first == '$') return false;
  for (const char c : name) {
    if (!IsNameByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string QuoteIdentifier(std::string_view name) {
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string TableIdentifier(std::string_view name) {
  const std::string_view trimmed = TrimView(name);
  std::string out;
  // E.g. " sales.Order Items " is trimmed and split at the dot into sales."Order Items".
  for (const std::string& part : Split(trimmed, ".")) {
    if (!out.empty()) out += '.';
    out += IsPlainIdentifier(part) ? part : QuoteIdentifier(part);
  }
  return out;
}

}  // namespace scr
