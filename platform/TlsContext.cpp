/*
 * Builds the OpenSSL contexts for the two sides of the protocol's TLS connections from file names
 * and options, refusing bad input with a readable error instead of a context. Each factory clears
 * the thread's OpenSSL error queue first, so TlsErrorText reports only the failures of this call.
 * A CtxPtr owns the SSL_CTX while it is set up and frees it on any early return; release() then
 * hands it to the TlsContext, whose destructor frees it.
 */
#include "platform/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/TlsFileCheck.h"

namespace scr {
namespace {

struct CtxDeleter {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxDeleter>;

CtxPtr NewContext(const SSL_METHOD* method) {
  CtxPtr ctx(SSL_CTX_new(method));
  if (!ctx) return nullptr;
  // TLS 1.2 is the lowest version accepted; renegotiation and compression are turned off for every
  // connection of the context.
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_options(ctx.get(), SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  // Writes may end after any whole record, and a write retried after a wait may
  // come from another address with the same bytes: the socket's send loop works so.
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return ctx;
}

bool LoadOwnCertificate(SSL_CTX* ctx, const std::string& certificate, const std::string& key,
                        std::string& error) {
  // The chain file holds the own certificate first and any intermediates after it, all sent to the
  // peer.
  if (SSL_CTX_use_certificate_chain_file(ctx, certificate.c_str()) != 1) {
    error = "cannot load the certificate " + certificate + ": " + TlsErrorText();
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
    error = "cannot load the key " + key + ": " + TlsErrorText();
    return false;
  }
  // The certificate and key each loaded, but may still be of different pairs; this message is
  // written here, so the queue's entries are dropped.
  if (SSL_CTX_check_private_key(ctx) != 1) {
    error = "the key " + key + " does not belong to the certificate " + certificate;
    ERR_clear_error();
    return false;
  }
  return true;
}

// A private key that others may read, or the group may change, is refused.
bool KeyFileIsPrivate(const std::string& key, std::string& error) {
  // stat follows a symbolic link, so the mode judged is that of the file the link names.
  struct stat st {};
  if (::stat(key.c_str(), &st) != 0) {
    error = "cannot read the key " + key + ": " + std::strerror(errno);
    return false;
  }
  // For example mode 0640 passes, while 0644 (others may read) and 0660 (the group may write) are
  // refused.
  if (!TlsFileCheck::KeyModeIsPrivate(st.st_mode)) {
    error = "the key " + key + " is open to other users; allow only its owner (chmod 600)";
    return false;
  }
  return true;
}

}  // namespace

// Drains the queue oldest first, joining reasons with "; "; an error without a reason string shows
// its numeric reason. An empty queue gives "unknown TLS error".
std::string TlsErrorText() {
  std::string text;
  while (unsigned long e = ERR_get_error()) {
    const char* reason = ERR_reason_error_string(e);
    if (!text.empty()) text += "; ";
    text += reason != nullptr ? reason : "error " + std::to_string(ERR_GET_REASON(e));
  }
  return text.empty() ? std::string("unknown TLS error") : text;
}

TlsContext::~TlsContext() {
  SSL_CTX_free(ctx_);
}

std::shared_ptr<TlsContext> TlsContext::ForService(const ServiceFiles& files, std::string& error) {
  ERR_clear_error();
  if (files.certificate.empty() || files.key.empty()) {
    error = "TLS needs a certificate and a key";
    return nullptr;
  }
  // The key's mode is checked before anything is loaded, so an open key is refused even when it
  // would load.
  if (!KeyFileIsPrivate(files.key, error)) return nullptr;
  CtxPtr ctx = NewContext(TLS_server_method());
  if (!ctx) {
    error = TlsErrorText();
    return nullptr;
  }
  // Clients do not resume sessions: no tickets after the handshake.
  SSL_CTX_set_num_tickets(ctx.get(), 0);
  if (!LoadOwnCertificate(ctx.get(), files.certificate, files.key, error)) return nullptr;
  // The flag is kept in the context so that sessions know whether to act on the verify result.
  const bool verifies = !files.clientCa.empty();
  if (verifies) {
    // The client CA file serves twice: as the names sent to clients when asking for a certificate,
    // and as the trust store that checks it. The name list is freed here only when it was not
    // handed to the context.
    STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(files.clientCa.c_str());
    if (names == nullptr ||
        SSL_CTX_load_verify_locations(ctx.get(), files.clientCa.c_str(), nullptr) != 1) {
      if (names != nullptr) sk_X509_NAME_pop_free(names, X509_NAME_free);
      error = "cannot load the client CA " + files.clientCa + ": " + TlsErrorText();
      return nullptr;
    }
    SSL_CTX_set_client_CA_list(ctx.get(), names);
    // A client that shows no certificate fails the handshake instead of being let in without one.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  return std::shared_ptr<TlsContext>(new TlsContext(ctx.release(), Role::Service, verifies));
}

std::shared_ptr<TlsContext> TlsContext::ForClient(const ClientOptions& options,
                                                  std::string& error) {
  ERR_clear_error();
  CtxPtr ctx = NewContext(TLS_client_method());
  if (!ctx) {
    error = TlsErrorText();
    return nullptr;
  }
  // An empty caFile falls back to the system's default store.
  if (options.verify) {
    const bool loaded =
        options.caFile.empty()
            ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
            : SSL_CTX_load_verify_locations(ctx.get(), options.caFile.c_str(), nullptr) == 1;
    if (!loaded) {
      error = "cannot load the CA " + options.caFile + ": " + TlsErrorText();
      return nullptr;
    }
    // No verify callback: a chain that does not verify ends the handshake; the host name itself is
    // set per session.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  }
  // Certificate and key come together; either one alone is an error.
  if (!options.certificate.empty() || !options.key.empty()) {
    if (options.certificate.empty() || options.key.empty()) {
      error = "a client certificate needs its key, and a key its certificate";
      return nullptr;
    }
    if (!LoadOwnCertificate(ctx.get(), options.certificate, options.key, error)) return nullptr;
  }
  return std::shared_ptr<TlsContext>(new TlsContext(ctx.release(), Role::Client, options.verify));
}

}  // namespace scr
