#pragma once
// The client's end of one connection to the data service: sends one request
// package, receives one response package. Knows nothing of the package texts.
//
// Waits are counted the way the protocol fixes them (the wait budgets count the
// idle pauses, not the time spent inside reads), but every pause is a poll on the
// socket, so bytes are handled the moment they arrive.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TcpSocket.h"
#include "protocol/CompressLevel.h"
#include "protocol/ZlibCodec.h"

namespace scr {

// Receives the bridge's diagnostic notes (UTF-8). The default discards them.
using DiagnosticSink = std::function<void(std::string_view)>;

class TdbProxySvBridge {
 public:
  static constexpr size_t kChunkSize = 0x80000;
  static constexpr int kDefaultTimeOut = 60000;
  static constexpr size_t kDefaultMaxPackageSize = kDefaultInflateLimit;
  // A streamed answer is handed on piece by piece and never held whole, so by
  // default no bound applies to it: a million-row SELECT is a normal answer.
  static constexpr size_t kUnboundedStream = SIZE_MAX;

  // Results of ReceivePackage.
  static constexpr int kOk = 0;
  static constexpr int kTimedOut = -1;
  static constexpr int kConnectionLost = -3;
  static constexpr int kDecompressFailed = -4;
  static constexpr int kChecksumFailed = -5;

  TdbProxySvBridge();
  ~TdbProxySvBridge();
  TdbProxySvBridge(const TdbProxySvBridge&) = delete;
  TdbProxySvBridge& operator=(const TdbProxySvBridge&) = delete;

  // Both clear the instance name: a new connection has no instance open.
  // Over TLS, a service whose certificate is not accepted fails Connect with
  // kSockTlsCertificate in Socket().LastError(), any other failed handshake with
  // kSockTlsFailed; Socket().TlsFailure() says why. Neither is a lost connection.
  bool Connect(const std::string& host, const std::string& port);
  void Disconnect();
  // May be asked from any thread.
  bool IsConnected() const { return connected_; }

  // From any thread: ends the wait the bridge's thread is in (connect, poll, send)
  // within one poll step, and every later wait, as a lost connection. The socket is
  // left to the bridge's thread, which drops it with Disconnect. Connect and
  // ClearAbort take the request back.
  void Abort();
  void ClearAbort();
  bool AbortRequested() const { return aborted_; }

  // Running totals of the bytes of response bodies received, and of the bodies'
  // lengths as their length lines announced them; readable from any thread.
  int64_t BytesReceived() const { return bytesReceived_; }
  int64_t BytesAnnounced() const { return bytesAnnounced_; }

  // Connections from the next Connect on speak TLS with these settings (none: in
  // the clear).
  void SetTls(std::shared_ptr<const TlsContext> tls) { socket_.SetTls(std::move(tls)); }
  bool IsEncrypted() const { return socket_.IsEncrypted(); }

  void SetTimeOut(int value) { timeOut_ = value; }
  int TimeOut() const { return timeOut_; }
  double TransferRate() const { return transferRate_; }
  // How request bodies are compressed (auto unless set); set it before requests run.
  void SetCompressLevel(CompressLevel level) { compression_ = level; }
  CompressLevel Compression() const { return compression_; }
  // What the kernel measured lately of the rate at which the service took our bytes.
  std::optional<TcpDeliveryRate> DeliveryRate() const { return socket_.DeliveryRate(); }

  // Compresses the text and sends it as one packet with the "success" trailer.
  // True when no socket error remains.
  bool SendPackage(std::string_view text);
  // The same for a package compressed beforehand (ZlibCompress of its text).
  bool SendCompressedPackage(std::string_view body);
  // Sends an already compressed body as one packet (an empty body is dropped).
  bool SendBody(std::string_view body);
  // Waits for one response packet; 0 and the decompressed text, or a negative code.
  int ReceivePackage(std::string& text);
  // The same with the decompressed text turned into text by convert (the text as
  // it comes, in the system's code page, is not kept).
  using TextConverter = std::function<void(std::string_view raw, std::string& text)>;
  int ReceivePackage(std::string& text, const TextConverter& convert);
  // The same, inflating the body while it arrives: take gets each stretch of the
  // text (in the system's code page) as soon as it is inflated. The sum is checked
  // at the end as always, so take may see text of an answer that then fails (-5,
  // or -4 when it does not inflate): the caller holds back what it makes of the
  // text until the result is known. A take that throws fails the answer (-4).
  using PieceSink = std::function<void(std::string_view piece)>;
  int ReceivePackageStreamed(const PieceSink& take);

