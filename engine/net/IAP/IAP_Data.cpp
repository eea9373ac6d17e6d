// Placeholder of the purchase event's map index until the store services exist.
#include "engine/net/IAP/IAP_Data.h"

namespace {
int32_t gDataMap = -1;
}  // namespace

int32_t IAP_GetDataMap() { return gDataMap; }
void IAP_SetDataMap(int32_t index) { gDataMap = index; }
