#pragma once
// What a connection worker needs of its request processor: one received package
// text in, the compressed response body or bodies out, and the facts of the client
// session that the worker shows in its status and acts on.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TcpDeliveryRate.h"

namespace scr {

class TBroadMessage;
class TServiceMetrics;

class RequestDispatcher {
 public:
  // Sends one compressed body as one packet; false when the connection is gone, so
  // that no further body of the same answer is sent.
  using BodySink = std::function<bool(std::string_view body)>;
  // What the kernel measured lately of the rate at which the client's connection
  // took its bytes; asked for each block of a document sent down.
  using WireRate = std::function<std::optional<TcpDeliveryRate>()>;

  virtual ~RequestDispatcher() = default;

  // A new client takes the worker: nothing of the previous client stays (no open
  // instance, no user, no archive root, no handshake, no pending chunks).
  virtual void Reset() = 0;
  // Processes one package and hands its answer to send: the response body, then the
  // follow-up bodies of a chunked answer one after the other. An exception means the
  // package could not be processed; the worker then ends the connection.
  virtual void Dispatch(std::string_view requestText, const BodySink& send) = 0;
  // The client's connection has ended: what it left unfinished (an upload's
  // temporary copy, a package file) goes now rather than with the next client.
  virtual void ClientGone() = 0;
  // The client has gone while Dispatch runs: stop the statement it waits for.
  // Called from another thread; does nothing when no statement runs.
  virtual void CancelRunning() = 0;
  // The client's connection, for the coding of bulk bodies (WireCoding); until it
  // is given they are coded as the setting says.
  virtual void SetWireRate(WireRate) {}

  // The client's SHAKEHAND went through on this connection.
  virtual bool HandshakeDone() const = 0;
  // LOCALID of the last SHAKEHAND, INSTANCE_LIST or OPEN_INSTANCE.
  virtual std::string LocalId() const = 0;
  // The transfer factor of the client's SHAKEHAND (0 before one).
  virtual double TransferFactor() const = 0;
  // The last request was DISCONNECT.
  virtual bool DisconnectRequested() const = 0;
  // Name of the instance open for this client, "" when none.
  virtual std::string InstanceName() const = 0;
};

// What a worker gives the processor it creates.
struct DispatcherContext {
  std::string slotText;                        // the worker's slot number as decimal text
  std::shared_ptr<TBroadMessage> mainMessage;  // the main status message ("__cdsmain")
  int statementTimeout = 0;                    // TimeOut of conf.ini
  TServiceMetrics* metrics = nullptr;          // the service's counters; null: none
};

using DispatcherFactory =
    std::function<std::unique_ptr<RequestDispatcher>(const DispatcherContext& context)>;

}  // namespace scr
