#pragma once
// Text cut into pieces, for tests of readers that take their input piece by piece.
#include <string_view>
#include <vector>

namespace scr::test {

// The pieces of text between the cuts (positions in ascending order).
inline std::vector<std::string_view> CutAt(std::string_view text, const std::vector<size_t>& cuts) {
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (const size_t cut : cuts) {
    pieces.push_back(text.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

// Cuts every step bytes.
inline std::vector<size_t> CutsEvery(size_t size, size_t step) {
  std::vector<size_t> cuts;
  for (size_t at = step; at < size; at += step) cuts.push_back(at);
  return cuts;
}

}  // namespace scr::test
