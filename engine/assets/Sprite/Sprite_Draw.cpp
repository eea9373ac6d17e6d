// Drawing sprite frames through the textured-quad bodies: from the frame's page entry when it has one,
// else from its run-time texture. Frames far outside the view are culled by the bounding radius.
#include <cmath>

#include "engine/assets/Sprite/SkeletonAnimation_Class.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Profiler/Profiler_Section.h"
#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Drawing/Graphics_SurfaceView.h"
#include "engine/assets/Sprite/Assets_DrawState.h"
#include "engine/assets/Sprite/Sprite_Class.h"

namespace {

// Sprite angles are in degrees, while the textured-quad functions are handed radians: 90 becomes
// about 1.5708. Skeleton and vector drawing receive the degrees unchanged.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Measures how far the point lies beyond each edge of the cull rectangle; a point inside gives
// negative distances and passes. With the left edge at 0 and rx 32, x = -20 is 20 outside and is
// kept, while x = -40 is dropped.
bool withinCull(float x, float y, float rx, float ry) {
  SCullRect c = Room_GetCullRect();
  return static_cast<float>(c.top) - y <= ry && y - static_cast<float>(c.bottom) <= ry &&
         static_cast<float>(c.left) - x <= rx && x - static_cast<float>(c.right) <= rx;
}

}  // namespace

void CSprite::drawVectorCulled(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                               uint32_t colour, float alpha) const {
  if (frameCount <= 0) return;
  ProfilerSection section(kSectionSpriteDraw);
  // The larger scale serves both axes, as rotation can turn either one in any direction, and fabs
  // allows for mirrored sprites: radius 20 with scales -3 and 1 gives 60.
  float r = std::fmax(std::fabs(radius * xscale), std::fabs(radius * yscale));
  if (!Assets_3DMode() && !GR_SurfaceView_NoCulling() && !withinCull(x, y, r, r)) return;
  DrawVector(frame, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, xscale, yscale, angle, colour,
             alpha);
}

// A sprite may have no name, and printing a null pointer through %s is undefined, so an empty
// string stands in.
void CSprite::reportDrawError() const { DebugConsole->Output("Error attempting to draw sprite %s\n", name ? name : ""); }

void CSprite::Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) const {
  // Vector sprites leave before the checks below because drawVectorCulled makes its own frame
  // check and cull and opens the same profiler section.
  if (kind == 1) return drawVectorCulled(frame, x, y, xscale, yscale, angle, colour, alpha);
  if (frameCount <= 0) return;
  ProfilerSection section(kSectionSpriteDraw);
  float r = std::fmax(std::fabs(radius * xscale), std::fabs(radius * yscale));
  if (!Assets_3DMode() && !GR_SurfaceView_NoCulling() && !withinCull(x, y, r, r)) return;
  if (kind == 2) {
    // The skeleton is null when its data did not load; the sprite then draws nothing and reports
    // no error.
    if (skeleton) skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
    return;
  }
  float rad = angle * kDegToRad;
  // A null entry means the frame does not draw from a texture page, so its own texture id is used
  // instead. The other textured draws below choose in the same way, except DrawPos.
  const TPageEntry* e = GetFrameEntry(frame);
  bool ok = e ? GR_Texture_DrawTPEExt(e, static_cast<float>(xorigin), static_cast<float>(yorigin), x, y, xscale,
                                      yscale, rad, colour, alpha)
              : GR_Texture_DrawExt(GetFrameTextureId(frame), static_cast<float>(xorigin),
                                   static_cast<float>(yorigin), x, y, xscale, yscale, rad, colour, alpha);
  if (!ok) reportDrawError();
}

