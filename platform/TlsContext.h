#pragma once
// The settings of one side of TLS connections: its own certificate and key, the
// certificates it trusts for the peer and whether the peer must show one. TLS 1.2
// and 1.3 only. One context serves any number of connections at once.
#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace scr {

class TlsContext {
 public:
  enum class Role { Service, Client };

  struct ServiceFiles {
    std::string certificate;  // PEM chain, the service's certificate first
    std::string key;          // PEM private key
    std::string clientCa;     // when set, a client must show a certificate signed by it
  };

  struct ClientOptions {
    // Check the service's certificate (chain and host name); off encrypts only.
    bool verify = true;
    std::string caFile;       // trusted certificates; empty: the system's store
    std::string certificate;  // a certificate to show the service, with its key
    std::string key;
  };

  // A context, or nothing with error set (a file that cannot be read, a key that
  // does not match its certificate).
  static std::shared_ptr<TlsContext> ForService(const ServiceFiles& files, std::string& error);
  static std::shared_ptr<TlsContext> ForClient(const ClientOptions& options, std::string& error);

  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  Role GetRole() const { return role_; }
  bool Verifies() const { return verifies_; }
  SSL_CTX* Handle() const { return ctx_; }

 private:
  TlsContext(SSL_CTX* ctx, Role role, bool verifies)
      : ctx_(ctx), role_(role), verifies_(verifies) {}

  SSL_CTX* ctx_;
  Role role_;
  bool verifies_;
};

// The text of OpenSSL's most recent errors of this thread (and clears them).
std::string TlsErrorText();

}  // namespace scr
