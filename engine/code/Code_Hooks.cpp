#include "engine/code/Code_Hooks.h"

#include "engine/code/Code_EventName.h"

namespace {

const char* objectNameStandIn(int32_t) { return "<undefined>"; }

CInstance* createTemporaryInstanceStandIn() { return nullptr; }
void destroyTemporaryInstanceStandIn(CInstance*) {}

// Matched to the fields by position: objectNameStandIn fills both objectName and timeLineName, and
// reordering same-typed fields would still compile.
constexpr SCodeHooks kStandIns = {EventName_Long,                 EventName_Short,
                                  objectNameStandIn,              objectNameStandIn,
                                  createTemporaryInstanceStandIn, destroyTemporaryInstanceStandIn};
SCodeHooks gCodeHooks = kStandIns;

template <typename T>
T pick(T given, T standIn) {
  return given ? given : standIn;
}

}  // namespace

const SCodeHooks& Code_Hooks() { return gCodeHooks; }

void Code_SetHooks(const SCodeHooks* hooks) {
  if (!hooks) {
    gCodeHooks = kStandIns;
    return;
  }
  gCodeHooks.eventNameLong = pick(hooks->eventNameLong, kStandIns.eventNameLong);
  gCodeHooks.eventNameShort = pick(hooks->eventNameShort, kStandIns.eventNameShort);
  gCodeHooks.objectName = pick(hooks->objectName, kStandIns.objectName);
  gCodeHooks.timeLineName = pick(hooks->timeLineName, kStandIns.timeLineName);
  gCodeHooks.createTemporaryInstance = pick(hooks->createTemporaryInstance, kStandIns.createTemporaryInstance);
  gCodeHooks.destroyTemporaryInstance = pick(hooks->destroyTemporaryInstance, kStandIns.destroyTemporaryInstance);
}
