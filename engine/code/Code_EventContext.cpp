/*
 * Keeps one shared event context, which callers read and change in place.
 */
#include "engine/code/Code_EventContext.h"

namespace {
SEventContext gContext;
}  // namespace

SEventContext& Event_Context() { return gContext; }
