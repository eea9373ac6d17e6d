// The debug overlay: timing marks and bars, the frame-rate figures, the tap-opened panel and its text.
#include "engine/debug/Debug_Overlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Timing.h"
#include "engine/debug/Debug_Services.h"
#include "engine/assets/Font/Font_DefaultImage.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_FrameState.h"
#include "engine/render/Graphics_API/Graphics_Matrix.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/input/IO_Main.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Load.h"

namespace {

constexpr float kBarSpan = 66666.664f;  // the window's width shows 1/15 s
constexpr int32_t kTextBufferSize = 2048;

// The alpha-blending slot of the state cache.
constexpr int32_t kSlotAlphaBlend = 12;

// Cells of a 10 by 10 grid over the window, each with the number of cells a tap may be off. The
// corners are tapped in turn with the centre between them: a tolerance of 2 around cell 5 accepts
// 3 to 7, a tolerance of 1 at cell 9 accepts 8 and 9.
constexpr OverlayTapStep kPanelSequence[7] = {{0, 0, 1}, {5, 5, 2}, {9, 0, 1}, {5, 5, 2},
                                              {9, 9, 1}, {5, 5, 2}, {0, 9, 1}};
constexpr OverlayTapStep kSwitchSequence[8] = {{0, 0, 1}, {0, 0, 1}, {9, 0, 1}, {9, 0, 1},
                                               {9, 9, 1}, {9, 9, 1}, {0, 9, 1}, {0, 9, 1}};

struct SavedScreenState {
  SScript3DState script3D;
  int32_t alphaBlend = 1;
};

struct Overlay {
  float span = kBarSpan;
  float fpsReal = 0.0f;
  int32_t wholeFps = 0;
  // The minimum starts at the largest int and the maximum at the smallest, so the first frame that
  // is measured replaces both.
  OverlayFPSFigures figures = {0, 2147483647, -2147483647 - 1, 30};
  OverlayTapState tap;
  STexture* font = nullptr;
  SavedScreenState saved;
};
Overlay gOverlay;

uint32_t& flags() { return Runner_Settings().debugOverlayFlags; }

// Engine colour order to the vertices' device order (red and blue swapped).
uint32_t deviceColour(uint32_t colour) {
  // Alpha and green stay in place: 0x80112233 becomes 0x80332211.
  return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

void makeFontTexture() {
  if (gOverlay.font) return;
  const uint8_t* alpha = Font_DefaultAlphaMap();
  static uint32_t pixels[FONT_DEFAULT_IMAGE_WIDTH * FONT_DEFAULT_IMAGE_HEIGHT];
  for (int32_t i = 0; i < FONT_DEFAULT_IMAGE_WIDTH * FONT_DEFAULT_IMAGE_HEIGHT; ++i)
    pixels[i] = static_cast<uint32_t>(alpha[i]) << 24 | 0x00FFFFFFu;
  STextureInfo info{0, 0};
  gOverlay.font = Textures_CreateFromPixels(pixels, FONT_DEFAULT_IMAGE_WIDTH, FONT_DEFAULT_IMAGE_HEIGHT, &info);
}

// One glyph's {u, v, width, height}, or null for a character without one.
const uint8_t* glyphOf(unsigned char c) {
  if (c < FONT_DEFAULT_FIRST || c > FONT_DEFAULT_LAST) return nullptr;
  return Font_DefaultGlyphTable() + (c - FONT_DEFAULT_FIRST) * 4;
}

void filledRectangle(float x1, float y1, float x2, float y2, float z, uint32_t colour) {
  // Six vertices make two triangles that share a diagonal. Each takes 16 bytes, three floats and
  // the colour; the colour is copied as bits because assigning it to a float would convert its
  // value.
  auto* v = static_cast<float*>(GR_Batch_AllocVerts(4, nullptr, 16, 6));
  if (!v) return;
  uint32_t c = deviceColour(colour);
  const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y1}, {x2, y2}, {x1, y2}};
  for (const auto& k : corners) {
    v[0] = k[0];
    v[1] = k[1];
    v[2] = z;
    std::memcpy(v + 3, &c, 4);
    v += 4;
  }
}

