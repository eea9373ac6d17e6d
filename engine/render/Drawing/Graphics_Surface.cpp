/*
 * Keeps the surfaces in a hash by id, each record holding the id of its render-target texture, and
 * a stack of saved drawing state for target slot 0. Binding a surface there pushes a level and
 * points viewport and projection at it; resetting pops the level and puts the old state back. The
 * draw functions only look up the record and pass its texture to the quad functions. All of this
 * shares one static table, and freeing a bound surface goes through the reset before its texture
 * is released.
 */
#include "engine/render/Drawing/Graphics_Surface.h"

#include <cmath>
#include <cstring>

#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_SurfaceView.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_ReadTexture.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Platform/Hash.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kBuckets = 128;
constexpr int32_t kSlots = 4;

// One saved level of the target stack.
struct SSurfaceLevel {
  SSurfaceViewport viewport;
  int32_t projection[5];  // x, y, width, height, angle, each truncated toward zero
  bool noCulling;
  // All four slots are saved, so a pop also undoes slots 1 to 3 set since the push.
  int32_t targets[kSlots];
};

struct SSurfaceTable {
  Hash<SSurface>* hash = nullptr;  // made with the first surface, freed with the last
  int32_t count = 0;
  // Where the search for a free id starts. FreeAll leaves it alone, so a stale id held by a script
  // does not come to name a newer surface.
  int32_t nextId = 0;
  int32_t application = -1;
  // Kept apart from the record, so size queries for the application surface still get an answer
  // while its record is missing.
  int32_t appWidth = -1, appHeight = -1;
  int32_t pendingWidth = 0, pendingHeight = 0;
  bool pending = false;
  int32_t targets[kSlots] = {-1, -1, -1, -1};
  SSurfaceLevel levels[kRenderTargetLevels];
  int32_t depth = 0;
  int32_t floor = 0;  // levels below belong to the room drawer: script resets stop above them
  int32_t floorBelow = 0;  // the floor before the room drawer set its base target
};

// The surfaces live in device memory: a reset and the shut-down free them all.
SSurfaceTable& surfaces() {
  static SSurfaceTable t;
  // A static initialiser runs once, so the clean-up callbacks are registered on the first use of
  // the table and not again.
  static const bool followsDevice = (GR_D3D_AddClient({GR_Surface_FreeAll, GR_Surface_FreeAll, nullptr}), true);
  (void)followsDevice;
  return t;
}

void insert(SSurface* s) {
  SSurfaceTable& t = surfaces();
  if (!t.hash) t.hash = new Hash<SSurface>(kBuckets);
  t.hash->Insert(s->id, s);
  ++t.count;
}

// Pointers to the record must not be used after this. Removing the last one also drops the hash,
// so the other functions have to test it for null.
void removeAndDelete(int32_t id) {
  SSurfaceTable& t = surfaces();
  if (!t.hash || !t.hash->Delete(id, HASH_RELEASE_VALUE)) return;
  if (--t.count == 0) {
    delete t.hash;
    t.hash = nullptr;
  }
}

// Empty slots hold -1, so ask only about the id of an existing surface.
bool isTarget(int32_t id) {
  for (int32_t target : surfaces().targets) {
    if (target == id) return true;
  }
  return false;
}

STexture* recordOf(const SSurface* s) { return s ? GR_Texture_GetHandle(s->texture) : nullptr; }

}  // namespace

SSurface* GR_Surface_Find(int32_t id) {
  const SSurfaceTable& t = surfaces();
  return t.hash ? t.hash->Find(id) : nullptr;
}

