#pragma once
// Blocking TCP socket with poll(2) based time-outs and the protocol's line reader.
// Lines end with the two bytes 0x0F 0x0F; bytes that arrive after a terminator
// are kept and handed out first by the next read of either kind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TcpDeliveryRate.h"

namespace scr {

// Error codes as the protocol names them, mapped from errno.
enum SocketError : int {
  kSockOk = 0,
  kSockNetDown = 10050,         // ENETDOWN
  kSockNetUnreach = 10051,      // ENETUNREACH
  kSockNetReset = 10052,        // ENETRESET
  kSockConnAborted = 10053,     // ECONNABORTED, and a wait ended by the wake descriptor
  kSockConnReset = 10054,       // ECONNRESET, EPIPE, ENOTCONN, an orderly close by the peer,
                                // and any use of a socket that is not open
  kSockTimedOut = 10060,        // a single read, send or connect that timed out
  kSockConnRefused = 10061,     // ECONNREFUSED
  kSockHostNotFound = 11001,    // the host name did not resolve
  kSockTlsFailed = 10900,       // the TLS handshake failed (TlsFailure() says why)
  kSockTlsCertificate = 10901,  // the peer's certificate was not accepted
  kSockOther = 10000,           // any other failure (errno kept in SystemErrno())
};

inline constexpr std::string_view kLineEnd{"\x0F\x0F", 2};
// Protocol lines are short (a length, a checksum, "success"); a longer run of bytes
// without a terminator is dropped up to the next terminator instead of growing the buffer.
inline constexpr size_t kMaxLineLength = 65536;

// True for 10050 to 10054: the connection is gone.
constexpr bool IsConnectionLost(int code) {
  return code >= 10050 && code <= 10054;
}

class TlsContext;
class TlsSession;

class TcpSocket {
 public:
  TcpSocket();
  explicit TcpSocket(int fd);  // takes ownership of an accepted descriptor
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Client side: resolves host (name or address) and connects within timeoutMs; with
  // a TLS context set, the handshake runs within the same time and checks host.
  bool Connect(const std::string& host, uint16_t port, int timeoutMs = 10000);
  // Server side: binds host ("0.0.0.0" for every IPv4 address) and port (0 = any), listens.
  bool Listen(const std::string& host, uint16_t port, int backlog = 128);
  // The bound port (after Listen with port 0).
  uint16_t LocalPort() const;
  // Waits up to timeoutMs for a connection; an invalid socket when none came.
  TcpSocket Accept(int timeoutMs);

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close();
  // Peer's address as dotted text, "" when unknown.
  std::string PeerAddress() const;

  // Readable: buffered bytes wait, or the descriptor becomes readable within timeoutMs
  // (a peer's close counts as readable). Writable within timeoutMs.
  bool CanRead(int timeoutMs);
  bool CanWrite(int timeoutMs);

  // The bytes before the next 0x0F 0x0F, waiting at most timeoutMs for more data.
  // Returns "" when no complete line came (the partial bytes stay buffered).
  std::string RecvLine(int timeoutMs);
  // The next byte to be read, left in place; -1 when none has arrived (what waits is
  // taken in without waiting).
  int PeekByte();
  // Up to max bytes, buffered bytes first; waits at most timeoutMs when none are
  // buffered. Returns the count, 0 when nothing came (time-out or error).
  size_t RecvBuffer(char* dst, size_t max, int timeoutMs);
  // One send call of at most n bytes (MSG_NOSIGNAL); returns what the kernel took,
  // or -1 with LastError set. Honours the send time-out.
  long SendBuffer(const char* src, size_t n);
  // One send call of at most n bytes that does not wait: what the kernel took at
  // once, 0 when it took nothing (or the connection is encrypted, whose records
  // go through SendBuffer), -1 with LastError set when the connection failed.
  long SendNow(const char* src, size_t n);
  // Sends all of text (a line's bytes plus kLineEnd when asLine).
  bool SendText(std::string_view text, bool asLine = false);