void texturedRectangle(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2,
                       uint32_t colour) {
  auto* v = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(4, gOverlay.font, 24, 6));
  if (!v) return;
  uint32_t c = deviceColour(colour);
  const SVertexTextured corners[6] = {{x1, y1, 0.7f, c, u1, v1}, {x2, y1, 0.7f, c, u2, v1}, {x2, y2, 0.7f, c, u2, v2},
                                      {x1, y1, 0.7f, c, u1, v1}, {x2, y2, 0.7f, c, u2, v2}, {x1, y2, 0.7f, c, u1, v2}};
  for (int i = 0; i < 6; ++i) v[i] = corners[i];
}

void verticalLine(float x, float y1, float y2, float z, uint32_t colour) {
  auto* v = static_cast<float*>(GR_Batch_AllocVerts(2, nullptr, 16, 2));
  if (!v) return;
  uint32_t c = deviceColour(colour);
  const float ys[2] = {y1, y2};
  for (float y : ys) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    std::memcpy(v + 3, &c, 4);
    v += 4;
  }
}

void formatted(char* out, const char* format, va_list args) { std::vsnprintf(out, kTextBufferSize, format, args); }

int32_t windowWidth() { return GR_Window_GetWindowedWidth(); }
int32_t windowHeight() { return GR_Window_GetWindowedHeight(); }

}  // namespace

void DebugOverlay_Init() {
  gOverlay.span = kBarSpan;
  TimingMark_Restart();
  makeFontTexture();
}

void DebugOverlay_Shutdown() {
  if (gOverlay.font) Textures_Free(gOverlay.font);
  gOverlay.font = nullptr;
}

void DebugOverlay_RecordFrameTime(int64_t frameMicroseconds) {
  // A time of 0 or less keeps the previous rate and avoids a division by zero. 16,667 microseconds
  // give 59.99, which is cut to 59 whole frames.
  if (frameMicroseconds > 0) gOverlay.fpsReal = 1000000.0f / static_cast<float>(frameMicroseconds);
  gOverlay.wholeFps = static_cast<int32_t>(gOverlay.fpsReal);
  OverlayFPSFigures& f = gOverlay.figures;
  // The first 101 calls are only counted, which keeps start-up frames out of the figures. The
  // average then moves half way to each new rate: from 30, two frames at 60 give 45 and then 52.
  if (f.frames > 100) {
    if (gOverlay.wholeFps < f.minimum) f.minimum = gOverlay.wholeFps;
    if (gOverlay.wholeFps > f.maximum) f.maximum = gOverlay.wholeFps;
    f.average = (gOverlay.wholeFps + f.average) / 2;
  }
  f.frames += 1;
}

void DebugOverlay_EndFrame() {
  // The marks are closed first because their total is part of the frame time, and finished only at
  // the end because the bars read them while drawing. Input comes before drawing, so a tap that
  // opens the panel shows in the same frame.
  const TimingMarkRecord& total = TimingMark_CloseFrame();
  DebugOverlay_RecordFrameTime(GR_D3D_LastPresentTime() + static_cast<int64_t>(total.end - total.start));
  DebugOverlay_HandleInput();
  // The screen-space state is set up only for a frame that draws something.
  if (flags() & (kOverlayBarsShown | kOverlayPanelOpen)) {
    DebugOverlay_BeginScreenDraw();
    if (flags() & kOverlayBarsShown) {
      DebugOverlay_DrawTimingBars();
      DebugOverlay_PrintfOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", gOverlay.wholeFps,
                                  static_cast<int>(Textures_SwapCount()),
                                  static_cast<int>(GR_Batch_FrameStats().draws));
    }
    if (flags() & kOverlayPanelOpen) DebugOverlay_DrawPanel();
    DebugOverlay_EndScreenDraw();
  }
  TimingMark_FinishFrame();
}

