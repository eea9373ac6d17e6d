// The frame's draw phase around the views: the application surface, pre-draw and post-draw events, the
// views moved after what they follow and drawn one by one, the copy of the application surface to the
// window, the GUI layer and the cursor sprite; and the window size of a room.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Base/Console.h"
#include "engine/code/Code_Error.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/render/Drawing/Graphics_SurfaceView.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Display.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_FrameState.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Variables.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/RenderHooks.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Access.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

constexpr int32_t kEventDraw = 8;
constexpr int32_t kDrawGUI = 64, kDrawGUIBegin = 74, kDrawGUIEnd = 75, kPreDraw = 76, kPostDraw = 77;
constexpr int32_t kInstanceIdBase = 100000;

struct SFrameState {
  bool wasEnabled = false;    // the application surface's switch at the last frame
  bool followsWindow = true;  // no script has sized the application surface
  float portScaleX = 1.0f, portScaleY = 1.0f;
  bool inGUI = false;
  int32_t frame = 0;
};

SFrameState& state() {
  static SFrameState s;
  return s;
}

// Viewport and projection both on the device and in the record the surface stack saves.
void setViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  GR_D3D_SetViewport(x, y, w, h);
  GR_SurfaceView_SetViewport(x, y, w, h);
}
void setProjection(int32_t x, int32_t y, int32_t w, int32_t h, float angle) {
  GR_D3D_SetProjection(x, y, w, h, static_cast<int>(angle));
  GR_SurfaceView_SetProjection(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                               static_cast<float>(h), angle);
}

// The window colour is always opaque.
void clearWithWindowColour() { GR_Draw_Clear(0xFF000000u | GR_Window_GetColour()); }

void flush() {
  GR_DrawSink_Flush();
  GR_Batch_Flush();
}

int32_t windowWidth() { return GR_Window_GetWidth(); }
int32_t windowHeight() { return GR_Window_GetHeight(); }

