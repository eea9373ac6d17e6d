// The virtual keys: up to 128 on-screen rectangles that stand for a keyboard key or a mouse button, in
// a table owned by the input module, and their record in saved games (the last record of a save).
#pragma once
#include <cstddef>
#include <cstdint>

class IBuffer;
class IniFile;

inline constexpr int32_t IO_VIRTUAL_KEY_MAX = 128;
inline constexpr int32_t IO_VIRTUAL_KEY_MARKER = 851;
// Bits of a record's flags; a record is free when its flags are 0.
inline constexpr int16_t VIRTUAL_KEY_IN_USE = 1;
inline constexpr int16_t VIRTUAL_KEY_SHOWN = 2;

struct SVirtualKey {
  int16_t flags;
  int16_t index;  // the record's own position in the table, set when the table is made
  int32_t x, y;
  int32_t right, bottom;  // x + width and y + height
  int32_t width, height;
  int32_t u, v;
  int32_t keyCode;  // 0 when the key stands for a mouse button
  int32_t button;   // 1 to 3 when the key code is 0
};
static_assert(sizeof(SVirtualKey) == 44 && offsetof(SVirtualKey, x) == 4 && offsetof(SVirtualKey, button) == 40,
              "virtual key record layout");

// Makes the table (128 free records, each with its own index) when it does not exist yet.
void IO_MakeVirtualKeys();
// The table's record count: 128 once the table exists, 0 before.
int32_t IO_VirtualKeyCount();
// The record at a table position; null outside the table.
SVirtualKey* IO_GetVirtualKey(int32_t index);
// Frees the table (count 0).
void IO_FreeVirtualKeys();

// Writes the saved-game record: s32 851, s32 count, then per record in table order flags (s16), index
// (s16) and x, y, right, bottom, width, height, u, v, key code, button (s32 each).
void IO_SaveVirtualKeys(IBuffer* buffer);
// Reads that record back; false when its first value is not 851, its count is above 128, or the record is
// cut short or damaged, and then the table is left as it was. Each record keeps its own index.
bool IO_LoadVirtualKeys(IBuffer* buffer);

// One touch of the touch list: a status word whose top bit marks a touch that arrived since the last step,
// and its position in window client pixels. Nothing fills the list on this platform.
inline constexpr int32_t IO_TOUCH_MAX = 128;
struct SIOTouch {
  uint32_t status;
  int32_t x, y;
};
// The 128 touches (for a platform that has touch input, and for tests).
SIOTouch* IO_Touches();
// Clears every touch (start-up).
void IO_ClearTouches();

// The first free record (making the table when it does not exist), or null when all 128 are in use.
SVirtualKey* IO_FindFreeVirtualKey();
// Frees the record at a table position; any other position is ignored.
void IO_DeleteVirtualKey(int32_t index);
// Frees every record (when the current room is left).
void IO_ClearVirtualKeys();
// Reads the keys of the options file: NUM_BUTTONS and TEXTURE of [IO_VIRTUAL_BUTTONS], then X, Y, W, H, U,
// V, KEY and BUTTON of each [IO_BUTTON_<i>] into a free record (a section without a free record is
// skipped; a missing section gives a record of zeros). Records are in use, not shown.
void IO_ReadVirtualKeyConfig(const IniFile* ini);
// The TEXTURE text of the options file (kept, not used for drawing), or null.
const char* IO_VirtualKeyTexture();
// The step's hit test: touches inside an in-use record among the first 32 press, hold and release its key,
// or device 0's button, in the current input state. Flags are only set, never cleared.
void IO_UpdateVirtualKeys();
// Draws the shown records over the finished frame as untextured white rectangles, in window client pixels
// scaled from GUI coordinates.
void IO_DrawVirtualKeys();