float DebugOverlay_GetFPSReal() { return gOverlay.fpsReal; }
OverlayFPSFigures DebugOverlay_GetFPSFigures() { return gOverlay.figures; }

void DebugOverlay_BeginScreenDraw() {
  CRenderStateCache& cache = GR_StateCache();
  SavedScreenState& s = gOverlay.saved;
  // There is one place for the saved state, so each begin needs its DebugOverlay_EndScreenDraw
  // before the next begin; a nested call would overwrite what has to be given back.
  s.script3D = GR_D3D_SetAside3DState();
  s.alphaBlend = cache.GetRenderState(kSlotAlphaBlend);
  float bw = static_cast<float>(GR_D3D_GetBackBufferWidth());
  float bh = static_cast<float>(GR_D3D_GetBackBufferHeight());
  SMatrix view{};
  for (int i = 0; i < 4; ++i) view.m[i][i] = 1.0f;
  // Moves the origin to the top left corner: a back buffer of 1280 by 720 shifts by about -640 and
  // -360, and the negative height in the projection makes y run downwards. The check keeps an
  // empty back buffer from dividing by zero.
  if (bw > 0 && bh > 0) {
    view.m[3][0] = -std::trunc(bw / 2) - 1.0f / bw;
    view.m[3][1] = -std::trunc(bh / 2) + 1.0f / bh;
  }
  // Puts the overlay's small z values about half way between the near plane at 1 and the far plane
  // at 32000, so that they are not clipped.
  view.m[3][2] = 16000.0f;
  GR_D3D_SetMatrix(GR_MATRIX_VIEW, view);
  GR_D3D_SetProjectionRecord(1.0f, 32000.0f, true);
  SMatrix projection;
  Matrix_BuildOrtho(&projection, bw, -bh, 1.0f, 32000.0f);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, projection);
  cache.SetRenderState(kSlotAlphaBlend, 1);
}

void DebugOverlay_EndScreenDraw() {
  // The vertices still waiting in the batch must be drawn before the state goes back, or they
  // would be drawn with the game's matrices and blending.
  GR_Batch_Flush();
  CRenderStateCache& cache = GR_StateCache();
  const SavedScreenState& s = gOverlay.saved;
  cache.SetRenderState(kSlotAlphaBlend, s.alphaBlend);
  GR_D3D_GiveBack3DState(s.script3D);
  cache.DirtyAll();
}

void DebugOverlay_DrawText(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text,
                           int32_t maxChars) {
  if (!text) return;
  x = std::trunc(x);
  y = std::trunc(y);
  for (int32_t i = 0; text[i] && i < maxChars; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      // Goes to the next multiple of 64: 70 becomes 128. A position already on a stop, such as
      // 128, stays there, so a second tab in a row does not move.
      x = std::trunc((x + 63.0f) / 64.0f) * 64.0f;
      continue;
    }
    const uint8_t* g = glyphOf(c);
    if (!g) continue;
    // Glyph entries are in pixels of the font image, and the divisions by 256 and 128 make them
    // texture coordinates: u 64 and width 8 give 0.25 to 0.28125. A space only moves x, and a
    // character without a glyph does not even do that.
    float w = g[2] * scaleX;
    if (c != ' ')
      texturedRectangle(x, y, x + w, y + g[3] * scaleY, g[0] / 256.0f, g[1] / 128.0f, (g[0] + g[2]) / 256.0f,
                        (g[1] + g[3]) / 128.0f, colour);
    x += w;
  }
}

void DebugOverlay_Printf(float x, float y, uint32_t colour, const char* format, ...) {
  char text[kTextBufferSize];
  va_list args;
  va_start(args, format);
  formatted(text, format, args);
  va_end(args);
  DebugOverlay_DrawText(x, y, 1, 1, colour, text, kTextBufferSize);
}