// Creates, frees or resizes the application surface as its switch and a pending resize ask, and tells
// the window whether it is in use this frame.
void prepareAppSurface() {
  SFrameState& s = state();
  int32_t id = GR_Surface_GetApplicationSurface();
  bool enabled = GR_AppSurface_IsEnabled();
  if (!enabled) {
    GR_AppSurface_SetSize(windowWidth(), windowHeight());
    if (id >= 0) GR_Surface_Free(id, true);
    GR_Surface_SetApplicationSurface(-1);
  } else {
    int32_t w, h;
    GR_AppSurface_GetSize(&w, &h);
    if (!s.wasEnabled) {
      int32_t rw, rh;
      GR_AppSurface_RestoreSize(&rw, &rh);
      if (rw > 0 && rh > 0) w = rw, h = rh;
    }
    if (w <= 0 || h <= 0) w = windowWidth(), h = windowHeight();
    // Until a script sizes it, the surface takes the window's size when the window changes, so that the
    // views are drawn once at the window's resolution and copied to it pixel for pixel.
    bool resized = s.followsWindow && (w != windowWidth() || h != windowHeight());
    if (resized) w = windowWidth(), h = windowHeight();
    if (resized && id >= 0 && GR_Surface_Exists(id)) GR_Surface_Resize(id, w, h);
    GR_AppSurface_SetSize(w, h);
    if (id < 0 || !GR_Surface_Exists(id)) {
      id = GR_Surface_Create(w, h, -1);
      GR_Surface_SetApplicationSurface(id);
      if (id >= 0) DebugConsole->Output("Application Surface created: w=%d, h=%d\n", w, h);
    }
    if (id >= 0 && GR_Surface_TakePendingResize(&w, &h) && GR_Surface_Resize(id, w, h)) {
      GR_AppSurface_SetSize(w, h);
      s.followsWindow = false;
      DebugConsole->Output("Application Surface resized: w=%d, h=%d\n", w, h);
    }
  }
  s.wasEnabled = enabled;
  id = GR_Surface_GetApplicationSurface();
  GR_Window_SetAppSurface(enabled && id >= 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}

bool appSurfaceInUse() { return GR_AppSurface_IsEnabled() && GR_Surface_GetApplicationSurface() >= 0; }

// The size drawing targets when no view names a surface: the application surface or the window.
void targetSize(int32_t* w, int32_t* h) {
  int32_t id = GR_Surface_GetApplicationSurface();
  if (appSurfaceInUse()) {
    *w = GR_Surface_GetWidth(id), *h = GR_Surface_GetHeight(id);
  } else {
    *w = windowWidth(), *h = windowHeight();
  }
}

// The first live, active instance that a view follows, or null.
CInstance* followed(int32_t what) {
  if (what >= kInstanceIdBase) {
    CInstance* inst = Instance_Get(what);
    return inst && !inst->destroyed && !inst->deactivated ? inst : nullptr;
  }
  CObject* object = Object_Get(what);
  if (!object) return nullptr;
  SLinkedList<CInstance>::Iterator it(&object->instancesRecursive);
  for (CInstance* inst = it.First(); inst; inst = it.Next())
    if (!inst->destroyed && !inst->deactivated) return inst;
  return nullptr;
}

// One axis of a view following a point: the border keeps it inside, the room bounds the view, and a
// speed of 0 or more limits the move.
int32_t follow(int32_t view, int32_t size, int32_t border, int32_t speed, int32_t at, int32_t roomSize) {
  int32_t next = view;
  if (2 * border < size) {
    if (at - border < view) {
      next = at - border;
    } else if (at + border > view + size) {
      next = at + border - size;
    }
  } else {
    next = at - size / 2;
  }
  if (next < 0) next = 0;
  if (next + size > roomSize) next = roomSize - size;
  if (speed >= 0) next = std::clamp(next, view - speed, view + speed);
  return next;
}

void drawViews(CRoom* room) {
  SFrameState& s = state();
  if (room->clearViewsWithWindowColour) clearWithWindowColour();
  float savedX = s.portScaleX, savedY = s.portScaleY;
  for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
    const SRoomView& v = room->views[i];
    if (!v.visible) continue;
    GR_View_SetCurrent(i);
    bool toSurface = v.surface >= 0 && GR_Surface_Exists(v.surface);
    if (toSurface) {
      flush();
      GR_Surface_SetTarget(0, v.surface);
      setViewport(0, 0, GR_Surface_GetWidth(v.surface), GR_Surface_GetHeight(v.surface));
    } else {
      setViewport(static_cast<int32_t>(static_cast<float>(v.portX) * s.portScaleX),
                  static_cast<int32_t>(static_cast<float>(v.portY) * s.portScaleY),
                  static_cast<int32_t>(static_cast<float>(v.portWidth) * s.portScaleX),
                  static_cast<int32_t>(static_cast<float>(v.portHeight) * s.portScaleY));
    }
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(&vx, &vy, &vw, &vh);
    GR_Texture_SetSmoothMinification(vw < v.width || vh < v.height);
    setProjection(v.x, v.y, v.width, v.height, v.angle);
    SCullRect cull{v.x, v.y, v.x + v.width, v.y + v.height};
    if (std::fabs(v.angle) >= 0.001f)
      cull = {v.x - v.height / 2, v.y - v.width / 2, v.x + v.width + v.height / 2, v.y + v.height + v.width / 2};
    Room_DrawView(cull);
    if (toSurface) {
      flush();
      GR_Surface_ResetTarget();
    }
    s.portScaleX = savedX, s.portScaleY = savedY;
  }
  flush();
  GR_Texture_SetSmoothMinification(false);
}

void drawGUIAndCursor() {
  SFrameState& s = state();
  int32_t w = windowWidth(), h = windowHeight();
  setViewport(0, 0, w, h);
  SMatrix ortho;
  Matrix_BuildOrtho(&ortho, static_cast<float>(w), static_cast<float>(-h), 1.0f, 32000.0f);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, ortho);
  Room_SetGUIProjection();
  s.inGUI = true;
  const SCullRect everywhere{-100000, -100000, 100000, 100000};
  Room_PerformDrawEvent(everywhere, kEventDraw, kDrawGUIBegin);
  Room_PerformDrawEvent(everywhere, kEventDraw, kDrawGUI);
  Room_PerformDrawEvent(everywhere, kEventDraw, kDrawGUIEnd);
  s.inGUI = false;
  if (const CSprite* cursor = Sprite_Get(Globals_Run().cursorSprite)) {
    SMatrix view;
    Matrix_BuildTranslation(&view, -static_cast<float>(w) / 2, -static_cast<float>(h) / 2, 16000.0f);
    GR_D3D_SetMatrix(GR_MATRIX_VIEW, view);
    int32_t mouseX = 0, mouseY = 0;
    Render_DeviceMouse(0, &mouseX, &mouseY);
    cursor->Draw(s.frame, static_cast<float>(mouseX), static_cast<float>(mouseY), 1, 1, 0, 0xFFFFFF, 1);
  }
  flush();
}

}  // namespace

bool RoomDraw_InGUIEvents() { return state().inGUI; }

