/*
 * Keeps server records both in a vector, for position order, and in a hash, for lookup by id;
 * adding and removing update both.
 */
#include "workbench/core/ConnectHandler.h"

#include <algorithm>

TConnectHandler::Server TConnectHandler::AddServer(const QString& id, const QString& host) {
  auto server = std::make_shared<TServerInfo>(id, host);
  AddServer(server);
  return server;
}

void TConnectHandler::AddServer(Server server) {
  // A repeated id replaces the hash entry, but both records stay in the list.
  index_.insert(server->id, server);
  servers_.push_back(std::move(server));
}

TConnectHandler::Server TConnectHandler::ServerAt(int position) const {
  if (position < 0 || position >= ServerCount()) return nullptr;
  return servers_[static_cast<size_t>(position)];
}

TConnectHandler::Server TConnectHandler::Find(const QString& id) const {
  // An unknown id gives a null pointer.
  return index_.value(id);
}

void TConnectHandler::RemoveServer(const QString& id) {
  index_.remove(id);
  // Every record with that id is removed, duplicates included.
  std::erase_if(servers_, [&](const Server& s) { return s->id == id; });
}
