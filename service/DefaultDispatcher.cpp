/*
 * Supplies the factory that builds each worker's own XML query processor over the global instance
 * collection and user-info handler, with that worker's context.
 */
#include "service/DefaultDispatcher.h"

#include "serverconf/InstanceCollection.h"
#include "serverconf/UserInfoHandler.h"
#include "service/XmlQuery.h"

namespace scr {

DispatcherFactory DefaultDispatcherFactory() {
  return [](const DispatcherContext& context) -> std::unique_ptr<RequestDispatcher> {
    return std::make_unique<srv::TXmlQuery>(TInstanceCollection::Global(),
                                            TUserInfoHandler::Global(), context);
  };
}

}  // namespace scr