void Room_UpdateViews() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  if (!room->view_enabled) {
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) GR_View_ClearMapping(i);
    return;
  }
  for (SRoomView& v : room->views) {
    if (!v.visible || v.object < 0) continue;
    CInstance* inst = followed(v.object);
    if (!inst) continue;
    if (inst->bboxDirty) inst->ComputeBoundingBox();
    int32_t ix = static_cast<int32_t>(std::nearbyint(inst->x)), iy = static_cast<int32_t>(std::nearbyint(inst->y));
    v.x = follow(v.x, v.width, v.hborder, v.hspeed, ix, room->room_width);
    v.y = follow(v.y, v.height, v.vborder, v.vspeed, iy, room->room_height);
  }
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
    GR_View_ClearMapping(i);
    const SRoomView& v = room->views[i];
    if (!v.visible) continue;
    GR_View_SetMapping(i, static_cast<float>(v.portX), static_cast<float>(v.portY), static_cast<float>(v.portWidth),
                       static_cast<float>(v.portHeight), static_cast<float>(v.x), static_cast<float>(v.y),
                       static_cast<float>(v.width), static_cast<float>(v.height), v.angle, v.surface);
    left = any ? std::min(left, v.portX) : v.portX;
    top = any ? std::min(top, v.portY) : v.portY;
    right = any ? std::max(right, v.portX + v.portWidth) : v.portX + v.portWidth;
    bottom = any ? std::max(bottom, v.portY + v.portHeight) : v.portY + v.portHeight;
    any = true;
  }
  if (any && right > left && bottom > top) {
    int32_t w, h;
    targetSize(&w, &h);
    state().portScaleX = static_cast<float>(w) / static_cast<float>(right - left);
    state().portScaleY = static_cast<float>(h) / static_cast<float>(bottom - top);
    GR_View_SetPortScales(state().portScaleX, state().portScaleY);
  }
}

namespace {

// Draws the surface into the rectangle of the current target. With clearUnder, the target is cleared with
// the window colour first, unless the surface is copied over all of it; its depth and stencil are cleared
// either way.
void compositeSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                      bool interpolate, bool setStates, bool clearUnder) {
  flush();
  const SSurface* s = GR_Surface_Find(surface);
  if (!s || s->texture < 0) {
    if (clearUnder) clearWithWindowColour();
    return;
  }
  if (setStates) {
    GR_D3D_SaveRenderStates();
    for (int32_t slot : {8, 1, 21, 13, 12, 5, 25}) GR_D3D_SetEngineRenderState(slot, 0);
    GR_Texture_SetInterpolationExt(0, interpolate);
  }
  float dx = static_cast<float>(x), dy = static_cast<float>(y);
  float dw = static_cast<float>(width), dh = static_cast<float>(height);
  if (keepAspect && s->width > 0 && s->height > 0) {
    float aspect = static_cast<float>(s->width) / static_cast<float>(s->height);
    if (dw / aspect < dh) {
      float drawn = dw * static_cast<float>(s->height) / static_cast<float>(s->width);
      dy += (dh - drawn) / 2;
      dh = drawn;
    } else if (dw / aspect > dh) {
      float drawn = dh * aspect;
      dx += (dw - drawn) / 2;
      dw = drawn;
    }
  }
  // The frame's own composite at the surface's size is a plain copy of its pixels.
  bool copied = setStates && dx == 0 && dy == 0 && dw == static_cast<float>(s->width) &&
                dh == static_cast<float>(s->height) && GR_Surface_CopyToTarget(surface);
  if (clearUnder) copied ? GR_Draw_ClearDepthStencil() : clearWithWindowColour();
  if (!copied) GR_Surface_DrawStretched(surface, dx, dy, dw, dh, 0xFFFFFF, 1.0f);
  flush();
  if (setStates) GR_StateCache().DirtyAll();
}

}  // namespace

void Room_DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool interpolate, bool setStates) {
  compositeSurface(surface, x, y, width, height, keepAspect, interpolate, setStates, false);
}

