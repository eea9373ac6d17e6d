#include "Files/Code/Code_Services.h"

#include <cstdio>

namespace {

// Formatted names share one buffer that the next call overwrites.
char gNameBuffer[512];

const char* objectNameStandIn(int32_t) { return "<undefined>"; }

// Numbers other than 1 and 2 give an empty string, so the short name of type 3 is "BeginStep" for
// 1 and plain "Step" for 0.
const char* stepKind(int32_t number) { return number == 1 ? "Begin" : number == 2 ? "End" : ""; }

const char* eventNameLongStandIn(int32_t type, int32_t number) {
  switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(gNameBuffer, sizeof gNameBuffer, "Alarm Event for alarm %d", number); break;
    case 3: std::snprintf(gNameBuffer, sizeof gNameBuffer, " Step Event%d", number); break;
    case 4: std::snprintf(gNameBuffer, sizeof gNameBuffer, " Step Event%s", Code_Services().objectName(number)); break;
    case 5: std::snprintf(gNameBuffer, sizeof gNameBuffer, "Keyboard Event for %d Key", number); break;
    case 6: std::snprintf(gNameBuffer, sizeof gNameBuffer, "Mouse Event for %d", number); break;
    case 7:
      // Type 7 splits at number 60: 59 gives "Other Event: 59" and 60 gives "Async Event: 60".
      std::snprintf(gNameBuffer, sizeof gNameBuffer, number >= 60 ? "Async Event: %d" : "Other Event: %d", number);
      break;
    case 8: return "Draw Event";
    case 9: std::snprintf(gNameBuffer, sizeof gNameBuffer, "Key Press Event for %d Key", number); break;
    case 10: std::snprintf(gNameBuffer, sizeof gNameBuffer, "Key Release Event for %d Key", number); break;
    default: return "<Unknown Event>";
  }
  // Reached only by the cases that formatted into the buffer; the fixed names have already
  // returned a literal.
  return gNameBuffer;
}

const char* eventNameShortStandIn(int32_t type, int32_t number) {
  switch (type) {
    case 0: return "Create";
    case 1: return "Destroy";
    case 2: std::snprintf(gNameBuffer, sizeof gNameBuffer, "Alarm %d", number); break;
    case 3: std::snprintf(gNameBuffer, sizeof gNameBuffer, "%sStep", stepKind(number)); break;
    // Passed on as the service returns it, without a copy into the shared buffer.
    case 4: return Code_Services().objectName(number);
    case 5: case 6: case 7: std::snprintf(gNameBuffer, sizeof gNameBuffer, "%d", number); break;
    case 8: return "Draw";
    case 9: std::snprintf(gNameBuffer, sizeof gNameBuffer, "press %d", number); break;
    case 10: std::snprintf(gNameBuffer, sizeof gNameBuffer, "release %d", number); break;
    default: return "<Unknown Event>";
  }
  return gNameBuffer;
}

CInstance* createTemporaryInstanceStandIn() { return nullptr; }
void destroyTemporaryInstanceStandIn(CInstance*) {}

// Filled by position, so the order must match the fields of SCodeServices; two entries of the same
// function type could be swapped without a compile error.
constexpr SCodeServices kStandIns = {eventNameLongStandIn,          eventNameShortStandIn,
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
