// Drawing one view of the room: its clear, the draw-begin events, the background layers, instances,
// tiles and particle systems merged by depth, the foreground layers and the draw-end events.
#include <algorithm>
#include <cmath>

#include "engine/assets/Background/Background_Class.h"
#include "engine/assets/Background/Background_Room.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

// Renders the current room by walking its instances from activeLast back through prev and, where
// needed, merging that walk with the tile array and the particle depths. Room_DrawView sets the
// order and picks one of three routes: the full merge, the merge without tiles, or a plain
// instance walk. The cull rectangle is kept through Room_SetCullRect, so it must be set before
// Room_DrawInstancesAndParticles reads it back. Each route ends by flushing the queued drawing,
// before the foreground layers follow.
constexpr int32_t kEventDraw = 8;
constexpr int32_t kDrawNormal = 0, kDrawBegin = 72, kDrawEnd = 73;
// A particle depth at or below this means no system is left to draw, which is what lets the merge
// loop end.
constexpr float kParticlesExhausted = -1e8f;

bool drawable(const CInstance* i) { return i->visible && !i->destroyed && !i->deactivated; }

void drawLayers(const CRoom* room, const SCullRect& cull, bool foreground) {
  for (const SRoomBackground& b : room->backgrounds) {
    if (!b.visible || b.foreground != foreground) continue;
    const CBackground* bg = Background_Get(b.index);
    if (!bg) continue;
    // DrawTiled takes the cull rectangle as a corner and a size, hence the subtractions.
    bg->DrawTiled(b.x, b.y, b.xscale, b.yscale, b.tileHorizontally, b.tileVertically, static_cast<float>(cull.left),
                  static_cast<float>(cull.top), static_cast<float>(cull.right - cull.left),
                  static_cast<float>(cull.bottom - cull.top), static_cast<uint32_t>(b.blend), b.alpha);
  }
}

void drawTile(const STile& t, const SCullRect& cull) {
  const CBackground* bg = Background_Get(t.background);
  if (!bg) return;
  float x1 = t.x, x2 = t.x + static_cast<float>(t.width) * t.xscale;
  float y1 = t.y, y2 = t.y + static_cast<float>(t.height) * t.yscale;
  // A negative scale puts the far edge first: x 100, width 32 and xscale -1 give 100 and 68,
  // swapped to 68 and 100 for the test below.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The comparisons are strict, so a tile that only touches the edge of the view is still drawn.
  if (x1 > static_cast<float>(cull.right) || y1 > static_cast<float>(cull.bottom) ||
      x2 < static_cast<float>(cull.left) || y2 < static_cast<float>(cull.top))
    return;
  // Passes the unswapped t.x and t.y, because the signed scales go along with them.
  bg->DrawPart(static_cast<float>(t.left), static_cast<float>(t.top), static_cast<float>(t.width),
               static_cast<float>(t.height), t.x, t.y, t.xscale, t.yscale, static_cast<uint32_t>(t.blend), t.alpha);
}

// Its draw event, else its sprite: the cheaper form when it is not scaled, turned or tinted.
void drawInstance(CInstance* inst, bool floorFrame) {
  // A draw event replaces the sprite entirely; the instance's sprite is then drawn only if the
  // event does so.
  if (inst->object && inst->object->HasEvent(kEventDraw, kDrawNormal)) {
    World_PerformEvent(inst, inst, kEventDraw, kDrawNormal);
    return;
  }
  const CSprite* sprite = Sprite_Get(inst->sprite_index);
  if (!sprite) return;
  Room_SetDrawingInstance(inst);
  bool simple = inst->image_xscale == 1.0f && inst->image_yscale == 1.0f && inst->image_angle == 0.0f &&
                inst->image_blend == 0xFFFFFF && inst->image_alpha == 1.0f;
  // Floor and the plain cast differ only for negative frames: -0.5 becomes -1 here and 0 in the
  // branches below.
  if (simple && floorFrame) {
    sprite->DrawSimple(static_cast<int32_t>(std::floor(inst->image_index)), inst->x, inst->y);
  } else if (simple) {
    sprite->DrawSimple(static_cast<int32_t>(inst->image_index), inst->x, inst->y);
  } else {
    sprite->Draw(static_cast<int32_t>(inst->image_index), inst->x, inst->y, inst->image_xscale, inst->image_yscale,
                 inst->image_angle, inst->image_blend, inst->image_alpha);
  }
  Room_SetDrawingInstance(nullptr);
}

