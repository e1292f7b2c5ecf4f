#pragma once
// One TLS connection over a connected, non-blocking socket descriptor that the
// caller owns and waits on. Every call does what it can without blocking and
// says what it waits for; TcpSocket does the waiting.
#include <cstddef>
#include <string>

#include "platform/TlsContext.h"

typedef struct ssl_st SSL;

namespace scr {

class TlsSession {
 public:
  enum class Status {
    Done,       // the step is complete (bytes were moved, the handshake finished)
    WantRead,   // try again once the socket is readable
    WantWrite,  // try again once the socket is writable
    Closed,     // the peer closed the connection
    Failed,     // the connection cannot go on; Failure() says why
  };

  // A client session checks the service's certificate against hostName when its
  // context verifies (a name, or an address for certificates that name addresses).
  TlsSession(const TlsContext& context, int fd, const std::string& hostName);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  Status Handshake();
  Status Read(char* dst, size_t max, size_t& got);
  Status Write(const char* src, size_t n, size_t& put);
  // Decrypted bytes waiting inside the session.
  size_t Pending() const;
  // Sends the closing alert when the handshake was done; does not wait for the peer's.
  void Shutdown();

  bool Established() const;
  // "TLSv1.3 TLS_AES_256_GCM_SHA384" once established.
  std::string Description() const;
  // After Failed: the reason, and whether it was the peer's certificate.
  const std::string& Failure() const { return failure_; }
  bool CertificateRejected() const { return certificateRejected_; }
  // errno of a failure in the socket itself (0 for a protocol failure).
  int SystemErrno() const { return sysErrno_; }

 private:
  Status Outcome(int result);

  SSL* ssl_ = nullptr;
  bool verifies_ = false;
  std::string failure_;
  bool certificateRejected_ = false;
  int sysErrno_ = 0;
};

}  // namespace scr
