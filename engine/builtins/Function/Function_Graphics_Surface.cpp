// Surface built-ins: creating, targeting, drawing, reading back, saving and copying surfaces.
#include <cmath>

#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_ReadTexture.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace gfxargs;

namespace {

// Turns script calls on surfaces into calls on the surface, texture and drawing layers. Drawing
// and target handlers look the id up with surfaceArg, which reports a missing surface, and then
// pass the id on rather than the pointer, so the lookup serves as a check. Save, pixel and copy
// handlers go one step further, through recordArg, to the texture behind the surface. Pixel blocks
// read back are owned here and have to be freed after use. The side limit below is applied when a
// surface is resized.
constexpr int32_t kMaxSurfaceSide = 8192;

// The surface named by argument i, or null after "Trying to use non-existing surface.".
SSurface* surfaceArg(const SValue* args, int32_t i) {
  SSurface* s = GR_Surface_Find(Int(args, i));
  if (!s) Error_ShowRuntime("Trying to use non-existing surface.", false);
  return s;
}

// Null has two causes: no such surface, which surfaceArg has already reported, or no handle for
// its texture, which gives no message here. Callers simply stop on null.
STexture* recordArg(const SValue* args, int32_t i) {
  SSurface* s = surfaceArg(args, i);
  return s ? GR_Texture_GetHandle(s->texture) : nullptr;
}

// With no current room both sizes are 0, so the tiled draws still get defined values.
void roomSize(float* width, float* height) {
  const CRoom* room = Room_GetCurrent();
  *width = room ? static_cast<float>(room->room_width) : 0.0f;
  *height = room ? static_cast<float>(room->room_height) : 0.0f;
}

uint32_t white() { return 0xFFFFFF; }

// With whole set, the passed width and height are ignored and replaced by the surface's own. The
// surface is checked before the name, so a call wrong in both reports the missing surface.
void savePart(const SValue* args, int32_t x, int32_t y, int32_t width, int32_t height, bool whole) {
  STexture* record = recordArg(args, 0);
  if (!record) return;
  const char* name = Value_TextOrNull(&args[1]);
  if (!name || !*name) {
    Error_ShowRuntime("Trying to save surface to empty image file name.", false);
    return;
  }
  if (whole) {
    // This second lookup needs no null test: recordArg returned a record, so the id names a
    // surface.
    const SSurface* s = GR_Surface_Find(Int(args, 0));
    width = s->width, height = s->height;
  }
  uint32_t* pixels = GR_D3D_ReadTexturePixels(record, x, y, width, height);
  if (!pixels) return;
  // Swaps in place, before writing, the same two channels that pixelAt swaps for a single pixel.
  GR_SwapRedBlue(pixels, width, height);
  write_png_file(name, pixels, width, height);
  MEM_FREE(pixels);
}

// The pixel at (x, y) as 0xAABBGGRR, 0 when it cannot be read.
uint32_t pixelAt(const SValue* args) {
  STexture* record = recordArg(args, 0);
  if (!record) return 0;
  uint32_t* pixel = GR_D3D_ReadTexturePixels(record, Int(args, 1), Int(args, 2), 1, 1);
  if (!pixel) return 0;
  uint32_t p = *pixel;
  MEM_FREE(pixel);
  // Alpha and green stay in place while the bytes at bits 16 and 0 trade places: 0x80112233 gives
  // 0x80002200 | 0x11 | 0x330000 = 0x80332211.
  return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

}  // namespace

BUILTIN(F_SurfaceCreate) {
  // Set first so that the early return below hands back -1 as the id.
  Value_SetReal(&result, -1);
  // Written as a negated "greater than" so that NaN is refused along with zero and negative sizes.
  if (!(Real(args, 0) > 0) || !(Real(args, 1) > 0)) {
    Error_ShowRuntime("Invalid surface dimensions", false);
    return;
  }
  Value_SetReal(&result, GR_Surface_Create(Int(args, 0), Int(args, 1), -1));
}

BUILTIN(F_SurfaceResize) {
  if (argc != 3) {
    Error_ShowRuntime("Invalid argument count", false);
    return;
  }
  for (int32_t i = 0; i < 3; ++i) {
    // The kinds are checked before value.real is read directly below, since that field holds a
    // number just for KIND_REAL.
    if (Value_Kind(&args[i]) != KIND_REAL) {
      Error_ShowRuntime("Invalid arguments", false);
      return;
    }
  }
  double w = args[1].value.real, h = args[2].value.real;
  // The limit is tested before truncation and is inclusive: 8192 passes, 8192.5 does not.
  if (!(w > 0) || !(h > 0) || w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
    Error_ShowRuntime("Invalid surface dimensions", false);
    return;
  }
  int32_t id = Int(args, 0);
  auto width = static_cast<int32_t>(std::trunc(w)), height = static_cast<int32_t>(std::trunc(h));
  // The application surface gets its new size recorded as pending instead of being resized here,
  // and the call reports 1 at once. The id >= 0 test keeps a negative argument from matching a
  // negative application surface id.
  if (id == GR_Surface_GetApplicationSurface() && id >= 0) {
    GR_Surface_SetPendingResize(width, height);
    Value_SetReal(&result, 1);
    return;
  }
  if (!GR_Surface_Exists(id)) {
    Error_ShowRuntime("Surface does not exist", false);
    return;
  }
  // On failure the result is left as it was on entry, as on the error returns above.
  if (GR_Surface_Resize(id, width, height)) Value_SetReal(&result, 1);
}

BUILTIN(F_SurfaceFree) {
  if (surfaceArg(args, 0)) GR_Surface_Free(Int(args, 0), false);
}
BUILTIN(F_SurfaceExists) { Value_SetReal(&result, GR_Surface_Exists(Int(args, 0)) ? 1 : 0); }
BUILTIN(F_SurfaceGetWidth) { Value_SetReal(&result, GR_Surface_GetWidth(Int(args, 0))); }
BUILTIN(F_SurfaceGetHeight) { Value_SetReal(&result, GR_Surface_GetHeight(Int(args, 0))); }
BUILTIN(F_SurfaceGetTexture) {
  SSurface* s = surfaceArg(args, 0);
  // A missing surface still yields a texture value, one with id -1.
  GR_TextureValue_SetId(&result, s ? s->texture : -1);
}

BUILTIN(F_SurfaceSetTarget) {
  if (surfaceArg(args, 0)) Value_SetReal(&result, GR_Surface_SetTargetSimple(Int(args, 0)) ? 1 : 0);
}
BUILTIN(F_SurfaceSetTargetExt) {
  // The surface is the second argument here; the first is passed on unchecked.
  if (surfaceArg(args, 1)) Value_SetReal(&result, GR_Surface_SetTarget(Int(args, 0), Int(args, 1)) ? 1 : 0);
}
BUILTIN(F_SurfaceResetTarget) { Value_SetReal(&result, GR_Surface_ResetTarget() ? 1 : 0); }

BUILTIN(F_DrawSurface) {
  if (surfaceArg(args, 0)) GR_Surface_Draw(Int(args, 0), Single(args, 1), Single(args, 2));
}
BUILTIN(F_DrawSurfaceExt) {
  if (surfaceArg(args, 0)) {
    GR_Surface_DrawExt(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                       Single(args, 5), Colour(args, 6), Single(args, 7));
  }
}
BUILTIN(F_DrawSurfaceStretched) {
  if (surfaceArg(args, 0)) {
    // The plain draws fill in white and the current draw alpha, where the Ext forms take both from
    // the script.
    GR_Surface_DrawStretched(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                             white(), GR_Draw_GetAlpha());
  }
}
BUILTIN(F_DrawSurfaceStretchedExt) {
  if (surfaceArg(args, 0)) {
    GR_Surface_DrawStretched(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                             Colour(args, 5), Single(args, 6));
  }
}
BUILTIN(F_DrawSurfacePart) {
  if (surfaceArg(args, 0)) {
    // The two 1s stand where the Ext form passes arguments 7 and 8.
    GR_Surface_DrawPart(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                        Single(args, 5), Single(args, 6), 1, 1, white(), GR_Draw_GetAlpha());
  }
}
BUILTIN(F_DrawSurfacePartExt) {
  if (surfaceArg(args, 0)) {
    GR_Surface_DrawPart(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                        Single(args, 5), Single(args, 6), Single(args, 7), Single(args, 8), Colour(args, 9),
                        Single(args, 10));
  }
}
BUILTIN(F_DrawSurfaceGeneral) {
  if (!surfaceArg(args, 0)) return;
  // The array lives on this function's stack, so it is valid just for the draw call below.
  const uint32_t colours[4] = {Colour(args, 10), Colour(args, 11), Colour(args, 12), Colour(args, 13)};
  GR_Surface_DrawGeneral(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                         Single(args, 5), Single(args, 6), Single(args, 7), Single(args, 8), Single(args, 9), colours,
                         Single(args, 14));
}
BUILTIN(F_DrawSurfaceTiled) {
  if (!surfaceArg(args, 0)) return;
  float w, h;
  roomSize(&w, &h);
  // The room's size is passed as the extent, after an origin of 0, 0.
  GR_Surface_DrawTiled(Int(args, 0), Single(args, 1), Single(args, 2), 1, 1, true, true, 0, 0, w, h, white(),
                       GR_Draw_GetAlpha());
}
BUILTIN(F_DrawSurfaceTiledExt) {
  if (!surfaceArg(args, 0)) return;
  float w, h;
  roomSize(&w, &h);
  GR_Surface_DrawTiled(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), true, true,
                       0, 0, w, h, Colour(args, 5), Single(args, 6));
}