// The next instance to draw, deepest first, from inst (inclusive).
CInstance* nextDrawable(CInstance* inst) {
  while (inst && !drawable(inst)) inst = inst->prev;
  // Null once the walk has passed the front of the list.
  return inst;
}

int32_t nextTile(const CRoom* room, int32_t i) {
  while (i < room->tileCount && !room->tiles[i].visible) ++i;
  // Equals tileCount when no visible tile is left, which the merge reads as the end of the tiles.
  return i;
}

// The drawing depth of an item, at most 11000.
void setDepth(float depth) { GR_Draw_SetDepth(std::min(depth, 11000.0f)); }

void endMerge() {
  GR_DrawSink_Flush();
  GR_Batch_Flush();
  GR_StateCache().Flush();
}

// The merge of the instances (deepest first), the tiles (sorted deepest first) and the particle
// systems: at equal depth instances come first, then particle systems, then tiles.
void mergeByDepth(CRoom* room, const SCullRect& cull, bool withTiles) {
  // With tiles, or in 3-D mode, each item sets its own depth; otherwise instances and particles
  // keep the depth already in force.
  const bool depths = withTiles || GR_D3D_Get3DMode();
  CInstance* inst = nextDrawable(room->activeLast);
  // Starting at tileCount makes the tiles count as used up from the start.
  int32_t tile = withTiles ? nextTile(room, 0) : room->tileCount;
  float p = ParticleSystem_TopDepth();
  for (;;) {
    bool particlesLeft = p > kParticlesExhausted;
    bool tileLeft = tile < room->tileCount;
    if (!inst && !tileLeft && !particlesLeft) break;
    // True when an instance or tile goes before the particles. With all three at depth 100 the
    // instance passes on >=, the particles go next because the tile fails the strict test, and the
    // tile comes last.
    if (!particlesLeft || (inst && inst->depth >= p) || (tileLeft && room->tiles[tile].depth > p)) {
      // When this fails inst is not null: either it was compared here, or no tile is left and the
      // outer test needed an instance.
      if (tileLeft && (!inst || room->tiles[tile].depth > inst->depth)) {
        setDepth(room->tiles[tile].depth);
        drawTile(room->tiles[tile], cull);
        tile = nextTile(room, tile + 1);
      } else {
        // Read before drawing, since a draw event can change the list; visibility is tested
        // afterwards, so what the event hides is skipped.
        CInstance* previous = inst->prev;
        if (depths) setDepth(inst->depth);
        drawInstance(inst, withTiles);
        inst = nextDrawable(previous);
      }
    } else {
      if (depths) setDepth(p);
      ParticleSystem_DrawAtDepth(p);
      // Has to return a lower depth each time, or the loop would not end.
      p = ParticleSystem_NextDepthBelow(p);
    }
  }
  endMerge();
}

}  // namespace

void Room_PerformDrawEvent(const SCullRect& rect, int32_t type, int32_t number) {
  Room_PerformPreDrawEvent(rect, type, number, false);
}

