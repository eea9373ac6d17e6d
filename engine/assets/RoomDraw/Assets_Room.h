// The frame's draw phase: the application surface, the pre-draw events, the views following their
// instances, each visible view drawn (backgrounds, then instances, tiles and particle systems merged by
// depth, then foregrounds), the post-draw events, the application surface copied to the window, the GUI
// layer and the cursor sprite. Main thread only.
// The drawing routines keep the names the engine gives them (Room_…); they live in the assets library, not in
// the world library's room module, because they draw the sprites, backgrounds, tiles and particle systems
// that sit above the world.
#pragma once
#include <cstdint>

#include "engine/assets/Sprite/Assets_DrawState.h"

// Draws the current room through the current viewport and projection.
void Room_DrawView(const SCullRect& cull);
// The depth merge of instances, tiles and particle systems, and its two reduced forms.
void Room_DrawByDepth(const SCullRect& cull);
void Room_DrawInstancesAndParticles();
void Room_DrawInstances();
// Performs the event for every visible, live, active instance of the room whose object (or an ancestor)
// has it, deepest first, with the cull rectangle set.
void Room_PerformDrawEvent(const SCullRect& rect, int32_t type, int32_t number);
// The same; with clear, the window is cleared with the window colour once, before the first handler.
// True when it cleared.
bool Room_PerformPreDrawEvent(const SCullRect& rect, int32_t type, int32_t number, bool clear);
// Moves the views after the instances they follow and records where each visible view is drawn.
void Room_UpdateViews();
// Draws a surface stretched into the rectangle (kept to its aspect when asked), with blending and the
// other effects off while setStates is on.
void Room_DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool interpolate, bool setStates);
void Room_SetGUIProjection();

// True while the draw-GUI events run.
bool RoomDraw_InGUIEvents();
