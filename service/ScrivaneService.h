#pragma once
// The service module of scrivanesrv: builds the service from its configuration,
// lets the listener run, runs the 200 ms loop of the service thread and stops in
// order. It owns the process-wide objects of the service.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ServiceModule.h"
#include "serverconf/RegRecord.h"
#include "serverconf/ServerFolders.h"
#include "service/RealSyncNotifiers.h"
#include "service/RequestDispatcher.h"

namespace scr {

class ServiceApplication;
class TBroadMessage;
class TConnectionToken;
class TMainService;
class TMessageDemonService;
class TMetricsEndpoint;
class THealthCheck;
class TServiceMetrics;

class TScrivaneService : public ServiceModule {
 public:
  static constexpr const char* kServiceName = "ScrivaneService";
  static constexpr const char* kDisplayName = "ScrivaneService";
  static constexpr int kStepMs = 200;
  static constexpr int kStopPollMs = 100;
  static constexpr int kListenWaitMs = 10000;

  struct Options {
    std::optional<std::string> servicePath;  // in place of the registry's servicepath
    std::optional<std::string> port;         // in place of TransPort, for this run
    DispatcherFactory dispatcherFactory;     // the request processor of every worker
    std::function<void()> realtimeStarter;   // starts the change-notification threads
    int stopPauseMs = 1000;                  // the two pauses of the stop sequence
  };

  TScrivaneService(ServiceApplication& application, Options options);
  ~TScrivaneService() override;

  void ServiceCreate() override;
  void ServiceStart(bool& started) override;
  void ServiceStop(bool& stopped) override;
  void ServiceExecute() override;
  std::string StartError() const override { return startError_; }

  bool Running() const { return running_; }
  const TRegRecord& Params() const { return params_; }
  const ServerFolders& Folders() const { return folders_; }
  TConnectionToken* Token() const { return token_.get(); }
  TMainService* Listener() const { return listener_.get(); }
  // The counters; null unless MetricsPort is set.
  TServiceMetrics* Metrics() const { return metrics_.get(); }

 private:
  void Post(std::string_view line);
  // The TLS port and the plain port's addresses from the parameters.
  void ConfigureTransports();
  // With MetricsPort set: the counters, the health check and the HTTP endpoint.
  void ConfigureMetrics();
  bool StartMetrics();

  ServiceApplication& application_;
  Options options_;
  std::atomic<bool> running_{false};
  std::string servicePath_;
  ServerFolders folders_;
  TRegRecord params_;
  std::string startError_;
  std::string tlsError_;
  std::string metricsError_;
  std::shared_ptr<TBroadMessage> mainMessage_;
  // Declared in the order they may be destroyed in reverse: the listener refers to
  // the registry, the publisher to the messages.
  std::unique_ptr<TServiceMetrics> metrics_;
  std::unique_ptr<THealthCheck> health_;
  std::unique_ptr<TConnectionToken> token_;
  std::unique_ptr<TMainService> listener_;
  std::unique_ptr<TMessageDemonService> publisher_;
  std::unique_ptr<TMetricsEndpoint> endpoint_;
  int metricsPort_ = 0;  // 0: no endpoint
  // One change-notification thread per real-time instance, started by the
  // listener's first AddWorkers.
  TRealSyncNotifiers notifiers_;
};

}  // namespace scr
