#pragma once
// Checks of the files a TLS port is served with, made as the service will load
// them, so that the administrator hears of a problem before the service refuses to
// start: readable by the service's account, PEM that parses, a key that belongs to
// its certificate and that no other user may read.
#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "platform/ServiceAccount.h"

namespace scr {

class TlsFileCheck {
 public:
  enum class Problem { kNone, kUnreadable, kNotPem, kKeyMismatch, kKeyOpenToOthers };

  // Whether the account may open the file for reading (its folders searchable, the
  // file readable by owner, group or others as the account stands to it); without
  // an account, whether this process may.
  static bool ReadableBy(const std::filesystem::path& file,
                         const std::optional<ServiceAccount>& account);
  // One or more PEM certificates (a certificate chain, or the CAs of clients).
  static Problem Certificates(const std::filesystem::path& file);
  // A PEM private key that only its owner may read (the service refuses others).
  static Problem Key(const std::filesystem::path& file);
  // Whether the key belongs to the first certificate of the file.
  static Problem Pair(const std::filesystem::path& certificate, const std::filesystem::path& key);
  // The service's rule for key files: nothing for others, no writing for the group.
  static bool KeyModeIsPrivate(mode_t mode);
};

}  // namespace scr
