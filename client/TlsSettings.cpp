/*
 * Maps the TLS mode names to and from the enum, and turns the settings into a client context.
 */
#include "client/TlsSettings.h"

#include "common/StringUtil.h"
#include "platform/TlsContext.h"

namespace scr {

// Trims and compares without letter case against each name ModeName gives, so " Verify-Full "
// gives VerifyFull.
std::optional<TTlsSettings::Mode> TTlsSettings::ParseMode(std::string_view text) {
  for (Mode mode : {Mode::Disable, Mode::Require, Mode::VerifyFull})
    if (IEquals(Trim(text), ModeName(mode))) return mode;
  return std::nullopt;
}

const char* TTlsSettings::ModeName(Mode mode) {
  switch (mode) {
    case Mode::Require:
      return "require";
    case Mode::VerifyFull:
      return "verify-full";
    case Mode::Disable:
      break;
  }
  // Disable falls out of the switch to "disable".
  return "disable";
}

std::shared_ptr<const TlsContext> TTlsSettings::MakeContext(std::string& error) const {
  // Require encrypts without checking the certificate, and only VerifyFull sets verify.
  if (mode == Mode::Disable) return nullptr;
  TlsContext::ClientOptions options;
  options.verify = mode == Mode::VerifyFull;
  options.caFile = caFile;
  options.certificate = certificate;
  options.key = key;
  return TlsContext::ForClient(options, error);
}

}  // namespace scr
