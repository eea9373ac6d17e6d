/*
 * Both walks forward to the frame's own lists, and a visitor returning false stops its walk early.
 */
#include "engine/run/FrameLoop/Run_DeferredAccess.h"

#include "engine/run/FrameLoop/Run_Main.h"

void Run_ForEachObjectChange(InstanceVisitor visit, void* context) { Run_VisitObjectChanges(visit, context); }

void Run_ForEachActivation(InstanceVisitor visit, void* context) { Run_VisitActivations(visit, context); }