void DebugOverlay_PrintfOutlined(float x, float y, uint32_t outlineColour, uint32_t textColour, const char* format,
                                 ...) {
  char text[kTextBufferSize];
  va_list args;
  va_start(args, format);
  formatted(text, format, args);
  va_end(args);
  // Four shifted copies form the outline, and the text itself comes last so that it lies on top of
  // them.
  DebugOverlay_DrawText(x - 1, y, 1, 1, outlineColour, text, kTextBufferSize);
  DebugOverlay_DrawText(x + 1, y, 1, 1, outlineColour, text, kTextBufferSize);
  DebugOverlay_DrawText(x, y - 1, 1, 1, outlineColour, text, kTextBufferSize);
  DebugOverlay_DrawText(x, y + 2, 1, 1, outlineColour, text, kTextBufferSize);
  DebugOverlay_DrawText(x, y, 1, 1, textColour, text, kTextBufferSize);
}

int32_t DebugOverlay_TextWidth(const char* text) {
  int32_t width = 0;
  for (const char* p = text; *p; ++p)
    if (const uint8_t* g = glyphOf(static_cast<unsigned char>(*p))) width += g[2];
  return width;
}

void DebugOverlay_PrintfCentred(float y, float width, uint32_t colour, const char* format, ...) {
  char text[kTextBufferSize];
  va_list args;
  va_start(args, format);
  formatted(text, format, args);
  va_end(args);
  // A text 100 wide in a width of 800 gives 350.5, which DebugOverlay_DrawText cuts to 350.
  float x = (width + 1 - static_cast<float>(DebugOverlay_TextWidth(text))) * 0.5f;
  DebugOverlay_DrawText(x, y, 1, 1, colour, text, kTextBufferSize);
}

OverlayTapState& DebugOverlay_TapState() { return gOverlay.tap; }
const OverlayTapStep* DebugOverlay_PanelSequence() { return kPanelSequence; }
const OverlayTapStep* DebugOverlay_SwitchSequence() { return kSwitchSequence; }

// Checks one tap against the step that the counter points to, so a sequence is completed over
// several calls and only the last one returns true. A tap in a wrong cell sets the counter back to
// 0 and is not tried again as a first step; a tap outside the window leaves the counter alone.
bool DebugOverlay_MatchTapSequence(OverlayTapState* state, const OverlayTapStep* sequence, int32_t length) {
  int32_t w = windowWidth(), h = windowHeight();
  if (w <= 0 || h <= 0 || state->counter < 0 || state->counter >= length) return false;
  auto column = static_cast<int32_t>(static_cast<float>(state->x) / static_cast<float>(w) * 10.0f);
  auto row = static_cast<int32_t>(static_cast<float>(state->y) / static_cast<float>(h) * 10.0f);
  // The signs of x and y are tested as well because the conversion cuts towards zero: x = -5 in a
  // width of 800 would otherwise count as column 0.
  if (column < 0 || column > 9 || row < 0 || row > 9 || state->x < 0 || state->y < 0) return false;
  const OverlayTapStep& want = sequence[state->counter];
  if (std::abs(column - want.column) <= want.tolerance && std::abs(row - want.row) <= want.tolerance) {
    if (++state->counter == length) {
      state->counter = 0;
      return true;
    }
    return false;
  }
  state->counter = 0;
  return false;
}

