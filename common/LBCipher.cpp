#include "common/LBCipher.h"

#include <nettle/des.h>

#include <cstring>
#include <mutex>

#include "common/StringUtil.h"
#include "common/TextCodec.h"

namespace scr {
namespace {

// The built-in key, assembled from two 32-bit words, low-order word first, each
// in little-endian byte order.
constexpr uint32_t kKeyLow = 0x7A3C5E91;
constexpr uint32_t kKeyHigh = 0x2D6B8F14;

constexpr size_t kBlock = DES_BLOCK_SIZE;

std::mutex& KeyMutex() {
  static std::mutex mutex;
  return mutex;
}

CipherKey& ProcessKey() {
  static CipherKey key = BuiltInCipherKey();
  return key;
}

// A fresh key schedule per call; false for a weak key, which nettle refuses.
bool Schedule(const CipherKey& key, des_ctx& ctx) {
  return des_set_key(&ctx, key.data()) == 1;
}

}  // namespace

CipherKey BuiltInCipherKey() {
  CipherKey key{};
  for (int i = 0; i < 4; ++i) {
    key[i] = static_cast<uint8_t>(kKeyLow >> (8 * i));
    key[4 + i] = static_cast<uint8_t>(kKeyHigh >> (8 * i));
  }
  return key;
}

bool SetCipherKey(const CipherKey& key) {
  des_ctx ctx;
  if (!Schedule(key, ctx)) return false;
  std::lock_guard lock(KeyMutex());
  ProcessKey() = key;
  return true;
}

CipherKey CurrentCipherKey() {
  std::lock_guard lock(KeyMutex());
  return ProcessKey();
}

std::optional<CipherKey> ParseCipherKey(std::string_view hex) {
  hex = TrimView(hex);
  if (hex.size() != 2 * 8) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  CipherKey key{};
  for (size_t i = 0; i < key.size(); ++i) {
    const int hi = digit(hex[2 * i]);
    const int lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return key;
}

TLBCipher::TLBCipher() : key_(CurrentCipherKey()) {}

TLBCipher::TLBCipher(const CipherKey& key) : key_(key) {}

std::string TLBCipher::EncipherBytes(std::string_view plain) {
  des_ctx ctx;
  if (!Schedule(key_, ctx)) throw CipherError("The cipher key is a weak DES key.");
  const size_t pad = kBlock - plain.size() % kBlock;  // 1 to 8, a whole block when aligned
  std::string data(plain);
  data.append(pad, static_cast<char>(pad));
  lastCiphertext_.assign(data.size(), '\0');
  des_encrypt(&ctx, data.size(), reinterpret_cast<uint8_t*>(lastCiphertext_.data()),
              reinterpret_cast<const uint8_t*>(data.data()));
  std::string text;
  text.reserve(lastCiphertext_.size() * 4);
  for (unsigned char byte : lastCiphertext_) text.append(std::to_string(byte)).push_back('%');
  return text;
}

std::string TLBCipher::DecipherBytes(std::string_view text) const {
  // Each piece before a "%" is one byte (its value modulo 256); a piece that is
  // not a number is skipped. Parsing stops at a text without "%" or one that
  // starts with it, and the rest is taken as bytes unchanged.
  std::string cipher;
  for (;;) {
    const size_t at = text.find('%');
    if (at == std::string_view::npos || at == 0) break;
    if (auto value = ParseInt32(text.substr(0, at)))
      cipher.push_back(static_cast<char>(static_cast<uint32_t>(*value) & 0xFF));
    text.remove_prefix(at + 1);
  }
  cipher.append(text);
  if (cipher.empty() || cipher.size() % kBlock != 0)
    throw CipherError("Ciphertext is not a multiple of 8 bytes.");

  des_ctx ctx;
  if (!Schedule(key_, ctx)) throw CipherError("The cipher key is a weak DES key.");
  std::string plain(cipher.size(), '\0');
  des_decrypt(&ctx, cipher.size(), reinterpret_cast<uint8_t*>(plain.data()),
              reinterpret_cast<const uint8_t*>(cipher.data()));
  const auto pad = static_cast<unsigned char>(plain.back());
  if (pad < 1 || pad > kBlock) throw CipherError("Invalid padding of the ciphertext.");
  plain.resize(plain.size() - pad);
  return plain;
}

std::string TLBCipher::EncipherText(std::string_view utf8) {
  return EncipherBytes(Utf8ToGb18030(utf8));
}

std::string TLBCipher::DecipherText(std::string_view text) const {
  return Gb18030ToUtf8(DecipherBytes(text));
}

}  // namespace scr
