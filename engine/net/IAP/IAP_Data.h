// The in-app purchase event's map, read by iap_data: the store pump sets it while it runs a purchase
// event. Held here until the store services exist.
#pragma once
#include <cstdint>

// The DS index of the map of the purchase event being run; -1 at all other times.
int32_t IAP_GetDataMap();
void IAP_SetDataMap(int32_t index);
