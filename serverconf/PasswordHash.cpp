/*
 * Hashes and checks account passwords with libsodium's Argon2id string API, initialising the
 * library once on first use.
 */
#include "serverconf/PasswordHash.h"

#include <sodium.h>

namespace scr {

namespace {

constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 8u * 1024u * 1024u;

bool SodiumReady() {
  // A function-local static runs sodium_init once, even when several first calls arrive
  // concurrently.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) {
  return stored.starts_with("$argon2id$") || stored.starts_with("$argon2i$");
}

std::string HashPassword(std::string_view password) {
  if (!SodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return {};
  }
  return out;
}

bool VerifyPassword(std::string_view stored, std::string_view given) {
  if (!IsPasswordHash(stored)) return stored == given;
  if (!SodiumReady() || stored.size() >= crypto_pwhash_STRBYTES) return false;
  // The zero-filled buffer supplies the NUL terminator the verify call expects. Values too long to
  // fit alongside it were refused above.
  char hash[crypto_pwhash_STRBYTES] = {};
  stored.copy(hash, stored.size());
  return crypto_pwhash_str_verify(hash, given.data(), given.size()) == 0;
}

}  // namespace scr