// A new record goes into the table before its texture is made, so both paths share the code below,
// and a failed texture removes the record whether it was new or old.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id) {
  SSurfaceTable& t = surfaces();
  SSurface* s;
  if (id < 0) {
    // With the counter at 5 and ids 5 and 6 taken, the new surface gets 7 and the counter moves to
    // 8.
    id = t.nextId;
    while (GR_Surface_Find(id)) ++id;
    s = static_cast<SSurface*>(MEM_ALLOC(sizeof(SSurface)));
    s->id = id;
    s->texture = -1;
    t.nextId = id + 1;
    insert(s);
  } else if (!(s = GR_Surface_Find(id))) {
    return -1;
  }
  int32_t texture = GR_Texture_Create(width, height, true);
  if (texture < 0) {
    // The application id stays set although its record goes, so its size reads 1 x 1 from here on.
    if (id == t.application) t.appWidth = t.appHeight = 1;
    removeAndDelete(id);
    return -1;
  }
  s->texture = texture;
  s->width = width;
  s->height = height;
  if (id == t.application) t.appWidth = width, t.appHeight = height;
  return id;
}

bool GR_Surface_Exists(int32_t id) { return GR_Surface_Find(id) != nullptr; }

// The returned record still holds the number of the freed texture: the caller must overwrite it,
// as Resize does, or delete the record, as Free and FreeAll do.
SSurface* GR_Surface_FreeTexture(int32_t id) {
  SSurface* s = GR_Surface_Find(id);
  if (!s) return nullptr;
  // The reset comes before the free, while the texture being unbound still exists.
  if (isTarget(id)) GR_Surface_ResetTarget();
  GR_Texture_Free(s->texture);
  return s;
}

bool GR_Surface_Free(int32_t id, bool force) {
  if (!force && id == surfaces().application) return false;
  if (!GR_Surface_FreeTexture(id)) return false;
  removeAndDelete(id);
  return true;
}

// The record and its id survive, so ids held by scripts stay good, but the texture is a new one
// and the old picture is not carried over.
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
  SSurface* s = GR_Surface_FreeTexture(id);
  if (!s) return false;
  s->texture = -1;
  s->width = s->height = 0;
  SSurfaceTable& t = surfaces();
  if (id == t.application) t.appWidth = t.appHeight = 1;
  return GR_Surface_Create(width, height, id) >= 0;
}

int32_t GR_Surface_GetWidth(int32_t id) {
  const SSurfaceTable& t = surfaces();
  // The second test stops id -1 from matching an application id of -1, which means none.
  if (id == t.application && t.application >= 0) return t.appWidth;
  const SSurface* s = GR_Surface_Find(id);
  return s ? s->width : -1;
}

int32_t GR_Surface_GetHeight(int32_t id) {
  const SSurfaceTable& t = surfaces();
  if (id == t.application && t.application >= 0) return t.appHeight;
  const SSurface* s = GR_Surface_Find(id);
  return s ? s->height : -1;
}

int32_t GR_Surface_GetTexture(int32_t id) {
  const SSurface* s = GR_Surface_Find(id);
  return s ? s->texture : -1;
}

