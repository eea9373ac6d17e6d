// What the event files share among themselves: walking the instances listed for an event.
#pragma once
#include <cstdint>

class CInstance;

// Called for one instance of a listed object; objectIndex is the listed object (whose own list holds
// the instance).
using ListedInstanceVisitor = void (*)(CInstance* instance, int32_t objectIndex, void* context);

// Whether a pass may visit the instance: not destroyed, not deactivated, not newer than the serial.
bool Events_Visitable(const CInstance* instance, uint64_t serial);
// Visits the instances of each object listed for (type, number) in list order, each object's own list
// oldest first, skipping what Events_Visitable refuses. One creation serial for the whole pass, or one
// per listed object with serialPerObject.
void Events_ForEachListed(int32_t type, int32_t number, ListedInstanceVisitor visit, void* context,
                          bool serialPerObject);
