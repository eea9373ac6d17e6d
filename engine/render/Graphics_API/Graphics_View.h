// View mappings and the mouse in the room. For each of 32 view indices the room drawing records where
// the view was last drawn (its rectangle in the room, its port in the application surface, its angle
// and target); window positions convert into room positions through these records and back. Every
// mouse position in room coordinates comes from here. Main thread only.
#pragma once
#include <cstdint>

inline constexpr int32_t GR_VIEW_MAPPINGS = 32;
inline constexpr int32_t GR_MOUSE_DEVICES = 10;

// Where a view of the room was last drawn.
struct SViewPortMapping {
  bool inUse;
  float viewX, viewY, viewWidth, viewHeight;  // room units
  float portX, portY, portWidth, portHeight;  // pixels of the application surface
  float angle;                                // degrees
  int32_t targetSurface;                      // -1 the window
};

// Stores a mapping and marks it in use; indices outside 0..31 are ignored.
void GR_View_SetMapping(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                        float viewY, float viewWidth, float viewHeight, float angle, int32_t targetSurface);
// Marks a mapping unused; indices outside 0..31 are ignored.
void GR_View_ClearMapping(int32_t index);
// Marks all 32 unused (start-up).
void GR_View_ClearAllMappings();
// The mapping at index, or null outside 0..31.
const SViewPortMapping* GR_View_GetMapping(int32_t index);
// The number of mappings in use.
int32_t GR_View_MappingsInUse();

// The horizontal and vertical scale of the views' ports onto the application surface, kept by the room
// drawing (1 at start).
void GR_View_SetPortScales(float scaleX, float scaleY);

// A window position (pixels from the application surface's corner) through view index into the room;
// writes nothing when the index is outside 0..31, the mapping is not in use or its view is empty.
void GR_View_WindowToRoom(int32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// A room position through view index into the window; without a usable mapping the rounded position.
void GR_View_RoomToWindow(int32_t index, float x, float y, int32_t* windowX, int32_t* windowY);
// A client position into the room: through the highest-numbered view in use that contains it, else the
// lowest-numbered one in use; without views scaled by the room's size against the client size.
void GR_View_MouseToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// The room position of a mouse device (0..9; others give 0, 0); without a current room its window
// position.
void GR_View_GetDeviceMouse(int32_t device, int32_t* roomX, int32_t* roomY);
int32_t GR_View_DeviceMouseX(int32_t device);
int32_t GR_View_DeviceMouseY(int32_t device);
// The mouse of device 0 through one view; the application surface's inset when that view has no mapping.
int32_t GR_Window_ViewMouseGetX(int32_t index);
int32_t GR_Window_ViewMouseGetY(int32_t index);

// What the conversions read of the window and the application surface, given by a test instead of the
// window module while GR_View_UseStandIn is on: the application surface's corner in the client area, the
// client size, the application surface's size (0 means the client size).
struct SViewStandIn {
  int32_t surfaceLeft, surfaceTop;
  int32_t clientWidth, clientHeight;
  int32_t surfaceWidth, surfaceHeight;
};
SViewStandIn& GR_View_StandIn();
void GR_View_UseStandIn(bool on);