bool GR_Surface_SetTarget(int32_t slot, int32_t id) {
  SSurfaceTable& t = surfaces();
  if (slot < 0 || slot >= kSlots || !Textures_DevicePresent()) return false;
  // Draws already queued belong to the old target and must go out before it changes.
  GR_DrawSink_Flush();
  SSurface* s = GR_Surface_Find(id);
  if (!s) return false;
  if (t.targets[slot] == id) return true;
  STexture* record = recordOf(s);
  if (!record) return false;
  // The further slots leave viewport, projection and stack as they are.
  if (slot > 0) {
    t.targets[slot] = id;
    return Textures_SetRenderTarget(slot, record);
  }
  // The depth is the index of the next level to write, so it must stay below the array size; the
  // device's own stack is checked too, because both are pushed together.
  if (t.depth >= kRenderTargetLevels || Textures_RenderTargetDepth() >= kRenderTargetLevels) {
    Error_ShowRuntime("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                      false);
    return false;
  }
  SSurfaceLevel& level = t.levels[t.depth];
  level.viewport = GR_SurfaceView_GetViewport();
  SSurfaceProjection p = GR_SurfaceView_GetProjection();
  const float parts[5] = {p.x, p.y, p.width, p.height, p.angle};
  // A projection at x 10.75 comes back from the reset at 10, and one at -10.75 at -10.
  for (int i = 0; i < 5; ++i) level.projection[i] = static_cast<int32_t>(std::trunc(parts[i]));
  level.noCulling = GR_SurfaceView_NoCulling();
  std::memcpy(level.targets, t.targets, sizeof t.targets);
  // The level filled above counts only once the depth rises, so a failed push here leaves nothing
  // to undo.
  if (!Textures_PushRenderTargets()) return false;
  ++t.depth;
  if (!Textures_SetRenderTarget(0, record)) return false;
  // Viewport and projection both span the surface, so one drawing unit is one pixel, with the
  // origin at its corner.
  GR_SurfaceView_SetViewport(0, 0, s->width, s->height);
  GR_SurfaceView_SetProjection(0, 0, static_cast<float>(s->width), static_cast<float>(s->height), 0);
  t.targets[0] = id;
  GR_SurfaceView_SetNoCulling(true);
  return true;
}

bool GR_Surface_SetTargetSimple(int32_t id) { return GR_Surface_SetTarget(0, id); }

bool GR_Surface_ResetTarget() {
  SSurfaceTable& t = surfaces();
  if (!Textures_DevicePresent()) return false;
  GR_DrawSink_Flush();
  // The floor is tested first, so a refused reset does not touch the device's stack and the two
  // stay in step.
  if (t.depth <= t.floor || !Textures_PopRenderTargets()) return false;
  // The popped entry stays readable, as only a later SetTarget writes over it.
  const SSurfaceLevel& level = t.levels[--t.depth];
  std::memcpy(t.targets, level.targets, sizeof t.targets);
  GR_SurfaceView_SetNoCulling(level.noCulling);
  GR_SurfaceView_SetViewport(level.viewport.x, level.viewport.y, level.viewport.width, level.viewport.height);
  GR_SurfaceView_SetProjection(static_cast<float>(level.projection[0]), static_cast<float>(level.projection[1]),
                               static_cast<float>(level.projection[2]), static_cast<float>(level.projection[3]),
                               static_cast<float>(level.projection[4]));
  return true;
}

// From depth 0 this gives depth 1 and floor 1. A script's own target raises the depth to 2, its
// reset returns it to 1, and a surplus reset is refused because 1 is not above the floor.
bool GR_Surface_SetBaseTarget(int32_t id) {
  SSurfaceTable& t = surfaces();
  int32_t below = t.floor;
  if (!GR_Surface_SetTarget(0, id)) return false;
  t.floorBelow = below;
  t.floor = t.depth;
  return true;
}

bool GR_Surface_ResetBaseTarget() {
  SSurfaceTable& t = surfaces();
  if (t.floor == 0 || t.depth != t.floor) return false;
  int32_t floor = t.floor;
  // The floor has to drop before the reset, which refuses to pop at or below it; if the pop fails
  // the floor is put back.
  t.floor = t.floorBelow;
  if (GR_Surface_ResetTarget()) return true;
  t.floor = floor;
  return false;
}

int32_t GR_Surface_StackDepth() { return surfaces().depth; }

int32_t GR_Surface_CurrentTarget(int32_t slot) { return slot >= 0 && slot < kSlots ? surfaces().targets[slot] : -1; }

bool GR_Surface_Draw(int32_t id, float x, float y) {
  const SSurface* s = GR_Surface_Find(id);
  return s && GR_Texture_Draw(s->texture, x, y);
}

bool GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha) {
  const SSurface* s = GR_Surface_Find(id);
  // Surface angles arrive in degrees and the quad functions take radians: 90 becomes about 1.5708.
  return s && GR_Texture_DrawExt(s->texture, 0, 0, x, y, xscale, yscale, angle * 0.017453292f, colour, alpha);
}

bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha) {
  const SSurface* s = GR_Surface_Find(id);
  // Written as a negated comparison so that NaN is refused as well; the surface's own size is
  // checked because it divides below. A surface 320 wide drawn 640 wide gets a scale of 2.
  if (!s || !(width > 0) || !(height > 0) || s->width <= 0 || s->height <= 0) return false;
  return GR_Texture_DrawExt(s->texture, 0, 0, x, y, width / s->width, height / s->height, 0, colour, alpha);
}

