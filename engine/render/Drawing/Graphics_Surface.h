// Surfaces: off-screen drawing targets that scripts create, draw into, draw with, read back and save.
// Each is a render-target texture of the texture table kept under a surface id. Ids come from a counter
// that only grows. Setting a surface as target 0 saves the previous targets, viewport, projection and
// no-culling flag on a stack of 8 levels; resetting restores them.
#pragma once
#include <cstdint>

struct TBitmap;

struct SSurface {
  int32_t id;
  int32_t texture;  // texture id; -1 while being re-created
  int32_t width, height;
};

SSurface* GR_Surface_Find(int32_t id);
// id < 0: a new surface; id >= 0: the existing surface of that id gets a new texture. -1 on failure (a
// surface whose texture cannot be made is removed).
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
bool GR_Surface_Exists(int32_t id);
// Resets the target once when the surface is a current target, then frees its texture.
SSurface* GR_Surface_FreeTexture(int32_t id);
// Without force the application surface is refused.
bool GR_Surface_Free(int32_t id, bool force);
// False when unknown; when re-creating fails the surface no longer exists.
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
// Slot 0..3; only slot 0 uses the stack. Setting the surface that is already the slot's target saves
// nothing and answers true.
bool GR_Surface_SetTarget(int32_t slot, int32_t id);
bool GR_Surface_SetTargetSimple(int32_t id);
bool GR_Surface_ResetTarget();
// The room drawer's own level: setting the application surface as the base target marks the stack so
// that a script's surplus resets stop above it (answering false); only ResetBaseTarget pops it, and
// only when every level above it is gone.
bool GR_Surface_SetBaseTarget(int32_t id);
bool GR_Surface_ResetBaseTarget();
// The levels saved on the target stack.
int32_t GR_Surface_StackDepth();
// The surface bound to a target slot, -1 for the back buffer.
int32_t GR_Surface_CurrentTarget(int32_t slot);

bool GR_Surface_Draw(int32_t id, float x, float y);
bool GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
// The whole surface copied pixel for pixel to the top-left corner of the current target, where a copy
// gives what drawing it there opaque would; false when it does not, and nothing is drawn then.
bool GR_Surface_CopyToTarget(int32_t id);
bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, const uint32_t colours[4], float alpha);
bool GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                          float alpha);

// A new 32-bit bitmap of the rectangle's pixels (0xAARRGGBB), or null.
TBitmap* GR_Surface_ToBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// Frees every surface's texture and record and forgets the application surface.
void GR_Surface_FreeAll();

// The application surface: its id (-1 while none) and remembered size (-1 x -1 while none), and a size
// asked for by surface_resize that the room drawer applies before it next draws.
void GR_Surface_SetApplicationSurface(int32_t id);
int32_t GR_Surface_GetApplicationSurface();
void GR_Surface_SetPendingResize(int32_t width, int32_t height);
bool GR_Surface_TakePendingResize(int32_t* width, int32_t* height);
