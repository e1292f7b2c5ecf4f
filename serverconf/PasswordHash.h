#pragma once
// Account passwords are stored as salted Argon2id hashes in the libsodium string
// form ("$argon2id$v=19$m=8192,t=2,p=1$salt$hash"), recognised by that prefix. A
// stored value without the prefix is a legacy plain password. The cost is kept
// small (8 MiB, two passes) because many workers may check logons at once.
#include <string>
#include <string_view>

namespace scr {

// Whether stored is a hash written by HashPassword (or another Argon2 string).
bool IsPasswordHash(std::string_view stored);
// The hash string of a password; empty only when hashing failed (out of memory).
std::string HashPassword(std::string_view password);
// Compares a given password with a stored value, hash or legacy plain text (exact).
bool VerifyPassword(std::string_view stored, std::string_view given);

}  // namespace scr
