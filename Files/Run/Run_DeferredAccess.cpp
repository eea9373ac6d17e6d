/*
 * Both walks visit nothing, so the visitor is never called.
 */
#include "Files/Run/Run_DeferredAccess.h"

void Run_ForEachObjectChange(InstanceVisitor, void*) {}

void Run_ForEachActivation(InstanceVisitor, void*) {}
