#pragma once
// The program's query-window records. Giving the handler up says goodbye
// (DISCONNECT) once for every window, on its server's request thread.
#include <memory>
#include <vector>

#include "workbench/core/ExecuteFace.h"

class TExecutorHandler {
 public:
  using Face = std::shared_ptr<TExecuteFace>;

  TExecutorHandler() = default;
  ~TExecutorHandler();
  TExecutorHandler(const TExecutorHandler&) = delete;
  TExecutorHandler& operator=(const TExecutorHandler&) = delete;

  // A new record on server with its own query object.
  Face AddFace(const std::shared_ptr<TServerInfo>& server);
  void RemoveFace(const Face& face);
  const std::vector<Face>& Faces() const { return faces_; }
  std::vector<Face> FacesOf(const TServerInfo* server) const;
  // Cancels what runs for every window and posts their goodbyes; the records stay.
  void SayGoodbye();

 private:
  std::vector<Face> faces_;
  uint64_t nextId_ = 1;
  bool saidGoodbye_ = false;
};
