#pragma once
// Reads one request package text (UTF-8) into a TRequest. The package is read as
// far as the scanner gets; elements, attributes and operation names that are not
// known are ignored, and whatever was filled in stands.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Request.h"

namespace scr {

class RequestParser {
 public:
  // Bounds of one request: each parameter and statement costs many times its text,
  // so a package of nothing else would take memory far beyond its own size. Parse
  // and SplitStatements throw std::length_error past them; the worker then ends
  // the connection.
  static constexpr size_t kMaxParams = 65536;
  static constexpr size_t kMaxStatements = 1000000;
  // Log lines of one package (declarations, attributes of empty-element tags); one
  // line "  * ..." stands for the rest.
  static constexpr size_t kMaxLogLines = 100;

  // logPrefix goes in front of the log lines of the declaration and of
  // empty-element tags.
  explicit RequestParser(std::string logPrefix = {}) : logPrefix_(std::move(logPrefix)) {}

  TRequest Parse(std::string_view text) const;

  // The statement list of a sqlstr text: trimmed, split at each "@@" that does not
  // stand first, the items before the last "@@" trimmed, the rest as it is.
  static std::vector<std::string> SplitStatements(std::string_view text);
  // Bytes of hexadecimal text, two digits per byte, up to the first character
  // that is not a hexadecimal digit.
  static std::string DecodeHex(std::string_view hex);

 private:
  std::string logPrefix_;
};

}  // namespace scr
