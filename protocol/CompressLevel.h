#pragma once
// How package bodies are compressed: "auto" (the default) chooses for each body
// from its size and a sample of it; 0 to 9 is zlib's scale (0 stored blocks, 1
// fastest, 9 smallest). Every choice gives one zlib stream, which any peer inflates.
#include <optional>
#include <string>
#include <string_view>

namespace scr {

class CompressLevel {
 public:
  static constexpr int kAuto = -1;

  constexpr CompressLevel() = default;
  // level 0..9; anything else is auto.
  static constexpr CompressLevel Fixed(int level) {
    return CompressLevel(level >= 0 && level <= 9 ? level : kAuto);
  }
  // "auto" in any letter case, or one digit; blanks around are ignored. Nothing for
  // any other text.
  static std::optional<CompressLevel> Parse(std::string_view text);

  constexpr bool IsAuto() const { return level_ == kAuto; }
  // The level, or kAuto.
  constexpr int Level() const { return level_; }
  // "auto" or the digit, as conf.ini and the command line write it.
  std::string Text() const;

  constexpr bool operator==(const CompressLevel&) const = default;

 private:
  explicit constexpr CompressLevel(int level) : level_(level) {}
  int level_ = kAuto;
};

}  // namespace scr
