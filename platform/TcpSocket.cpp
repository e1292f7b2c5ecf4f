/*
 * Wraps a TCP descriptor with timeouts, an optional wake descriptor and optional TLS, and keeps a
 * read-ahead buffer for line reading. Each operation records its outcome as a kSock code in
 * lastError_ and the errno behind it in sysErrno_ instead of throwing. Received bytes go through
 * pending_: FillFromSocket appends what ReadSome or ReadTls fetch, and TakeLine and RecvBuffer
 * hand it out by advancing pendingPos_. Every wait goes through Wait, which also watches wakeFd_
 * when one is set, so that a readable wake descriptor ends the wait with kWoken. A socket given a
 * TLS context must finish HandshakeTls before any byte moves; Connect runs the handshake itself.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/TlsContext.h"
#include "platform/TlsSession.h"

namespace scr {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes asked of the kernel per read while looking for a line; what follows the
// line (usually the body) stays buffered for the next read.
constexpr size_t kFillChunk = 65536;

// Clamps a passed deadline to 0, which makes poll return at once.
int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// poll(2) on one descriptor, restarted after signals with the time that is left.
// Returns the revents, 0 on time-out, -1 on error (errno set).
int PollOne(int fd, short events, int timeoutMs) {
  // A negative time-out waits forever and leaves the deadline unused.
  const bool forever = timeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, forever ? -1 : MillisLeft(deadline));
    if (r > 0) return p.revents;
    if (r == 0) return 0;
    // After a signal the same deadline is kept, so repeated signals do not extend the wait.
    if (errno != EINTR) return -1;
  }
}

// poll(2) on a descriptor and a wake descriptor; like PollOne, and -2 when the wake
// descriptor is readable.
int PollWithWake(int fd, short events, int wakeFd, int timeoutMs) {
  const bool forever = timeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(p, 2, forever ? -1 : MillisLeft(deadline));
    // The wake descriptor wins even when fd is ready as well, and any revents on it, error or
    // hang-up included, count as a wake.
    if (r > 0) return p[1].revents != 0 ? -2 : p[0].revents;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int PendingSocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof(err);
  // SO_ERROR reads and clears the socket's pending error; when getsockopt itself fails, its own
  // errno is returned.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

struct AddrInfoDeleter {
  void operator()(addrinfo* ai) const { ::freeaddrinfo(ai); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// Listening resolves IPv4 only, and AI_PASSIVE with an empty host gives the wildcard address;
// connecting takes any family that AI_ADDRCONFIG finds configured on this machine. Null on any
// failure, the resolver's error dropped.
AddrInfoPtr Resolve(const std::string& host, uint16_t port, bool passive) {
  addrinfo hints{};
  hints.ai_family = passive ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : AI_ADDRCONFIG;
  const std::string service = std::to_string(port);
  addrinfo* list = nullptr;
  const char* node = host.empty() ? nullptr : host.c_str();
  if (::getaddrinfo(node, service.c_str(), &hints, &list) != 0) return nullptr;
  return AddrInfoPtr(list);
}

}  // namespace

TcpSocket::TcpSocket() = default;

// An adopted descriptor, as from Accept, gets the options here.
TcpSocket::TcpSocket(int fd) : fd_(fd) {
  ApplyOptions();
}

TcpSocket::~TcpSocket() {
  Close();
}

// Delegates to the assignment, starting from the default members.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept {
  *this = std::move(other);
}

// wakeFd_ is copied, not taken: Close never closes it, so both objects may point at it; the TLS
// context is shared.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    lastError_ = other.lastError_;
    sysErrno_ = other.sysErrno_;
    sendTimeoutMs_ = other.sendTimeoutMs_;
    recvTimeoutMs_ = other.recvTimeoutMs_;
    bufferBytes_ = other.bufferBytes_;
    wakeFd_ = other.wakeFd_;
    pending_ = std::move(other.pending_);
    pendingPos_ = std::exchange(other.pendingPos_, 0);
    scanPos_ = std::exchange(other.scanPos_, 0);
    discarding_ = std::exchange(other.discarding_, false);
    readable_ = std::exchange(other.readable_, false);
    tlsContext_ = other.tlsContext_;
    tls_ = std::move(other.tls_);
    tlsFailure_ = std::move(other.tlsFailure_);
    // A moved-from string has no promised content, so the source's buffer is emptied explicitly.
    other.pending_.clear();
  }
  return *this;
}

// The TLS session shuts down before its descriptor closes. Timeouts, buffer size, wake descriptor,
// TLS context and the last code are kept for a later Connect.
void TcpSocket::Close() {
  if (tls_) {
    tls_->Shutdown();
    tls_.reset();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  pending_.clear();
  pendingPos_ = 0;
  scanPos_ = 0;
  discarding_ = false;
  readable_ = false;
}

int TcpSocket::Wait(int fd, short events, int timeoutMs) const {
  return wakeFd_ < 0 ? PollOne(fd, events, timeoutMs)
                     : PollWithWake(fd, events, wakeFd_, timeoutMs);
}

void TcpSocket::SetCode(int code, int err) {
  lastError_ = code;
  sysErrno_ = err;
}

void TcpSocket::SetError(int err) {
  // Unlisted errno values give kSockOther, the errno kept in sysErrno_; 0 gives kSockOk.
  int code = kSockOther;
  switch (err) {
    case 0:
      code = kSockOk;
      break;
    case ENETDOWN:
      code = kSockNetDown;
      break;
    case ENETUNREACH:
      code = kSockNetUnreach;
      break;
    case ENETRESET:
      code = kSockNetReset;
      break;
    case ECONNABORTED:
      code = kSockConnAborted;
      break;
    case ECONNRESET:
    case EPIPE:
    case ENOTCONN:
    case EBADF:
      code = kSockConnReset;
      break;
    case ETIMEDOUT:
    case EAGAIN:
      code = kSockTimedOut;
      break;
    case ECONNREFUSED:
      code = kSockConnRefused;
      break;
    default:
      break;
  }
  SetCode(code, err);
}

void TcpSocket::ApplyOptions() {
  if (fd_ < 0) return;
  // Length line, body and trailer go out as separate sends; without this the
  // delayed acknowledgement of the peer would hold back the body.
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  // Buffer sizes only when set above 0; setsockopt results are not checked.
  if (bufferBytes_ > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bufferBytes_, sizeof(bufferBytes_));
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferBytes_, sizeof(bufferBytes_));
  }
  // 2500 ms becomes 2 s and 500000 us; 0 sets no kernel time-out at all, so blocking calls wait
  // forever.
  timeval snd{sendTimeoutMs_ / 1000, (sendTimeoutMs_ % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof(snd));
  timeval rcv{recvTimeoutMs_ / 1000, (recvTimeoutMs_ % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof(rcv));
}

void TcpSocket::SetSendTimeout(int ms) {
  // An open socket already has sendTimeoutMs_ (ApplyOptions): no call for the same value.
  if (fd_ >= 0 && std::max(ms, 0) == sendTimeoutMs_) return;
  sendTimeoutMs_ = std::max(ms, 0);
  if (fd_ < 0) return;
  timeval tv{sendTimeoutMs_ / 1000, (sendTimeoutMs_ % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

void TcpSocket::SetRecvTimeout(int ms) {
  recvTimeoutMs_ = std::max(ms, 0);
  if (fd_ < 0) return;
  timeval tv{recvTimeoutMs_ / 1000, (recvTimeoutMs_ % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
}

void TcpSocket::SetBufferSizes(int bytes) {
  bufferBytes_ = std::max(bytes, 0);
  ApplyOptions();
}

bool TcpSocket::Connect(const std::string& host, uint16_t port, int timeoutMs) {
  // Any previous connection is dropped first.
  Close();
  tlsFailure_.clear();
  AddrInfoPtr list = Resolve(host, port, false);
  if (!list) {
    SetCode(kSockHostNotFound);
    return false;
  }
  // One deadline covers every address tried and the TLS handshake.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  // The error of the first address that failed is reported; ETIMEDOUT when none was tried.
  int firstErr = ETIMEDOUT;
  bool tried = false;
  for (addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
    // Non-blocking, so the handshake can be bounded by a poll.
    int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      if (!tried) firstErr = errno;
      tried = true;
      continue;
    }
    // fd_ is set early so ApplyOptions and Wait act on this descriptor.
    fd_ = fd;
    ApplyOptions();  // buffer sizes before the handshake
    int err = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      // After EINTR the connect goes on in the background, so it is waited for like EINPROGRESS.
      if (err == EINPROGRESS || err == EINTR) {
        int rev = Wait(fd, POLLOUT, MillisLeft(deadline));
        if (rev == kWoken) {
          ::close(fd);
          fd_ = -1;
          SetCode(kSockConnAborted, ECANCELED);
          return false;
        }
        // A ready socket tells its result through SO_ERROR; 0 from the wait is a time-out, a
        // negative result the poll's errno.
        err = rev > 0 ? PendingSocketError(fd) : (rev == 0 ? ETIMEDOUT : errno);
        // A reset after the handshake means the connection was made and is lost
        // already (a refusal reads ECONNREFUSED): the next read or send reports it.
        if (err == ECONNRESET) err = 0;
      }
    }
    // A failed handshake ends Connect without trying the next address; its code and errno are kept
    // across Close.
    if (err == 0 && tlsContext_) {
      if (HandshakeTls(MillisLeft(deadline), host)) return true;
      const int code = lastError_, sysErr = sysErrno_;
      Close();
      SetCode(code, sysErr);
      return false;
    }
    // A plain connection goes back to blocking, where the kernel time-outs apply.
    if (err == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      SetCode(kSockOk);
      return true;
    }
    if (!tried) firstErr = err;
    tried = true;
    ::close(fd);
    fd_ = -1;
    // No further address once the deadline has passed.
    if (MillisLeft(deadline) == 0) break;
  }
  SetError(firstErr);
  return false;
}

bool TcpSocket::Listen(const std::string& host, uint16_t port, int backlog) {
  Close();
  AddrInfoPtr list = Resolve(host == "0.0.0.0" ? std::string() : host, port, true);
  if (!list) {
    SetCode(kSockHostNotFound);
    return false;
  }
  // Only the first resolved address is used.
  int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(errno);
    return false;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (::bind(fd, list->ai_addr, list->ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
    SetError(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  SetCode(kSockOk);
  return true;
}

uint16_t TcpSocket::LocalPort() const {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  // 0 when closed or unbound; after Listen with port 0 it reads the port the kernel chose.
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

// Waits with PollOne, so the wake descriptor does not end it. Failures return an empty socket and
// leave their code on this listener; the accepted socket starts with its own defaults, not this
// socket's time-outs, buffer size, wake descriptor or TLS context.
TcpSocket TcpSocket::Accept(int timeoutMs) {
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return TcpSocket();
  }
  int rev = PollOne(fd_, POLLIN, timeoutMs);
  if (rev <= 0) {
    if (rev == 0)
      SetCode(kSockTimedOut);
    else
      SetError(errno);
    return TcpSocket();
  }
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    SetError(errno);
    return TcpSocket();
  }
  SetCode(kSockOk);
  return TcpSocket(fd);
}

std::string TcpSocket::PeerAddress() const {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  // Numeric text, or empty when unconnected or of another family.
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  const void* addr = nullptr;
  if (ss.ss_family == AF_INET)
    addr = &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr;
  else if (ss.ss_family == AF_INET6)
    addr = &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr;
  if (addr == nullptr || ::inet_ntop(ss.ss_family, addr, text, sizeof(text)) == nullptr) return "";
  return text;
}

bool TcpSocket::CanRead(int timeoutMs) {
  // Bytes already buffered make it readable without any wait.
  if (Buffered() > 0) return true;
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return false;
  }
  if (tls_) {
    // Readable means decrypted bytes wait: records that carry none do not count.
    if (FillFromSocket(timeoutMs)) return true;
    if (lastError_ == kSockTimedOut) {
      SetCode(kSockOk);
      return false;
    }
    // A wake keeps its code and answers false.
    if (lastError_ == kSockConnAborted && sysErrno_ == ECANCELED) return false;
    // A close or a failure counts as readable: the read that follows reports it.
    SetCode(kSockOk);
    return true;
  }
  int rev = Wait(fd_, POLLIN, timeoutMs);
  if (rev == kWoken) {
    SetCode(kSockConnAborted, ECANCELED);
    return false;
  }
  if (rev < 0) {
    SetError(errno);
    return false;
  }
  if (rev & POLLNVAL) {
    SetCode(kSockConnReset, EBADF);
    return false;
  }
  // An error or a hang-up counts as readable: the read that follows reports it.
  SetCode(kSockOk);
  // Lets the next ReadSome skip its own poll.
  readable_ = rev != 0;
  return rev != 0;
}

bool TcpSocket::CanWrite(int timeoutMs) {
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return false;
  }
  int rev = Wait(fd_, POLLOUT, timeoutMs);
  if (rev == kWoken) {
    SetCode(kSockConnAborted, ECANCELED);
    return false;
  }
  if (rev < 0) {
    SetError(errno);
    return false;
  }
  if (rev & POLLNVAL) {
    SetCode(kSockConnReset, EBADF);
    return false;
  }
  // Unlike CanRead, an error or hang-up answers false here, coded from SO_ERROR, or ECONNRESET
  // when none is pending.
  if (rev & (POLLERR | POLLHUP)) {
    int err = PendingSocketError(fd_);
    SetError(err != 0 ? err : ECONNRESET);
    return false;
  }
  SetCode(kSockOk);
  return rev != 0;
}

bool TcpSocket::FillFromSocket(int timeoutMs) {
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return false;
  }
  // Drop what was handed out, keeping offsets relative to the first unread byte.
  if (pendingPos_ > 0 && (pendingPos_ == pending_.size() || pendingPos_ >= kFillChunk)) {
    pending_.erase(0, pendingPos_);
    scanPos_ -= std::min(scanPos_, pendingPos_);
    pendingPos_ = 0;
  }
  // Received into a buffer of the thread and appended as far as it came: growing
  // pending_ by a whole chunk first would fill 64 KiB for every short line.
  thread_local const std::unique_ptr<char[]> scratch =
      std::make_unique_for_overwrite<char[]>(kFillChunk);
  // One 64 KiB scratch buffer per thread, shared by every socket that thread uses; on failure
  // ReadSome has set the code.
  const size_t n = ReadSome(scratch.get(), kFillChunk, timeoutMs);
  if (n == 0) return false;
  pending_.append(scratch.get(), n);
  return true;
}

size_t TcpSocket::ReadSome(char* dst, size_t max, int timeoutMs) {
  if (TlsRequiredButMissing()) return 0;
  if (tls_) return ReadTls(dst, max, timeoutMs);
  // Right after CanRead said so, the socket is known to be readable.
  int rev = readable_ ? POLLIN : Wait(fd_, POLLIN, timeoutMs);
  readable_ = false;
  if (WaitEndedEmpty(rev)) return 0;
  ssize_t n;
  do {
    // MSG_DONTWAIT keeps recv from blocking; an EAGAIN is reported as a time-out.
    n = ::recv(fd_, dst, max, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    SetCode(kSockOk);
    return static_cast<size_t>(n);
  }
  if (n == 0)
    SetCode(kSockConnReset);  // orderly close by the peer: nothing more will come
  else
    SetError(errno == EWOULDBLOCK ? EAGAIN : errno);
  return 0;
}

size_t TcpSocket::ReadTls(char* dst, size_t max, int timeoutMs) {
  readable_ = false;
  // A negative time-out waits forever; the deadline covers all the waits for one record.
  const bool forever = timeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  for (;;) {
    size_t got = 0;
    // Done may return fewer bytes than max.
    const TlsSession::Status status = tls_->Read(dst, max, got);
    if (status == TlsSession::Status::Done) {
      SetCode(kSockOk);
      return got;
    }
    if (status == TlsSession::Status::Closed) {
      SetCode(kSockConnReset);
      return 0;
    }
    if (status == TlsSession::Status::Failed) {
      TlsBroken();
      return 0;
    }
    // A record arrives in pieces: wait for the rest within the time that is left.
    const short events = status == TlsSession::Status::WantWrite ? POLLOUT : POLLIN;
    const int rev = Wait(fd_, events, forever ? -1 : MillisLeft(deadline));
    if (WaitEndedEmpty(rev)) return 0;
  }
}

long TcpSocket::SendTls(const char* src, size_t n) {
  // A send time-out of 0 waits forever, as the kernel's does for plain sockets.
  const bool forever = sendTimeoutMs_ <= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
  short events = POLLOUT;
  for (;;) {
    // Waiting first lets the wake descriptor end a send as it ends every wait.
    const int rev = Wait(fd_, events, forever ? -1 : MillisLeft(deadline));
    if (WaitEndedEmpty(rev)) return -1;
    size_t put = 0;
    // Returns how much the session took, which may be less than n; SendText loops for the rest.
    const TlsSession::Status status = tls_->Write(src, n, put);
    switch (status) {
      case TlsSession::Status::Done:
        SetCode(kSockOk);
        return static_cast<long>(put);
      case TlsSession::Status::WantRead:
        events = POLLIN;
        break;
      case TlsSession::Status::WantWrite:
        events = POLLOUT;
        break;
      case TlsSession::Status::Closed:
        SetCode(kSockConnReset);
        return -1;
      case TlsSession::Status::Failed:
        TlsBroken();
        return -1;
    }
  }
}

// True when the wait gave nothing to act on (wake, time-out or error), with the code set; false
// for ready revents.
bool TcpSocket::WaitEndedEmpty(int rev) {
  if (rev == kWoken)
    SetCode(kSockConnAborted, ECANCELED);
  else if (rev == 0)
    SetCode(kSockTimedOut);
  else if (rev < 0)
    SetError(errno);
  else
    return false;
  return true;
}

void TcpSocket::TlsBroken() {
  tlsFailure_ = tls_->Failure();
  const int err = tls_->SystemErrno();
  SetError(err);
  // Whatever the reason, the session cannot go on: the connection is lost.
  if (!IsConnectionLost(lastError_)) SetCode(kSockConnReset, err != 0 ? err : EPROTO);
}

// A connection meant for TLS whose session is not there (never made, or failed)
// carries nothing: no byte goes out or in readable by others.
bool TcpSocket::TlsRequiredButMissing() {
  if (!tlsContext_ || tls_) return false;
  SetCode(kSockTlsFailed);
  return true;
}

void TcpSocket::SetTls(std::shared_ptr<const TlsContext> context) {
  tlsContext_ = std::move(context);
}

bool TcpSocket::HandshakeTls(int timeoutMs, const std::string& hostName) {
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return false;
  }
  if (!tlsContext_) {
    tlsFailure_ = "no TLS settings";
    SetCode(kSockTlsFailed);
    return false;
  }
  if (!tls_) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // A session made once is kept, so a later call resumes its handshake.
    tls_ = std::make_unique<TlsSession>(*tlsContext_, fd_, hostName);
    tlsFailure_.clear();
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    const TlsSession::Status status = tls_->Handshake();
    if (status == TlsSession::Status::Done) {
      SetCode(kSockOk);
      return true;
    }
    if (status == TlsSession::Status::Closed || status == TlsSession::Status::Failed) {
      tlsFailure_ =
          status == TlsSession::Status::Closed ? "the peer closed the connection" : tls_->Failure();
      // A rejected certificate gets its own code.
      const int code = tls_->CertificateRejected() ? kSockTlsCertificate : kSockTlsFailed;
      const int err = tls_->SystemErrno();
      // Without a session, TlsRequiredButMissing refuses all I/O afterwards.
      tls_.reset();
      SetCode(code, err);
      return false;
    }
    const short events = status == TlsSession::Status::WantWrite ? POLLOUT : POLLIN;
    const int rev = Wait(fd_, events, MillisLeft(deadline));
    if (WaitEndedEmpty(rev)) return false;
  }
}

bool TcpSocket::IsEncrypted() const {
  return tls_ && tls_->Established();
}

std::string TcpSocket::TlsDescription() const {
  return tls_ ? tls_->Description() : std::string();
}

bool TcpSocket::TakeLine(std::string& line) {
  for (;;) {
    // Starts after the bytes already known to hold no terminator.
    const size_t from = std::max(scanPos_, pendingPos_);
    const size_t at = pending_.find(kLineEnd, from);
    if (at != std::string::npos) {
      // at - pendingPos_ is the line length without its terminator; an over-long line, or the rest
      // of one being dropped, is skipped.
      const bool dropped = discarding_ || at - pendingPos_ > kMaxLineLength;
      if (!dropped) line.assign(pending_, pendingPos_, at - pendingPos_);
      pendingPos_ = at + kLineEnd.size();
      scanPos_ = pendingPos_;
      discarding_ = false;
      if (dropped) continue;  // the tail of an over-long line: look for the next line
      return true;
    }
    // The last byte may be the first half of a terminator.
    const size_t keep = pending_.empty() ? 0 : pending_.size() - 1;
    scanPos_ = std::max(pendingPos_, keep);
    // Once more than kMaxLineLength bytes wait without a terminator, all but the last byte are
    // dropped and discarding_ drops the rest up to the next terminator.
    if (discarding_ || Buffered() > kMaxLineLength) {
      pendingPos_ = std::max(pendingPos_, keep);
      scanPos_ = pendingPos_;
      discarding_ = true;
    }
    return false;
  }
}

std::string TcpSocket::RecvLine(int timeoutMs) {
  std::string line;
  if (TakeLine(line)) {
    SetCode(kSockOk);
    return line;
  }
  // Negative time-outs clamp to 0 here, unlike ReadSome, where they wait forever; the deadline
  // covers every fill.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    // A failed fill keeps its code: time-out, close or wake.
    if (!FillFromSocket(MillisLeft(deadline))) return "";
    if (TakeLine(line)) {
      SetCode(kSockOk);
      return line;
    }
    if (MillisLeft(deadline) == 0) {
      SetCode(kSockTimedOut);
      return "";
    }
  }
}

int TcpSocket::PeekByte() {
  // -1 when nothing is buffered and no byte comes at once; the byte stays buffered.
  if (Buffered() == 0 && !FillFromSocket(0)) return -1;
  return static_cast<unsigned char>(pending_[pendingPos_]);
}

size_t TcpSocket::RecvBuffer(char* dst, size_t max, int timeoutMs) {
  if (max == 0) return 0;
  // A raw read ends any line being dropped, so a later TakeLine starts fresh.
  discarding_ = false;
  if (Buffered() > 0) {
    // Buffered bytes are served first and alone, even when max is larger.
    const size_t n = std::min(max, Buffered());
    std::memcpy(dst, pending_.data() + pendingPos_, n);
    pendingPos_ += n;
    if (pendingPos_ == pending_.size()) {
      pending_.clear();
      pendingPos_ = 0;
      scanPos_ = 0;
    }
    SetCode(kSockOk);
    return n;
  }
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return 0;
  }
  return ReadSome(dst, max, timeoutMs);
}

long TcpSocket::SendBuffer(const char* src, size_t n) {
  if (fd_ < 0) {
    SetCode(kSockConnReset, EBADF);
    return -1;
  }
  if (n == 0) {
    SetCode(kSockOk);
    return 0;
  }
  if (TlsRequiredButMissing()) return -1;
  if (tls_) return SendTls(src, n);
  // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
  int flags = MSG_NOSIGNAL;
  if (wakeFd_ >= 0) {
    // Wait where the wake descriptor is seen, then send what fits without blocking.
    const int rev = Wait(fd_, POLLOUT, sendTimeoutMs_ > 0 ? sendTimeoutMs_ : -1);
    if (rev == kWoken) {
      SetCode(kSockConnAborted, ECANCELED);
      return -1;
    }
    // A time-out maps through EAGAIN to kSockTimedOut.
    if (rev == 0) {
      SetError(EAGAIN);
      return -1;
    }
    // After the wait a send must not block, so it may take only part of n; without a wake
    // descriptor the kernel's send time-out governs.
    flags |= MSG_DONTWAIT;
  }
  ssize_t sent;
  do {
    sent = ::send(fd_, src, n, flags);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    SetError(errno == EWOULDBLOCK ? EAGAIN : errno);
    return -1;
  }
  SetCode(kSockOk);
  return static_cast<long>(sent);
}

long TcpSocket::SendNow(const char* src, size_t n) {
  SetCode(kSockOk);
  // Never blocks: TLS sockets and empty input send nothing, and a full send buffer returns 0
  // instead of an error.
  if (fd_ < 0 || tlsContext_ || n == 0) return 0;
  ssize_t sent;
  do {
    sent = ::send(fd_, src, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  if (sent >= 0) return static_cast<long>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  SetError(errno);
  return -1;
}

bool TcpSocket::SendText(std::string_view text, bool asLine) {
  std::string line;
  if (asLine) {
    line.reserve(text.size() + kLineEnd.size());
    line.append(text).append(kLineEnd);
    text = line;
  }
  size_t done = 0;
  while (done < text.size()) {
    // Loops over partial sends; a failure or 0 stops with the code SendBuffer set.
    long n = SendBuffer(text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace scr
