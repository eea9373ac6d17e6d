// What the runtime core reads of the frame's deferred instance lists before the frame module fills these
// in: instances whose object or activation changed and that are not yet in their object's lists.
#pragma once

#include "engine/world/Object/Instance_Access.h"

// Walks the deferred object-change list in order.
void Run_ForEachObjectChange(InstanceVisitor visit, void* context);
// Walks the deferred activation list in order.
void Run_ForEachActivation(InstanceVisitor visit, void* context);