BUILTIN(F_SurfaceSave) { savePart(args, 0, 0, 0, 0, true); }
BUILTIN(F_SurfaceSavePart) { savePart(args, Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5), false); }
// The mask drops the alpha byte: a pixel of 0x80332211 returns 0x332211, which is 3351057. The Ext
// form keeps it and returns 2150834705, which a double holds exactly.
BUILTIN(F_SurfaceGetPixel) { Value_SetReal(&result, pixelAt(args) & 0xFFFFFFu); }
BUILTIN(F_SurfaceGetPixelExt) { Value_SetReal(&result, pixelAt(args)); }

BUILTIN(F_SurfaceCopy) {
  STexture* destination = recordArg(args, 0);
  // The source is looked up after the destination is found, so a call with two bad ids reports one
  // error.
  STexture* source = destination ? recordArg(args, 3) : nullptr;
  if (!source) return;
  // Not null here, because recordArg has just found the same id. It supplies the size for copying
  // the full surface from its corner 0, 0.
  const SSurface* s = GR_Surface_Find(Int(args, 3));
  GR_D3D_CopyTextureRect(destination, Int(args, 1), Int(args, 2), source, 0, 0, s->width, s->height);
}
BUILTIN(F_SurfaceCopyPart) {
  STexture* destination = recordArg(args, 0);
  STexture* source = destination ? recordArg(args, 3) : nullptr;
  if (!source) return;
  GR_D3D_CopyTextureRect(destination, Int(args, 1), Int(args, 2), source, Int(args, 4), Int(args, 5), Int(args, 6),
                         Int(args, 7));
}
