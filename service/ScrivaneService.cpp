/*
 * Takes the service through its lifecycle. ServiceCreate reads the configuration and builds the
 * token pool, listener, transports, optional metrics and publisher. ServiceStart refuses to start
 * on a TLS or metrics error found earlier; otherwise it resumes the listener and publisher and
 * waits until the port is bound. ServiceExecute pumps application requests until termination, and
 * ServiceStop tears down in a fixed order. running_ becomes true only after a successful start,
 * and the health check reads it.
 */
#include "service/ScrivaneService.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "platform/Registry.h"
#include "platform/ServiceApplication.h"
#include "platform/TlsContext.h"
#include "protocol/ResultInfo.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/BroadMessageHandler.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/MessageDemonService.h"
#include "serverconf/UserInfoHandler.h"
#include "service/BuildInfo.h"
#include "service/ConnectionToken.h"
#include "service/HealthCheck.h"
#include "service/LeftoverFiles.h"
#include "service/MainService.h"
#include "service/MetricsEndpoint.h"
#include "service/QueryProxy.h"
#include "service/ServiceMetrics.h"

namespace scr {
namespace {

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A file named in conf.ini: a relative name starts at the folder of conf.ini.
std::string ConfFile(const ServerFolders& folders, const std::string& name) {
  if (name.empty()) return name;
  const std::filesystem::path path(name);
  return path.is_absolute() ? name : (folders.paramFile.parent_path() / path).string();
}

bool TlsPortSet(const std::string& port) {
  const std::string text = Trim(port);
  // A blank port or "0" after trimming means no TLS port; for example " 0 " trims to "0" and
  // disables TLS.
  return !text.empty() && text != "0";
}

}  // namespace

TScrivaneService::TScrivaneService(ServiceApplication& application, Options options)
    : application_(application), options_(std::move(options)) {}

TScrivaneService::~TScrivaneService() {
  // The owned objects are reset in an explicit order (endpoint, publisher, listener, token), so
  // the listener goes before the token it was given by reference.
  endpoint_.reset();
  publisher_.reset();
  listener_.reset();
  token_.reset();
}

void TScrivaneService::Post(std::string_view line) {
  if (mainMessage_) mainMessage_->PostLine(line);
}

void TScrivaneService::ServiceCreate() {
  WriteLog("开始启动服务....");
  // If ServiceCreate runs again, running_ is cleared and params_ is rebuilt from the file. The
  // token and listener are only created when missing, so the existing listener is reconfigured.
  running_ = false;

  servicePath_ = options_.servicePath ? *options_.servicePath : ReadServicePath();
  folders_ = ServerFolders::FromServicePath(servicePath_);
  SetLogFolder(folders_.logs);

  TInstanceCollection::Global().Load(folders_.instances);
  TUserInfoHandler::Global().Load(folders_.users);

  auto& handler = TBroadMessageHandler::Global();
  handler.SetSlotNames(StatusSlotNames::ForServicePath(servicePath_));
  mainMessage_ = std::make_shared<TBroadMessage>(TBroadMessageHandler::kMainMessageName);
  handler.RegisterMessage(TBroadMessageHandler::kMainMessageName, mainMessage_);
  Post("获取服务配置参数...");

  TLeftoverFiles::Remove(TQueryProxy::DefaultTempFolder());

  params_ = TRegRecord{};
  params_.Load(folders_.paramFile);
  if (options_.port) params_.TransPort = *options_.port;
  TResultInfo::SetCompressLevel(params_.CompressLevel);

  handler.RegisterMessage(TBroadMessageHandler::kMainAlias, mainMessage_);

  if (!token_) token_ = std::make_unique<TConnectionToken>();
  if (!listener_)
    listener_ = std::make_unique<TMainService>(params_.ServerIP, params_.TransPort, *token_,
                                               options_.dispatcherFactory);
  listener_->SetMaxLinks(params_.MaxConnections);
  listener_->SetMaxLinksPerAddress(params_.MaxConnectionsPerAddress);
  listener_->SetFirstPackageTimeout(params_.FirstPackageTimeout);
  ConfigureTransports();
  ConfigureMetrics();
  // The change-notification threads start with the first workers (a caller may
  // put its own starter in their place).
  std::function<void()> realtimeStarter = options_.realtimeStarter;
  // By default the starter starts notifiers_ over the global instance collection; the listener
  // calls it with its first workers.
  if (!realtimeStarter)
    realtimeStarter = [this] { notifiers_.Start(TInstanceCollection::Global()); };
  listener_->SetRealtimeStarter(std::move(realtimeStarter));
  listener_->AddWorkers(params_.TransMaxWaitTime, params_.TimeOut);

  publisher_ = std::make_unique<TMessageDemonService>(params_.MinMem);
  WriteLog("服务已启动...");
}

void TScrivaneService::ConfigureTransports() {
  std::vector<std::string> bindAddresses;
  for (const std::string& address : Split(params_.TransBindAddress, ","))
    if (!Trim(address).empty()) bindAddresses.push_back(Trim(address));
  listener_->SetBindAddresses(std::move(bindAddresses));
  tlsError_.clear();
  // tlsError_ is cleared first, so a reconfiguration without a TLS port leaves no old error to
  // block ServiceStart.
  if (!TlsPortSet(params_.TlsPort)) return;
  const TlsContext::ServiceFiles files{ConfFile(folders_, params_.TlsCertificate),
                                       ConfFile(folders_, params_.TlsKey),
                                       ConfFile(folders_, params_.TlsClientCA)};
  std::shared_ptr<TlsContext> context = TlsContext::ForService(files, tlsError_);
  if (!context) {
    // The context's own error is prefixed with the port, as in "TLS port 8443: …". The listener
    // then gets no TLS context, and ServiceStart refuses to start.
    tlsError_ = "TLS port " + Trim(params_.TlsPort) + ": " + tlsError_;
    WriteLog("启动传输服务出现错误:" + tlsError_);
    return;
  }
  listener_->SetTls(Trim(params_.TlsPort), std::move(context));
}

void TScrivaneService::ConfigureMetrics() {
  const std::string port = Trim(params_.MetricsPort);
  if (port.empty() || port == "0") return;
  const auto number = ParseInt32(port);
  // A value that is not a number or lies outside 1..65535, such as "70000", is kept as an error
  // for ServiceStart, and no metrics objects are created.
  if (!number || *number < 1 || *number > 65535) {
    metricsError_ = "MetricsPort " + port + ": not a port number";
    return;
  }
  metricsPort_ = *number;
  std::vector<std::string> names;
  auto& instances = TInstanceCollection::Global();
  for (int i = 0; i < instances.Count(); ++i) names.push_back(instances.At(i)->name);
  metrics_ = std::make_unique<TServiceMetrics>(names);
  listener_->SetMetrics(metrics_.get());
  health_ =
      std::make_unique<THealthCheck>(*metrics_, instances, [this] { return running_.load(); });
  endpoint_ = std::make_unique<TMetricsEndpoint>(*metrics_, *health_, [this] {
    ServiceGauges gauges;
    // Computed on each scrape from the token pool: every busy connection counts as a busy worker,
    // and idle is the pool size minus busy, floored at 0 (pool 8, busy 10 gives 0).
    gauges.connectionsOpen = token_->BusyCount();
    gauges.connectionLimit = listener_->MaxLinks();
    gauges.workersBusy = gauges.connectionsOpen;
    gauges.workersIdle = std::max(0, token_->PoolSize() - gauges.connectionsOpen);
    gauges.logLinesDropped = LogLinesDropped();
    gauges.version = BuildVersion();
    gauges.commit = BuildCommit();
    return gauges;
  });
}

bool TScrivaneService::StartMetrics() {
  if (!endpoint_) return true;
  const std::string address =
      Trim(params_.MetricsBindAddress).empty() ? "127.0.0.1" : Trim(params_.MetricsBindAddress);
  std::string error;
  if (!endpoint_->Start(address, metricsPort_, error)) {
    metricsError_ = "MetricsPort: " + error;
    return false;
  }
  WriteLog("监控端口 " + address + ":" + std::to_string(metricsPort_) + " 已启动");
  return true;
}

void TScrivaneService::ServiceStart(bool& started) {
  Post("开始启动服务...");
  // A TLS port that cannot be served is no reason to fall back to the clear; a
  // metrics port asked for and not served would leave the balancer blind.
  if (!tlsError_.empty() || !metricsError_.empty() || !StartMetrics()) {
    startError_ = !tlsError_.empty() ? tlsError_ : metricsError_;
    WriteLog("启动服务失败:" + startError_);
    started = false;
    return;
  }
  listener_->Resume();
  publisher_->Resume();
  // Started means clients can connect: the listener's first pass has bound the port.
  if (!listener_->WaitListening(kListenWaitMs, startError_)) {
    started = false;
    return;
  }
  Post("启动服务完成.");
  started = true;
  running_ = true;
}

void TScrivaneService::ServiceExecute() {
  while (!application_.Terminated()) {
    try {
      application_.ProcessRequests(kStepMs);
    } catch (...) {
      // One failed step does not end the loop.
    }
  }
}

void TScrivaneService::ServiceStop(bool& stopped) {
  try {
    running_ = false;
    Post("停止服务......");
    if (listener_) listener_->Terminate();
    if (token_) {
      // Every connection is told to end, then the stop polls every kStopPollMs (100 ms), with no
      // time limit, until none is busy.
      token_->TerminateAll();
      while (token_->BusyCount() >= 1) SleepMs(kStopPollMs);
    }
    // Until here the health check says the service no longer listens.
    if (endpoint_) endpoint_->Stop();
    Post("已停止.");
    SleepMs(options_.stopPauseMs);
    if (publisher_) publisher_->Terminate();
    SleepMs(options_.stopPauseMs);
  } catch (...) {
  }
  // Exceptions in the sequence are swallowed, and stopped is reported true in every case.
  stopped = true;
}

}  // namespace scr