bool GR_Surface_CopyToTarget(int32_t id) {
  const SSurface* s = GR_Surface_Find(id);
  STexture* record = recordOf(s);
  // A missing surface also gives a null record, so s can be used after this test.
  if (!record) return false;
  // The copy does not pass through the draw queue, so earlier draws must go out first to keep
  // their order.
  GR_DrawSink_Flush();
  return Textures_DeviceCopyToTarget(record, s->width, s->height);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha) {
  const SSurface* s = GR_Surface_Find(id);
  return s && GR_Texture_DrawPartExt(s->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, const uint32_t colours[4], float alpha) {
  const SSurface* s = GR_Surface_Find(id);
  return s && GR_Texture_DrawGeneral(s->texture, left, top, width, height, x, y, xscale, yscale,
                                     angle * 0.017453292f, colours, alpha);
}

bool GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                          float alpha) {
  const SSurface* s = GR_Surface_Find(id);
  return s && GR_Texture_DrawTiled(s->texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop,
                                   regionWidth, regionHeight, colour, alpha);
}

TBitmap* GR_Surface_ToBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  STexture* record = recordOf(GR_Surface_Find(id));
  if (!record) return nullptr;
  GR_DrawSink_Flush();
  uint32_t* pixels = GR_D3D_ReadTexturePixels(record, x, y, width, height);
  if (!pixels) return nullptr;
  TBitmap* bitmap = TBitmap_New();
  bitmap->SetFormat(kBitmapFormat32);
  bitmap->SetWidth(width);
  bitmap->SetHeight(height);
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* out = nullptr;
    int32_t pitch = 0;
    bitmap->Lock(row, &out, &pitch);
    // The pixels read are packed without gaps, while each bitmap row is located by its own lock.
    // At a width of 100, row 3 starts at pixel 300 and 400 bytes are copied. The cast comes first
    // so that the product is not computed in 32 bits.
    if (out) std::memcpy(out, pixels + static_cast<size_t>(row) * width, static_cast<size_t>(width) * 4);
    bitmap->Unlock(nullptr);
  }
  MEM_FREE(pixels);
  return bitmap;
}

void GR_Surface_FreeAll() {
  SSurfaceTable& t = surfaces();
  while (t.hash) {
    // The walk starts afresh each time because removing an entry changes the hash; removing the
    // last one sets it to null, which ends the loop.
    Hash<SSurface>::Iterator walk = t.hash->Begin();
    SSurface* s = walk.First();
    if (!s) break;
    // Copied out because the record is gone before the id is last needed.
    int32_t id = s->id;
    GR_Surface_FreeTexture(id);
    removeAndDelete(id);
  }
  delete t.hash;
  t.hash = nullptr;
  t.count = 0;
  t.application = -1;
  t.appWidth = t.appHeight = -1;
}

// The remembered size starts as the surface's own (-1 x -1 when there is none).
void GR_Surface_SetApplicationSurface(int32_t id) {
  SSurfaceTable& t = surfaces();
  t.application = id;
  const SSurface* s = GR_Surface_Find(id);
  t.appWidth = s ? s->width : -1;
  t.appHeight = s ? s->height : -1;
}
int32_t GR_Surface_GetApplicationSurface() { return surfaces().application; }

void GR_Surface_SetPendingResize(int32_t width, int32_t height) {
  SSurfaceTable& t = surfaces();
  // One request is held at a time: a second call before it is taken replaces the first.
  t.pendingWidth = width, t.pendingHeight = height, t.pending = true;
}

bool GR_Surface_TakePendingResize(int32_t* width, int32_t* height) {
  SSurfaceTable& t = surfaces();
  // Without a request the outputs are left unwritten, so read them only after true; a request is
  // handed out once.
  if (!t.pending) return false;
  *width = t.pendingWidth, *height = t.pendingHeight;
  t.pending = false;
  return true;
}