// Clears lazily, just before the first instance that handles the event, and returns whether it
// did. On false the caller still has to do any clear it wanted.
bool Room_PerformPreDrawEvent(const SCullRect& rect, int32_t type, int32_t number, bool clear) {
  // Set before the early return, so the rectangle changes even when no object has the event.
  Room_SetCullRect(rect);
  CRoom* room = Room_GetCurrent();
  if (!room || !Object_AnyHasEvent(type, number)) return false;
  bool cleared = false;
  for (CInstance* inst = room->activeLast; inst;) {
    CInstance* previous = inst->prev;
    if (drawable(inst) && inst->object && inst->object->HasEvent(type, number)) {
      if (clear && !cleared) {
        GR_Draw_Clear(0xFF000000u | GR_Window_GetColour());  // the window colour is opaque
        cleared = true;
      }
      World_PerformEvent(inst, inst, type, number);
    }
    inst = previous;
  }
  return cleared;
}

void Room_DrawByDepth(const SCullRect& cull) {
  if (CRoom* room = Room_GetCurrent()) mergeByDepth(room, cull, true);
}

void Room_DrawInstancesAndParticles() {
  if (CRoom* room = Room_GetCurrent()) mergeByDepth(room, Room_GetCullRect(), false);
}

void Room_DrawInstances() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  // An instance without a sprite draws only through a draw event: with neither anywhere, there is
  // nothing to walk for.
  const bool drawEvents = Object_AnyHasEvent(kEventDraw, kDrawNormal);
  // Even with nothing to walk, the drawing queued earlier still has to be flushed.
  if (!drawEvents && Instance_SpriteHolders() == 0) {
    endMerge();
    return;
  }
  for (CInstance* inst = room->activeLast; inst;) {
    // The offset is negative because the walk runs backwards through the list.
    Instance_PrefetchAhead(inst, -INSTANCE_PREFETCH_AHEAD);
    CInstance* previous = inst->prev;
    // With no draw events anywhere, an instance without a sprite cannot draw and is passed over
    // before its other flags are read.
    if ((!drawEvents && inst->sprite_index < 0) || !drawable(inst)) {
      inst = previous;
      continue;
    }
    if (GR_D3D_Get3DMode()) setDepth(inst->depth);
    drawInstance(inst, false);
    inst = previous;
  }
  endMerge();
}

void Room_DrawView(const SCullRect& cull) {
  ProfilerSection section(kSectionViewDraw);
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  Room_SetCullRect(cull);
  uint32_t flags = GR_D3D_Get3DMode() ? 2 : 0;
  if (room->background_showcolour) flags |= 1;
  // With neither 3-D mode nor a shown background colour, the view is drawn over what the target
  // already holds.
  if (flags) {
    uint32_t c = static_cast<uint32_t>(room->background_colour);
    // Only the low 24 bits of the room colour are used; alpha is forced to opaque.
    uint32_t engine = 0xFF000000u | (c & 0xFFFFFFu);
    // Drawing queued earlier must go out before the clear, or it would land on top of it.
    GR_DrawSink_Flush();
    Graphics::Clear(engine, 1.0f, 0, flags | 6);
  }
  Room_PerformDrawEvent(cull, kEventDraw, kDrawBegin);
  // Background layers sit at 12000, behind the 11000 that setDepth allows an item at most.
  GR_Draw_SetDepth(12000.0f);
  drawLayers(room, cull, false);
  // Any tile needs the full merge. Without tiles, active instances take the merge only if a
  // particle system exists, else the cheaper plain walk.
  if (room->tileCount > 0) {
    Room_DrawByDepth(cull);
  } else if (room->activeCount > 0) {
    if (ParticleSystem_TopDepth() > -1e9f) {
      Room_DrawInstancesAndParticles();
    } else {
      Room_DrawInstances();
    }
  } else {
    // No tiles and no active instances: the merge is left with the particle systems and the final
    // flush.
    Room_DrawByDepth(cull);
  }
  GR_Draw_SetDepth(-12000.0f);
  drawLayers(room, cull, true);
  GR_Draw_SetDepth(-13000.0f);
  Room_PerformDrawEvent(cull, kEventDraw, kDrawEnd);
}