void DebugOverlay_HandleInput() {
  int32_t bw = GR_D3D_GetBackBufferWidth(), bh = GR_D3D_GetBackBufferHeight();
  int32_t width = bw, height = bh;
  if (CRoom* room = Room_GetCurrent()) {
    width = room->room_width;
    height = room->room_height;
    if (room->view_enabled && room->views[0].visible) {
      width = room->views[0].portWidth;
      height = room->views[0].portHeight;
    }
  }
  OverlayTapState& tap = gOverlay.tap;
  // Scales the mouse from the back buffer to the size chosen above: at 1000 of 1280, a port 640
  // wide gives 500. The product is taken in 64 bits so that it cannot overflow.
  if (bw > 0 && bh > 0) {
    tap.x = static_cast<int32_t>(static_cast<int64_t>(width) * IO_GetDeviceMouseX(0) / bw);
    tap.y = static_cast<int32_t>(static_cast<int64_t>(height) * IO_GetDeviceMouseY(0) / bh);
  }
  bool released = IO_MouseReleased(1, 0);
  uint32_t& f = flags();
  // While the panel is closed only the opening sequence is looked at. The return keeps the tap
  // that completes it from also counting for the switch sequence, which uses the same counter.
  if (!(f & kOverlayPanelOpen)) {
    if (released && DebugOverlay_MatchTapSequence(&tap, kPanelSequence, 7)) f |= kOverlayPanelOpen;
    return;
  }
  int32_t w = windowWidth();
  // Closing clears the panel and its switch but not kOverlayBarsShown, so bars that were turned on
  // stay on screen.
  if (released && tap.x > w - 80 && tap.x < w - 16 && tap.y >= 81 && tap.y <= 95)
    f &= ~(kOverlayPanelOpen | kOverlaySwitchShown);
  if (f & kOverlaySwitchShown) {
    if (released && tap.x >= 11 && tap.x <= 73 && tap.y >= 11 && tap.y <= 25) f ^= kOverlayBarsShown;
    return;
  }
  if (released && DebugOverlay_MatchTapSequence(&tap, kSwitchSequence, 8)) f |= kOverlaySwitchShown;
}

void DebugOverlay_DrawTimingBars() {
  if (Debug_IsPaused()) return;
  float w = static_cast<float>(windowWidth());
  int32_t count = 0;
  uint64_t frameStart = 0;
  const TimingMarkRecord* marks = TimingMark_Marks(&count, &frameStart);
  for (int32_t i = 0; i < count; ++i) {
    const TimingMarkRecord& m = marks[i];
    // With a window 1200 wide, a mark from 10,000 to 20,000 microseconds after the frame's start
    // becomes a bar from 180 to 360.
    float x1 = static_cast<float>(m.start - frameStart) / gOverlay.span * w;
    float x2 = static_cast<float>(m.end - frameStart) / gOverlay.span * w;
    filledRectangle(x1, 10, x2, 20, 0.5f, m.colour);
  }
  // The full width stands for 1/15 s, so the lines at each quarter are 1/60 s apart: a bar that
  // reaches the second line has used up a frame at 60 per second.
  int32_t q = windowWidth() / 4;
  for (int32_t i = 0; i < 5; ++i) verticalLine(static_cast<float>(q * i), 8, 20, 0.4f, 0xFFFFFFFFu);
}

void DebugOverlay_DrawPanel() {
  int32_t w = windowWidth();
  filledRectangle(0, 0, static_cast<float>(w), 100, 0.5f, 0xC0000000u);
  if (Runner_GameData()) {
    const GameOptions& o = Option_Get();
    DebugOverlay_PrintfCentred(54, static_cast<float>(w), 0xFFFFFFFFu, "Game : %s v%d.%d", Loader_DisplayName(),
                               o.versionMajor, o.versionMinor);
  }
  // DebugOverlay_HandleInput tests taps against fixed areas around this word and the "FPS" switch
  // below, so text and area have to be moved together.
  DebugOverlay_Printf(static_cast<float>(w - 80), 80, 0xFFFFFFFFu, "CLOSE");
  if (flags() & kOverlaySwitchShown)
    DebugOverlay_Printf(10, 10, 0xFFFFFFFFu, "%s", (flags() & kOverlayBarsShown) ? "FPS : ON" : "FPS : OFF");
}
