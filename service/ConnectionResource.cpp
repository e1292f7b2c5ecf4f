/*
 * Numbers a slot; destruction resets the worker first, joining its thread before the other fields
 * go.
 */
#include "service/ConnectionResource.h"

#include "serverconf/BroadMessage.h"
#include "service/ClientService.h"

namespace scr {

TConnectionResource::TConnectionResource(int number) : number(number) {}

TConnectionResource::~TConnectionResource() {
  worker.reset();
}

}  // namespace scr
