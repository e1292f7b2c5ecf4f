#pragma once
// The codec of the enciphered system parameters: DES in electronic-codebook mode
// with PKCS #5 padding, the ciphertext written as decimal byte values each
// followed by "%" (bytes 12 and 250 give "12%250%").
//
// The key is a process-wide setting. Its default is the built-in key that every
// program of the system shares, so files written by one program read in another;
// an installation that sets its own key must set the same one in all of them.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace scr {

using CipherKey = std::array<uint8_t, 8>;

// The built-in key.
CipherKey BuiltInCipherKey();
// Sets the process-wide key; false (and no change) for one of the DES weak keys.
bool SetCipherKey(const CipherKey& key);
CipherKey CurrentCipherKey();
// Sixteen hexadecimal digits, as a key would be written in a setting.
std::optional<CipherKey> ParseCipherKey(std::string_view hex);

class CipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TLBCipher {
 public:
  TLBCipher();  // with the process-wide key as it is now
  explicit TLBCipher(const CipherKey& key);

  // Byte strings: the plain value as stored (GB18030) and its text form.
  std::string EncipherBytes(std::string_view plain);
  // Throws CipherError for a text that does not decipher: "Ciphertext is not a
  // multiple of 8 bytes." or a pad count outside 1 to 8.
  std::string DecipherBytes(std::string_view text) const;

  // The same for UTF-8 values: the GB18030 form of the value is enciphered, so
  // values stored by programs that work in GBK read back unchanged.
  std::string EncipherText(std::string_view utf8);
  std::string DecipherText(std::string_view text) const;

  // The ciphertext bytes of the last EncipherBytes/EncipherText.
  const std::string& LastCiphertext() const { return lastCiphertext_; }

 private:
  CipherKey key_;
  std::string lastCiphertext_;
};

}  // namespace scr
