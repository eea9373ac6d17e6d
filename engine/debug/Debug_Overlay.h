// The on-screen debug overlay: the frame's timing marks drawn as coloured bars with a frame-rate line,
// the panel opened by tapping screen corners, the screen-space text of a small built-in font, and the
// frame rate that fps_real reports (measured every frame, shown or not).
//
// Flags live in the run settings' debugOverlayFlags: 1 the panel is open, 2 the bars and frame-rate line
// are shown, 8 the frame-rate switch is shown in the panel, 16 audio debugging.
// Colours are engine colours (red in the low byte, alpha in the high byte).
#pragma once
#include <cstdint>

#include "engine/render/Graphics_API/RenderHooks.h"
#include "engine/render/Graphics_API/TimingMarks.h"

inline constexpr uint32_t kOverlayPanelOpen = 1;
inline constexpr uint32_t kOverlayBarsShown = 2;
inline constexpr uint32_t kOverlaySwitchShown = 8;

// Graphics start: the bar span, the open marks and the font texture.
void DebugOverlay_Init();
// Frees the font texture (graphics shut-down).
void DebugOverlay_Shutdown();


// End of the frame's scene: closes the marks, measures the frame rate, handles taps and draws.
void DebugOverlay_EndFrame();
// Steps 3 and 4 of the end of frame: the frame rate from a frame time in microseconds (a time of 0 or
// less keeps the previous figure), then the minimum, maximum and average once 101 frames were seen.
void DebugOverlay_RecordFrameTime(int64_t frameMicroseconds);
float DebugOverlay_GetFPSReal();
OverlayFPSFigures DebugOverlay_GetFPSFigures();

// The screen-space drawing state (also used around the virtual keys).
void DebugOverlay_BeginScreenDraw();
void DebugOverlay_EndScreenDraw();

// Text in the overlay font; no line breaks, a tab moves to the next multiple of 64.
void DebugOverlay_DrawText(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text,
                           int32_t maxChars);
void DebugOverlay_Printf(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_PrintfOutlined(float x, float y, uint32_t outlineColour, uint32_t textColour, const char* format,
                                 ...) __attribute__((format(printf, 5, 6)));
void DebugOverlay_PrintfCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The sum of the glyph advances of a text at scale 1 (tabs count nothing).
int32_t DebugOverlay_TextWidth(const char* text);

// A tap sequence step: a cell of the 10 x 10 grid over the window and a tolerance in cells.
struct OverlayTapStep {
  int32_t column, row, tolerance;
};
// The shared tap counter and the tap position (in the room's units).
struct OverlayTapState {
  int32_t counter = 0;
  int32_t x = 0, y = 0;
};
// Advances the state's counter on a tap that matches the expected step; true when the sequence completed.
bool DebugOverlay_MatchTapSequence(OverlayTapState* state, const OverlayTapStep* sequence, int32_t length);
const OverlayTapStep* DebugOverlay_PanelSequence();  // 7 steps
const OverlayTapStep* DebugOverlay_SwitchSequence();  // 8 steps
void DebugOverlay_HandleInput();
OverlayTapState& DebugOverlay_TapState();

void DebugOverlay_DrawTimingBars();
void DebugOverlay_DrawPanel();
