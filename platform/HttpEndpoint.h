#pragma once
// A small HTTP/1.1 endpoint on its own threads for GET requests that answer from
// memory (metrics, health, status). Parsing and connection handling are the HTTP
// library's; this layer only binds, routes a path to a handler and stops.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace scr {

class HttpEndpoint {
 public:
  struct Answer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
  };
  using Handler = std::function<Answer()>;

  HttpEndpoint();
  // Stops and waits for the threads.
  ~HttpEndpoint();
  HttpEndpoint(const HttpEndpoint&) = delete;
  HttpEndpoint& operator=(const HttpEndpoint&) = delete;

  // Before Start: GET path answers with handler (other paths 404, other methods 405).
  void Get(const std::string& path, Handler handler);
  // Binds address:port and serves from a thread of its own; false with error set
  // when the address cannot be bound.
  bool Start(const std::string& address, int port, std::string& error);
  void Stop();
  bool Running() const;

 private:
  struct Server;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

// One GET through HTTP/1.1 to address:port; false with error set when no answer
// came within timeoutSeconds.
bool HttpGet(const std::string& address, int port, const std::string& path, int timeoutSeconds,
             HttpEndpoint::Answer& answer, std::string& error);

}  // namespace scr
