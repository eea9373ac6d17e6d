/*
 * Keeps one table of functions through which the code engine reaches outside services.
 * Code_SetServices fills it and Code_Services hands out a reference to that same table, so a later
 * change shows through references already held.
 */
#include "engine/code/Code_Services.h"

#include "engine/code/Code_EventName.h"

namespace {

const char* objectNameStandIn(int32_t) { return "<undefined>"; }

CInstance* createTemporaryInstanceStandIn() { return nullptr; }
void destroyTemporaryInstanceStandIn(CInstance*) {}

// The entries are matched to the fields by position, so their order must follow the struct.
constexpr SCodeServices kStandIns = {EventName_Long,                 EventName_Short,
                                     objectNameStandIn,             objectNameStandIn,
                                     createTemporaryInstanceStandIn, destroyTemporaryInstanceStandIn};
SCodeServices gServices = kStandIns;

template <typename T>
T pick(T given, T standIn) {
  return given ? given : standIn;
}

}  // namespace

const SCodeServices& Code_Services() { return gServices; }

void Code_SetServices(const SCodeServices* services) {
  if (!services) {
    gServices = kStandIns;
    return;
  }
  gServices.eventNameLong = pick(services->eventNameLong, kStandIns.eventNameLong);
  gServices.eventNameShort = pick(services->eventNameShort, kStandIns.eventNameShort);
  gServices.objectName = pick(services->objectName, kStandIns.objectName);
  gServices.timeLineName = pick(services->timeLineName, kStandIns.timeLineName);
  gServices.createTemporaryInstance = pick(services->createTemporaryInstance, kStandIns.createTemporaryInstance);
  gServices.destroyTemporaryInstance = pick(services->destroyTemporaryInstance, kStandIns.destroyTemporaryInstance);
}
