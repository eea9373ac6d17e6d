/*
 * Converts positions between the window and the room through a table of view records held in one
 * function-local state. The setters keep that table and a count of its used entries; the
 * conversions read it together with the window facts from ViewSources. A mouse query fetches the
 * device position, takes off the application surface's corner, scales to surface pixels, moves
 * into the port, scales to the view and turns by the view angle. The records must be set before a
 * query, or the mouse falls back to scaling by room size.
 */
#include "engine/render/Graphics_API/Graphics_View.h"

#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/render/Graphics_API/Graphics_View_Internal.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"

namespace {

struct ViewState {
  SViewPortMapping mappings[GR_VIEW_MAPPINGS] = {};
  // Equals the number of records whose inUse is true; each function that changes a flag must
  // change this count with it.
  int32_t inUse = 0;
  float portScaleX = 1.0f;
  float portScaleY = 1.0f;
};

ViewState& views() {
  static ViewState s;
  return s;
}

bool validIndex(int32_t index) { return index >= 0 && index < GR_VIEW_MAPPINGS; }

int32_t roundToInt(float x) { return Convert_RoundToInt32(static_cast<double>(x)); }

// How many application-surface pixels one client pixel covers along an axis whose client extent is
// client less the inset on both sides. A window with no client area (minimised) has no such extent: the
// positions then pass unscaled instead of being divided by zero.
float surfacePerClient(float surface, int32_t client, int32_t inset) {
  // Worked out in 64 bits so that twice the inset cannot overflow. A surface 400 wide in a client
  // 1000 wide with inset 100 gives 400 / 800 = 0.5.
  int64_t extent = static_cast<int64_t>(client) - 2 * static_cast<int64_t>(inset);
  return extent > 0 ? surface / static_cast<float>(extent) : 1.0f;
}

// The room scale of the mouse without views: room size per client pixel, 1 without a client area.
double roomPerClient(int32_t roomSize, int32_t client, int32_t inset) {
  int64_t extent = static_cast<int64_t>(client) - 2 * static_cast<int64_t>(inset);
  return extent > 0 ? static_cast<double>(roomSize) / static_cast<double>(extent) : 1.0;
}

bool containsRoomPoint(const SViewPortMapping& m, int32_t x, int32_t y) {
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // The left and top edges belong to the view and the right and bottom ones do not, so a point on
  // the border of two adjoining views is in only one.
  return m.viewX <= fx && fx < m.viewX + m.viewWidth && m.viewY <= fy && fy < m.viewY + m.viewHeight;
}

}  // namespace

void GR_View_SetMapping(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                        float viewY, float viewWidth, float viewHeight, float angle, int32_t targetSurface) {
  if (!validIndex(index)) return;
  ViewState& s = views();
  SViewPortMapping& m = s.mappings[index];
  // Counted only when the record was unused, so setting the same view again does not count it
  // twice.
  if (!m.inUse) ++s.inUse;
  // The parameters come port first but the record holds the view first; this list has to follow
  // the order of the struct's fields.
  m = SViewPortMapping{true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle,
                       targetSurface};
}

void GR_View_ClearMapping(int32_t index) {
  if (!validIndex(index)) return;
  ViewState& s = views();
  if (s.mappings[index].inUse) --s.inUse;
  // Only the flag changes; the rectangles keep their last values.
  s.mappings[index].inUse = false;
}

void GR_View_ClearAllMappings() {
  ViewState& s = views();
  for (SViewPortMapping& m : s.mappings) m.inUse = false;
  s.inUse = 0;
}

const SViewPortMapping* GR_View_GetMapping(int32_t index) {
  // The record is returned even when it is not in use, so callers have to look at its inUse.
  return validIndex(index) ? &views().mappings[index] : nullptr;
}

int32_t GR_View_MappingsInUse() { return views().inUse; }

void GR_View_SetPortScales(float scaleX, float scaleY) {
  views().portScaleX = scaleX;
  views().portScaleY = scaleY;
}

void GR_View_WindowToRoom(int32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
  if (!validIndex(index)) return;
  const ViewState& s = views();
  const SViewPortMapping& m = s.mappings[index];
  if (!m.inUse || m.viewWidth == 0.0f || m.viewHeight == 0.0f) return;
  int32_t left, top, clientWidth, clientHeight;
  float surfaceWidth, surfaceHeight;
  ViewSources::SurfaceCorner(&left, &top);
  ViewSources::ClientSize(&clientWidth, &clientHeight);
  ViewSources::SurfaceSize(&surfaceWidth, &surfaceHeight);
  // The caller has already taken the inset off x; left serves here only to find the extent. With
  // 0.5 surface pixels per client pixel and port scale 1, x 400 becomes 200. A port at 100 leaves
  // 100, and a view 320 wide in a port 400 wide makes that 80 room units from the view's left
  // edge.
  int64_t px = Convert_RealToInt32(surfacePerClient(surfaceWidth, clientWidth, left) / s.portScaleX * x);
  int64_t py = Convert_RealToInt32(surfacePerClient(surfaceHeight, clientHeight, top) / s.portScaleY * y);
  px -= Convert_RealToInt32(m.portX);
  py -= Convert_RealToInt32(m.portY);
  float rx = static_cast<float>(px) * m.viewWidth / m.portWidth;
  float ry = static_cast<float>(py) * m.viewHeight / m.portHeight;
  // Below a hundredth of a degree the view counts as upright and the trigonometry is skipped.
  if (std::fabs(m.angle) < 0.01f) {
    *roomX = roundToInt(m.viewX + rx);
    *roomY = roundToInt(m.viewY + ry);
    return;
  }
  // The angle is negated here and not in GR_View_RoomToWindow, so the two turn in opposite
  // directions. At 90 degrees an offset of (0, -10) from the centre becomes (10, 0) here, and (10,
  // 0) becomes (0, -10) there.
  float theta = -m.angle * 3.1415927f / 180.0f;
  float c = std::cos(theta), sn = std::sin(theta);
  float dx = rx - m.viewWidth / 2.0f, dy = ry - m.viewHeight / 2.0f;
  *roomX = roundToInt(m.viewX + m.viewWidth / 2.0f + dx * c + dy * sn);
  *roomY = roundToInt(m.viewY + m.viewHeight / 2.0f - dx * sn + dy * c);
}