void CSprite::DrawSimple(int32_t frame, float x, float y) const {
  if (kind == 1) return drawVectorCulled(frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
  if (frameCount <= 0) return;
  ProfilerSection section(kSectionSpriteDrawSimple);
  float r = static_cast<float>(radius);
  // With a surface as the target the cull is skipped, since the cull rectangle describes the
  // room's view and not the surface.
  bool surface = GR_Surface_CurrentTarget(0) >= 0;
  if (!surface && !GR_SurfaceView_NoCulling() && !withinCull(x, y, r, r)) return;
  if (kind == 2) {
    if (skeleton) skeleton->Draw(frame, x, y, 1, 1, 0, 0xFFFFFFFF, 1);
    return;
  }
  // With no scale or rotation the origin can simply be subtracted: x = 100 with xorigin 16 puts
  // the left edge at 84.
  float left = x - static_cast<float>(xorigin), top = y - static_cast<float>(yorigin);
  const TPageEntry* e = GetFrameEntry(frame);
  bool ok = e ? GR_Texture_DrawTPE(e, left, top) : GR_Texture_Draw(GetFrameTextureId(frame), left, top);
  if (!ok) reportDrawError();
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) const {
  // The wanted size becomes a scale, so a sprite 32 wide drawn at w = 96 is scaled by 3. The
  // origin is passed as 0, which makes x and y the top-left corner. A vector sprite that fails
  // these checks falls through to the next line and returns there.
  if (kind == 1 && frameCount > 0 && w > 0 && h > 0 && width > 0 && height > 0)
    return DrawVector(frame, 0, 0, x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0, colour, alpha);
  // Skeleton sprites and sizes of zero or less draw nothing, and the width and height checks
  // protect the divisions below.
  if (kind != 0 || frameCount <= 0 || w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  float xs = w / static_cast<float>(width), ys = h / static_cast<float>(height);
  const TPageEntry* e = GetFrameEntry(frame);
  bool ok = e ? GR_Texture_DrawTPEExt(e, 0, 0, x, y, xs, ys, 0, colour, alpha)
              : GR_Texture_DrawExt(GetFrameTextureId(frame), 0, 0, x, y, xs, ys, 0, colour, alpha);
  if (!ok) reportDrawError();
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) const {
  // Only bitmap sprites have a part to cut out. The sprite's origin is not applied, so x and y are
  // passed on as given.
  if (kind != 0 || frameCount <= 0) return;
  const TPageEntry* e = GetFrameEntry(frame);
  bool ok = e ? GR_Texture_DrawTPEPartExt(e, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)
              : GR_Texture_DrawPartExt(GetFrameTextureId(frame), left, top, w, h, x, y, xscale, yscale, 0, colour,
                                       alpha);
  if (!ok) reportDrawError();
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const {
  if (kind != 0 || frameCount <= 0) return;
  bool surface = GR_Surface_CurrentTarget(0) >= 0;
  if (!surface && !GR_SurfaceView_NoCulling() &&
      !withinCull(x, y, std::fabs(radius * xscale), std::fabs(radius * yscale)))
    return;
  // The quad functions take the four colours as one array, in parameter order.
  const uint32_t colours[4] = {c1, c2, c3, c4};
  float rad = angle * kDegToRad;
  const TPageEntry* e = GetFrameEntry(frame);
  bool ok = e ? GR_Texture_DrawTPEGeneral(e, left, top, w, h, x, y, xscale, yscale, rad, colours, alpha)
              : GR_Texture_DrawGeneral(GetFrameTextureId(frame), left, top, w, h, x, y, xscale, yscale, rad, colours,
                                       alpha);
  if (!ok) reportDrawError();
}

void CSprite::DrawPos(int32_t frame, const float corners[8], uint32_t colour, float alpha) const {
  // Works only from page entries; a sprite that has none draws nothing and reports no error.
  if (kind != 0 || frameCount <= 0 || entries.empty()) return;
  const TPageEntry* e = GetFrameEntry(frame);
  if (!GR_Texture_DrawTPEPos(e, corners, colour, alpha)) reportDrawError();
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha) const {
  if (kind == 1 && frameCount > 0)
    return DrawVectorTiled(frame, x, y, xscale, yscale, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
  // No radius cull is made, because x and y only position the pattern and other copies can be in
  // view when that spot is not.
  if (kind != 0 || frameCount <= 0) return;
  float xo = static_cast<float>(xorigin), yo = static_cast<float>(yorigin);
  const TPageEntry* e = GetFrameEntry(frame);
  bool ok = e ? GR_Texture_DrawTPETiled(e, xo, yo, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                                        areaWidth, areaHeight, colour, alpha)
              : GR_Texture_DrawTiled(GetFrameTextureId(frame), xo, yo, x, y, xscale, yscale, htiled, vtiled,
                                     areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
  if (!ok) reportDrawError();
}
