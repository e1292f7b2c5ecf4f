#pragma once
// How a client connects to the data service: in the clear, encrypted, or encrypted
// with the service's certificate checked (its chain against a CA file or the
// system's store, and the host name). The mode names are those of QBSSLMODE.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace scr {

class TlsContext;

struct TTlsSettings {
  enum class Mode { Disable, Require, VerifyFull };

  Mode mode = Mode::Disable;
  std::string caFile;       // trusted CA certificates; empty: the system's store
  std::string certificate;  // a client certificate, for services that ask for one
  std::string key;

  // "disable", "require", "verify-full" (any letter case); nothing for other text.
  static std::optional<Mode> ParseMode(std::string_view text);
  static const char* ModeName(Mode mode);

  // The client context of these settings; nothing for Disable, and nothing with
  // error set when a file cannot be used.
  std::shared_ptr<const TlsContext> MakeContext(std::string& error) const;
};

}  // namespace scr