// The rounded input is written first so that the early returns still leave both outputs set.
void GR_View_RoomToWindow(int32_t index, float x, float y, int32_t* windowX, int32_t* windowY) {
  *windowX = roundToInt(x);
  *windowY = roundToInt(y);
  if (!validIndex(index)) return;
  const SViewPortMapping& m = views().mappings[index];
  if (!m.inUse || m.viewWidth == 0.0f || m.viewHeight == 0.0f) return;
  float rx = (x - m.viewX) * m.portWidth / m.viewWidth;
  float ry = (y - m.viewY) * m.portHeight / m.viewHeight;
  if (std::fabs(m.angle) < 0.01f) {
    *windowX = roundToInt(m.portX + rx);
    *windowY = roundToInt(m.portY + ry);
    return;
  }
  float theta = m.angle * 3.1415927f / 180.0f;
  float c = std::cos(theta), sn = std::sin(theta);
  float dx = rx - m.portWidth / 2.0f, dy = ry - m.portHeight / 2.0f;
  *windowX = roundToInt(m.portX + m.portWidth / 2.0f + dx * c + dy * sn);
  *windowY = roundToInt(m.portY + m.portHeight / 2.0f - dx * sn + dy * c);
}

void GR_View_MouseToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
  int32_t left, top;
  ViewSources::SurfaceCorner(&left, &top);
  // These values stand when there is neither a view in use nor a current room.
  int32_t rx = x - left, ry = y - top;
  const ViewState& s = views();
  if (s.inUse > 0) {
    // Each view tried overwrites rx and ry, and the search stops at the first that contains the
    // result. If none does, the values of the last conversion that wrote them remain. A view of
    // zero size writes nothing, so the test then sees the earlier values.
    for (int32_t i = GR_VIEW_MAPPINGS - 1; i >= 0; --i) {
      const SViewPortMapping& m = s.mappings[i];
      if (!m.inUse) continue;
      GR_View_WindowToRoom(i, x - left, y - top, &rx, &ry);
      if (containsRoomPoint(m, rx, ry)) break;
    }
  } else if (const CRoom* room = Room_GetCurrent()) {
    int32_t clientWidth, clientHeight;
    ViewSources::ClientSize(&clientWidth, &clientHeight);
    // For a room 640 wide and a client 1000 wide with inset 100, x 500 gives 400 * 640 / 800 =
    // 320.
    rx = Convert_RealToInt32((x - left) * roomPerClient(room->room_width, clientWidth, left));
    ry = Convert_RealToInt32((y - top) * roomPerClient(room->room_height, clientHeight, top));
  }
  *roomX = rx;
  *roomY = ry;
}

void GR_View_GetDeviceMouse(int32_t device, int32_t* roomX, int32_t* roomY) {
  *roomX = *roomY = 0;
  if (device < 0 || device >= GR_MOUSE_DEVICES) return;
  int32_t x, y;
  ViewSources::DeviceWindowPosition(device, &x, &y);
  // Without a room the raw client position is returned, even if mappings are in use.
  if (!Room_GetCurrent()) {
    *roomX = x;
    *roomY = y;
    return;
  }
  GR_View_MouseToRoom(x, y, roomX, roomY);
}

int32_t GR_View_DeviceMouseX(int32_t device) {
  int32_t x, y;
  // Both outputs are written on every path, so x needs no starting value.
  GR_View_GetDeviceMouse(device, &x, &y);
  return x;
}

int32_t GR_View_DeviceMouseY(int32_t device) {
  int32_t x, y;
  GR_View_GetDeviceMouse(device, &x, &y);
  return y;
}

int32_t GR_Window_ViewMouseGetX(int32_t index) {
  int32_t left, top, x, y;
  ViewSources::SurfaceCorner(&left, &top);
  ViewSources::DeviceWindowPosition(0, &x, &y);
  // Preset because GR_View_WindowToRoom writes nothing for an unusable view. Unlike
  // GR_View_MouseToRoom, the result is not checked against the view's rectangle, so it may lie
  // outside it.
  int32_t roomX = left, roomY = top;
  GR_View_WindowToRoom(index, x - left, y - top, &roomX, &roomY);
  return roomX;
}

int32_t GR_Window_ViewMouseGetY(int32_t index) {
  int32_t left, top, x, y;
  ViewSources::SurfaceCorner(&left, &top);
  ViewSources::DeviceWindowPosition(0, &x, &y);
  int32_t roomX = left, roomY = top;
  // Both coordinates go in because in a turned view the room's y also depends on the window's x.
  GR_View_WindowToRoom(index, x - left, y - top, &roomX, &roomY);
  return roomY;
}