  // Kept by the object and applied again to every socket it opens, so they may be
  // set before Connect (buffer sizes must be, to take effect on the handshake).
  void SetSendTimeout(int ms);
  void SetRecvTimeout(int ms);
  void SetBufferSizes(int bytes);
  // What the kernel measured of the connection's delivery rate lately.
  std::optional<TcpDeliveryRate> DeliveryRate() const { return ReadTcpDeliveryRate(fd_); }
  // A descriptor (an eventfd) polled beside the socket in every wait, the connect's
  // included: once it is readable, each wait ends at once with kSockConnAborted. The
  // caller owns it; -1 (the default) waits on the socket alone. Sends then wait for
  // the socket to become writable instead of blocking inside send(2).
  void SetWakeFd(int fd) { wakeFd_ = fd; }

  // TLS. A context set before Connect (client) or on an accepted socket (service)
  // makes the connection speak TLS; nothing is read or sent in the clear then. An
  // accepted socket runs its handshake with HandshakeTls, on the thread that serves it.
  void SetTls(std::shared_ptr<const TlsContext> context);
  bool TlsExpected() const { return tlsContext_ != nullptr; }
  // Runs (or goes on with) the handshake for at most timeoutMs. True once it is done;
  // false with kSockTimedOut while it needs more time (call again), with
  // kSockTlsFailed or kSockTlsCertificate and TlsFailure() when it failed.
  bool HandshakeTls(int timeoutMs, const std::string& hostName = {});
  bool IsEncrypted() const;
  // Protocol and cipher of an encrypted connection ("TLSv1.3 TLS_AES_128_GCM_SHA256").
  std::string TlsDescription() const;
  const std::string& TlsFailure() const { return tlsFailure_; }

  // Last error of this socket as a protocol code (0 when the last call succeeded,
  // 10060 after a read that timed out); errno of the last failure.
  int LastError() const { return lastError_; }
  int SystemErrno() const { return sysErrno_; }
  void ClearError() { lastError_ = 0; }

 private:
  void SetError(int err);  // from an errno value
  void SetCode(int code, int err = 0);
  void ApplyOptions();
  bool FillFromSocket(int timeoutMs);  // appends to pending_; false on time-out or error
  // One read of at most max bytes, waiting at most timeoutMs (not at all right after
  // CanRead saw the socket readable); the count, or 0 with the error set.
  size_t ReadSome(char* dst, size_t max, int timeoutMs);
  size_t ReadTls(char* dst, size_t max, int timeoutMs);
  long SendTls(const char* src, size_t n);
  // A wait that ended without the socket being ready (woken, timed out, failed):
  // sets the error and says so; false when rev reports readiness.
  bool WaitEndedEmpty(int rev);
  // The session failed in the middle of the connection: it is lost.
  void TlsBroken();
  bool TlsRequiredButMissing();
  bool TakeLine(std::string& line);  // a complete line out of pending_, if there is one
  size_t Buffered() const { return pending_.size() - pendingPos_; }
  // PollOne beside the wake descriptor: the socket's revents, 0 on time-out, -1 on
  // error (errno set), kWoken when the wake descriptor ended the wait.
  static constexpr int kWoken = -2;
  int Wait(int fd, short events, int timeoutMs) const;

  int fd_ = -1;
  int lastError_ = 0;
  int sysErrno_ = 0;
  int sendTimeoutMs_ = 0;  // 0: no send time-out
  int recvTimeoutMs_ = 0;
  int bufferBytes_ = 0;  // 0: the system's default sizes
  int wakeFd_ = -1;
  std::string pending_;  // bytes received but not yet handed out
  size_t pendingPos_ = 0;
  size_t scanPos_ = 0;       // pending_ before this offset holds no terminator
  bool discarding_ = false;  // inside an over-long line, dropping bytes to its terminator
  bool readable_ = false;    // CanRead saw the socket readable and nothing was read since
  std::shared_ptr<const TlsContext> tlsContext_;
  std::unique_ptr<TlsSession> tls_;
  std::string tlsFailure_;
};

}  // namespace scr
