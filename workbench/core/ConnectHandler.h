#pragma once
// The program's server records, in the order they were connected, looked up by id.
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "workbench/core/ServerInfo.h"

class TConnectHandler {
 public:
  using Server = std::shared_ptr<TServerInfo>;

  // A new record with id and host, appended.
  Server AddServer(const QString& id, const QString& host);
  // Takes a record made beforehand (its connect done) into the list.
  void AddServer(Server server);
  // The record at position, or null outside the list.
  Server ServerAt(int position) const;
  Server Find(const QString& id) const;
  bool HasServer(const QString& id) const { return index_.contains(id); }
  // Takes the record out of the list; whoever still holds it keeps it alive.
  void RemoveServer(const QString& id);
  int ServerCount() const { return static_cast<int>(servers_.size()); }

 private:
  std::vector<Server> servers_;
  QHash<QString, Server> index_;
};