// The GUI's view matrix over the window-centred orthographic projection: GUI units scaled onto the
// application surface's rectangle (or by the maximise scales), the window's top-left corner at GUI (0, 0)
// and the drawing depth 0 in the middle of the depth range. An offset that was never given counts as 0.
void Room_SetGUIProjection() {
  const SGuiSettings& g = GR_Gui_Get();
  float sx = 1, sy = 1, tx, ty;
  if (!g.maximised) {
    int left, top, right, bottom;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    float rw = static_cast<float>(right - left), rh = static_cast<float>(bottom - top);
    if (g.width > 0) sx = rw / static_cast<float>(g.width);
    if (g.height > 0) sy = rh / static_cast<float>(g.height);
    tx = -std::floor(rw / 2), ty = -std::floor(rh / 2);
  } else {
    auto given = [](float offset) { return offset >= 2147483648.0f ? 0.0f : offset; };
    sx = g.xScale, sy = g.yScale;
    tx = -std::floor(static_cast<float>(windowWidth()) / 2) + given(g.xOffset);
    ty = -std::floor(static_cast<float>(windowHeight()) / 2) + given(g.yOffset);
  }
  SMatrix scale, move, view;
  Matrix_BuildScaling(&scale, sx, sy, 1.0f);
  Matrix_BuildTranslation(&move, tx, ty, 16000.0f);
  Matrix_Multiply(&view, &scale, &move);
  GR_D3D_SetMatrix(GR_MATRIX_VIEW, view);
}

void Room_Draw() {
  ProfilerSection section(kSectionRoomDraw);
  SFrameState& s = state();
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  ++s.frame;
  prepareAppSurface();
  int32_t w = windowWidth(), h = windowHeight();
  setViewport(0, 0, w, h);
  setProjection(0, 0, w, h, 0);
  s.portScaleX = s.portScaleY = 1.0f;
  const SCullRect window{0, 0, w, h};
  bool clear = room->clearDisplay && GR_AppSurface_IsEnabled();
  bool deferredClear = clear && !Room_PerformPreDrawEvent(window, kEventDraw, kPreDraw, clear);
  bool onAppSurface = appSurfaceInUse() && GR_Surface_SetBaseTarget(GR_Surface_GetApplicationSurface());
  Room_UpdateViews();
  room->SortTiles();
  if (!room->view_enabled) {
    GR_View_SetCurrent(0);
    flush();
    int32_t tw, th;
    targetSize(&tw, &th);
    setViewport(0, 0, tw, th);
    setProjection(0, 0, room->room_width, room->room_height, 0);
    Room_DrawView({0, 0, room->room_width, room->room_height});
  } else {
    drawViews(room);
  }
  flush();
  bool balanced = true;
  if (onAppSurface && !GR_Surface_ResetBaseTarget()) {
    balanced = false;
    while (GR_Surface_ResetTarget()) {
    }
    GR_Surface_ResetBaseTarget();
  }
  if (GR_Surface_StackDepth() > 0) {
    balanced = false;
    while (GR_Surface_ResetTarget()) {
    }
  }
  if (!balanced) {
    Error_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
    GR_View_SetCurrent(0);
    return;
  }
  // From here on the frame draws in 2-D whatever 3-D state the draw events keep.
  const SScript3DState script3D = GR_D3D_SetAside3DState();
  setViewport(0, 0, w, h);
  setProjection(0, 0, w, h, 0);
  // The window is cleared before the first Post-Draw event, or else under the application surface, where
  // a copy of it over the whole window leaves nothing of the clear to see.
  float savedX = s.portScaleX, savedY = s.portScaleY;
  s.portScaleX = s.portScaleY = 1.0f;
  if (Room_PerformPreDrawEvent(window, kEventDraw, kPostDraw, deferredClear)) deferredClear = false;
  s.portScaleX = savedX, s.portScaleY = savedY;
  if (GR_AppSurface_IsDrawEnabled() && appSurfaceInUse()) {
    compositeSurface(GR_Surface_GetApplicationSurface(), 0, 0, w, h, GR_Window_GetKeepAspect(),
                     GR_Texture_GetInterpolation(), true, deferredClear);
  } else if (deferredClear) {
    clearWithWindowColour();
  }
  drawGUIAndCursor();
  GR_D3D_GiveBack3DState(script3D);
  GR_View_SetCurrent(0);
}

void Room_UpdateWindowSize() {
  const CRoom* room = Room_GetCurrent();
  if (!room) return;
  int32_t w = room->room_width, h = room->room_height;
  if (room->view_enabled) {
    w = h = 8;
    for (const SRoomView& v : room->views) {
      if (!v.visible) continue;
      w = std::max(w, v.portX + v.portWidth);
      h = std::max(h, v.portY + v.portHeight);
    }
  }
  if (GR_Display_GetWidth() > 0) w = std::min(w, GR_Display_GetWidth());
  if (GR_Display_GetHeight() > 0) h = std::min(h, GR_Display_GetHeight());
  if (w != GR_Window_GetWindowedWidth() || h != GR_Window_GetWindowedHeight()) GR_D3D_SetScreenSize(w, h);
}