  const std::string& Host() const { return host_; }
  const std::string& Port() const { return port_; }
  const std::string& InstanceName() const { return instanceName_; }
  void SetInstanceName(std::string name) { instanceName_ = std::move(name); }

  void SetDiagnosticSink(DiagnosticSink sink) { sink_ = std::move(sink); }
  void Note(std::string_view text) const {
    if (sink_) sink_(text);
  }

  // A package held whole that decompresses to more than this is refused as a
  // failed decompression (-4).
  void SetMaxPackageSize(size_t bytes) { maxPackageSize_ = bytes; }
  size_t MaxPackageSize() const { return maxPackageSize_; }
  // The same for a streamed answer (ReceivePackageStreamed), for callers that keep
  // what they are handed.
  void SetMaxStreamedSize(size_t bytes) { maxStreamedSize_ = bytes; }
  size_t MaxStreamedSize() const { return maxStreamedSize_; }

  // The socket, for callers that watch the raw exchange (packet inspector, tests).
  TcpSocket& Socket() { return socket_; }

 private:
  enum class ReceiveState { WaitLength = 1, Body = 2, Checksum = 3, Failed = 5 };

  // Throws away what the service sent and nobody read.
  void Drain();
  // One line poll: a line, or "" after an idle pause that is added to waitCounter.
  std::string PollLine(int& waitCounter);
  // Receives one packet, handing the body's bytes to take as they arrive; 0 when
  // the trailer's sum matches them, or a negative code.
  int ReceiveChecked(const PieceSink& take);
  // Receives exactly length bytes, handing them to take as they come; 0, -1
  // (stalled) or -3 (lost).
  int ReceiveBody(int32_t length, const PieceSink& take);
  // The result of a received body: inflated (and not empty) or not.
  int Inflated(bool inflated, bool empty);
  // Sends data until it is out; with writableTest each try first waits for the
  // socket to become writable. False when given up.
  // The socket takes data within a second and the connection stands.
  bool ReadyToSend();
  bool SendBlock(const char* data, size_t size, bool writableTest);
  // The body with its trailer (and its length line when withLength) in one send.
  // False when the packet was given up.
  bool SendWhole(bool withLength, std::string_view body);
  // The body in blocks of kChunkSize, then the trailer; false when given up.
  bool SendInBlocks(std::string_view body);
  bool LostConnection();
  void Pause(int ms);

  TcpSocket socket_;
  std::string host_;
  std::string port_;
  std::unique_ptr<char[]> chunk_;
  std::string instanceName_;
  std::atomic<bool> connected_ = false;
  // An eventfd polled beside the socket; readable while an abort is pending.
  int wakeFd_ = -1;
  std::atomic<bool> aborted_ = false;
  std::atomic<int64_t> bytesReceived_ = 0;
  std::atomic<int64_t> bytesAnnounced_ = 0;
  int timeOut_ = kDefaultTimeOut;
  ReceiveState receiveState_ = ReceiveState::WaitLength;
  double transferRate_ = 0.0;
  size_t maxPackageSize_ = kDefaultMaxPackageSize;
  size_t maxStreamedSize_ = kUnboundedStream;
  CompressLevel compression_;
  // Set while the stream may hold bytes of an exchange that did not finish; the
  // next drain then waits for stragglers instead of only taking what is there.
  bool outOfStep_ = false;
  DiagnosticSink sink_;
};

}  // namespace scr
