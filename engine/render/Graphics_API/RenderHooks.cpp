/*
 * Keeps one copy of the installed callbacks for rendering to call; a missing mouse callback reads
 * as 0 instead of being called.
 */
#include "engine/render/Graphics_API/RenderHooks.h"

namespace {
SRenderHooks gHooks = {};
}  // namespace

void Render_SetHooks(const SRenderHooks* hooks) { gHooks = hooks ? *hooks : SRenderHooks{}; }

const SRenderHooks& Render_Hooks() { return gHooks; }

void Render_DeviceMouse(int32_t device, int32_t* x, int32_t* y) {
  *x = gHooks.deviceMouseX ? gHooks.deviceMouseX(device) : 0;
  *y = gHooks.deviceMouseY ? gHooks.deviceMouseY(device) : 0;
}
