/*
 * Wraps an httplib::Server behind a private Server struct, so the header needs no library include.
 * The constructor sets up a pool of two serving threads, 5-second read and write timeouts and a
 * catch-all POST route that answers 405. Get adds routes whose handler's Answer is copied into the
 * response. Start binds synchronously and then runs the accept loop on thread_, and Stop or the
 * destructor ends it. HttpGet is a one-shot client that fills the same Answer.
 */
#include "platform/HttpEndpoint.h"

#include <httplib.h>

#include <utility>

namespace scr {
namespace {

// Scrapes and health checks come one or two at a time; the library's default pool
// would start a thread per core and more.
constexpr size_t kServingThreads = 2;
constexpr int kIoTimeoutSeconds = 5;

}  // namespace

struct HttpEndpoint::Server {
  httplib::Server http;
};

HttpEndpoint::HttpEndpoint() : server_(std::make_unique<Server>()) {
  server_->http.new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
  server_->http.set_read_timeout(kIoTimeoutSeconds, 0);
  server_->http.set_write_timeout(kIoTimeoutSeconds, 0);
  server_->http.Post(
      ".*", [](const httplib::Request&, httplib::Response& response) { response.status = 405; });
}

HttpEndpoint::~HttpEndpoint() {
  Stop();
}

void HttpEndpoint::Get(const std::string& path, Handler handler) {
  server_->http.Get(
      path, [handler = std::move(handler)](const httplib::Request&, httplib::Response& response) {
        // The handler runs on a serving thread, not the caller's, so whatever it reads must stand
        // concurrent access from the rest of the program.
        Answer answer = handler();
        response.status = answer.status;
        response.set_content(std::move(answer.body), answer.contentType.c_str());
      });
}

bool HttpEndpoint::Start(const std::string& address, int port, std::string& error) {
  if (!server_->http.bind_to_port(address, port)) {
    error = "cannot listen on " + address + ":" + std::to_string(port);
    return false;
  }
  // Binding before the thread starts lets a taken port fail Start itself; listen_after_bind blocks
  // until stop(), so it needs a thread of its own.
  thread_ = std::thread([this] { server_->http.listen_after_bind(); });
  return true;
}

void HttpEndpoint::Stop() {
  // If Start never ran, thread_ is not joinable and only stop() is called.
  server_->http.stop();
  if (thread_.joinable()) thread_.join();
}

bool HttpEndpoint::Running() const {
  // Both checks matter: thread_ stays joinable after the listen loop has returned, until Stop
  // joins it.
  return thread_.joinable() && server_->http.is_running();
}

bool HttpGet(const std::string& address, int port, const std::string& path, int timeoutSeconds,
             HttpEndpoint::Answer& answer, std::string& error) {
  httplib::Client client(address, port);
  client.set_connection_timeout(timeoutSeconds, 0);
  client.set_read_timeout(timeoutSeconds, 0);
  httplib::Result result = client.Get(path.c_str());
  // Only a missing answer fails; a 404 or 500 still returns true, with answer.status set.
  if (!result) {
    error = "no answer from " + address + ":" + std::to_string(port) + ": " +
            httplib::to_string(result.error());
    return false;
  }
  answer.status = result->status;
  answer.contentType = result->get_header_value("Content-Type");
  answer.body = result->body;
  return true;
}

}  // namespace scr
