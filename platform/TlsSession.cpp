/*
 * Runs one TLS connection over an already connected socket descriptor. A custom BIO calls send(2)
 * and recv(2) on the descriptor directly and marks EAGAIN, EWOULDBLOCK and EINTR as retriable, so
 * a non-blocking socket makes OpenSSL return WantRead or WantWrite, which the caller answers by
 * waiting and calling the same method again. Handshake, Read and Write each clear the error queue,
 * make one OpenSSL call and map a failure through Outcome. A failure is latched in failure_: later
 * Read and Write calls return Failed at once and Shutdown sends nothing.
 */
#include "platform/TlsSession.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace scr {
namespace {

// The socket I/O of the sessions: send(2) with MSG_NOSIGNAL, so a peer that went
// away gives EPIPE instead of a signal in programs that keep SIGPIPE's default.
int DescriptorOf(BIO* bio) {
  // The descriptor is stored in the BIO's data pointer as an integer, not as an address.
  return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

bool Retriable(int err) {
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

int SocketWrite(BIO* bio, const char* data, int size) {
  // Flags of an earlier call are cleared so that a call that succeeds is not taken for one to
  // retry.
  BIO_clear_retry_flags(bio);
  const ssize_t n = ::send(DescriptorOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
  if (n < 0 && Retriable(errno)) BIO_set_retry_write(bio);
  // A result of 0 or -1 without the retry flag reaches OpenSSL as a failed write.
  return static_cast<int>(n);
}

int SocketRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  // recv returning 0 means the peer closed; OpenSSL then sees end of file.
  const ssize_t n = ::recv(DescriptorOf(bio), data, static_cast<size_t>(size), 0);
  if (n < 0 && Retriable(errno)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

// Writes go straight to the socket and nothing is buffered, so only a flush is answered with
// success; every other control request gets 0.
long SocketControl(BIO*, int command, long, void*) {
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* SocketMethod() {
  // Built once, on first use, and shared by every session; it is never freed.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "scr socket");
    BIO_meth_set_write(m, SocketWrite);
    BIO_meth_set_read(m, SocketRead);
    BIO_meth_set_ctrl(m, SocketControl);
    return m;
  }();
  return method;
}

bool IsAddress(const std::string& host) {
  // The buffer is sized for an IPv6 address, which also holds an IPv4 one.
  unsigned char buffer[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

TlsSession::TlsSession(const TlsContext& context, int fd, const std::string& hostName)
    : ssl_(SSL_new(context.Handle())), verifies_(context.Verifies()) {
  // With no SSL object the constructor stops; Handshake then fails with "cannot create a TLS
  // session".
  if (ssl_ == nullptr) return;
  BIO* bio = BIO_new(SocketMethod());
  if (bio == nullptr) {
    SSL_free(ssl_);
    ssl_ = nullptr;
    return;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  BIO_set_init(bio, 1);
  // The one BIO serves both directions and belongs to ssl_ from here on, freed with it.
  SSL_set_bio(ssl_, bio, bio);
  if (context.GetRole() == TlsContext::Role::Service) {
    SSL_set_accept_state(ssl_);
    return;
  }
  SSL_set_connect_state(ssl_);
  if (hostName.empty()) return;
  // An address literal is not sent as the server name, only checked against the certificate's
  // addresses; a name is always sent and checked only when verifying.
  if (IsAddress(hostName)) {
    if (verifies_) X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), hostName.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_, hostName.c_str());
    if (verifies_) SSL_set1_host(ssl_, hostName.c_str());
  }
}

TlsSession::~TlsSession() {
  if (ssl_ != nullptr) SSL_free(ssl_);
}

TlsSession::Status TlsSession::Outcome(int result) {
  // SSL_get_error needs the result of the call that just failed and the queue as it left it, so it
  // runs first.
  const int error = SSL_get_error(ssl_, result);
  switch (error) {
    case SSL_ERROR_WANT_READ:
      return Status::WantRead;
    case SSL_ERROR_WANT_WRITE:
      return Status::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
      ERR_clear_error();
      return Status::Closed;
    case SSL_ERROR_SYSCALL:
      // errno belongs to the failure only when OpenSSL queued no error of its own.
      sysErrno_ = ERR_peek_error() == 0 ? errno : 0;
      break;
    default:
      break;
  }
  const long verifyResult = SSL_get_verify_result(ssl_);
  // A rejected certificate is reported first, so it shows instead of the handshake error it
  // caused; certificateRejected_ tells it apart from other failures.
  if (verifies_ && verifyResult != X509_V_OK) {
    certificateRejected_ = true;
    failure_ = std::string("certificate rejected: ") + X509_verify_cert_error_string(verifyResult);
    ERR_clear_error();
  } else if (ERR_peek_error() != 0) {
    failure_ = TlsErrorText();
  } else if (sysErrno_ != 0) {
    failure_ = std::strerror(sysErrno_);
  } else {
    // Neither OpenSSL nor the system gave a reason: the connection ended without a TLS close,
    // counted as ECONNRESET.
    failure_ = "the peer closed the connection";
    sysErrno_ = ECONNRESET;
  }
  return Status::Failed;
}

TlsSession::Status TlsSession::Handshake() {
  if (ssl_ == nullptr) {
    failure_ = "cannot create a TLS session";
    return Status::Failed;
  }
  ERR_clear_error();
  const int result = SSL_do_handshake(ssl_);
  return result == 1 ? Status::Done : Outcome(result);
}

TlsSession::Status TlsSession::Read(char* dst, size_t max, size_t& got) {
  got = 0;
  if (ssl_ == nullptr || !failure_.empty()) return Status::Failed;
  ERR_clear_error();
  // On success got holds the count; more decrypted bytes may wait in Pending.
  const int result = SSL_read_ex(ssl_, dst, max, &got);
  return result == 1 ? Status::Done : Outcome(result);
}

TlsSession::Status TlsSession::Write(const char* src, size_t n, size_t& put) {
  put = 0;
  if (ssl_ == nullptr || !failure_.empty()) return Status::Failed;
  ERR_clear_error();
  // With partial writes enabled, put may be less than n after a success.
  const int result = SSL_write_ex(ssl_, src, n, &put);
  return result == 1 ? Status::Done : Outcome(result);
}

size_t TlsSession::Pending() const {
  // Decrypted bytes held inside the session do not make the socket readable, so a wait on the
  // descriptor alone would miss them.
  return ssl_ == nullptr ? 0 : static_cast<size_t>(SSL_pending(ssl_));
}

void TlsSession::Shutdown() {
  // The close notice is sent once without waiting for the peer's, and only on a connection whose
  // handshake finished and that never failed.
  if (ssl_ == nullptr || !failure_.empty() || !SSL_is_init_finished(ssl_)) return;
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

bool TlsSession::Established() const {
  return ssl_ != nullptr && SSL_is_init_finished(ssl_) == 1;
}

std::string TlsSession::Description() const {
  if (!Established()) return {};
  return std::string(SSL_get_version(ssl_)) + " " + SSL_get_cipher_name(ssl_);
}

}  // namespace scr
