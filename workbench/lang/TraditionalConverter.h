#pragma once
// Simplified to traditional Chinese for the traditional language mode: OpenCC's
// s2t conversion of UTF-8 text. Plain ASCII passes through unchanged; when the
// conversion data cannot be opened the text is returned as it is.
#include <string>
#include <string_view>

namespace scr {

class TTraditionalConverter {
 public:
  TTraditionalConverter();
  ~TTraditionalConverter();
  TTraditionalConverter(const TTraditionalConverter&) = delete;
  TTraditionalConverter& operator=(const TTraditionalConverter&) = delete;

  bool Ready() const { return handle_ != nullptr; }
  // Not for concurrent use: callers serialise (the language lock does).
  std::string Convert(std::string_view utf8) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace scr
