/*
 * Keeps the installed hook table by value; its pointers start null.
 */
#include "engine/run/FrameLoop/Run_Hooks.h"

namespace {
SRunHooks gHooks = {};
}  // namespace

void Run_SetHooks(const SRunHooks* hooks) { gHooks = hooks ? *hooks : SRunHooks{}; }

const SRunHooks& Run_Hooks() { return gHooks; }
