// World commands on rooms and the game: room changes, restart and end, and the screen save.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Drawing/Graphics_ReadBack.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Reports the error, then replaces the pending room change with the quit code, so callers must not
// set another change afterwards.
void fatalRoomError(const char* message) {
  Error_ShowRuntime(message, true);
  Run_SetRoomChange(kRoomChangeQuit);
}

// The encoded bytes, grown as libpng writes them.
struct SPngOutput {
  uint8_t* data;
  size_t size;
  size_t capacity;
};

// libpng hands over the encoded stream in pieces, and each is appended at size. Capacity starts at
// 4096 and doubles until the piece fits: with 4000 bytes held, a 200-byte piece needs 4200, so the
// block grows to 8192.
void pngWrite(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<SPngOutput*>(png_get_io_ptr(png));
  if (out->size + length > out->capacity) {
    size_t capacity = out->capacity ? out->capacity : 4096;
    while (capacity < out->size + length) capacity *= 2;
    MemoryManager::ResizeRef(out->data, capacity, __FILE__, __LINE__);
    out->capacity = capacity;
  }
  std::memcpy(out->data + out->size, bytes, length);
  out->size += length;
}

// Nothing to flush, since the bytes stay in memory. The callback is still passed because libpng
// would otherwise use its default, which treats the io pointer as a FILE.
void pngFlush(png_structp) {}

// libpng requires that an error handler never returns, so this jumps back to the setjmp in
// encodePng.
void pngError(png_structp png, png_const_charp message) {
  DebugConsole->Output("PNG error: %s\n", message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Encodes RGBA rows into out; false when libpng failed. Only plain data lives across the longjmp.
bool encodePng(const uint32_t* pixels, int32_t width, int32_t height, SPngOutput* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Any libpng error in the calls below lands here with a nonzero value. Bytes already gathered
  // stay in out, and the caller frees them on failure too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const png_byte* row = reinterpret_cast<const png_byte*>(pixels);
  // Rows are tightly packed at 4 bytes a pixel: at width 640, row 2 starts at byte 5120. The cast
  // comes first so the product is computed in size_t rather than int32_t.
  for (int32_t y = 0; y < height; ++y) png_write_row(png, row + static_cast<size_t>(y) * width * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void Command_RoomGoto(int32_t room) {
  Run_SetRoomChange(room);
  Globals_Run().transitionKind = 0;
  // The check follows the request so that, for a room that does not exist, the quit code
  // overwrites the room number.
  if (!Room_Exists(room)) fatalRoomError(Command_MakeMessage("Unexisting room number: ", room));
}

void Command_RoomGotoPrevious() {
  int32_t current = Room_GetCurrentIndex();
  if (current == Room_First()) {
    fatalRoomError("Moving to previous room before the first room.");
    // Going on to Command_RoomGoto would replace the quit code just set.
    return;
  }
  Command_RoomGoto(Room_Previous(current));
}

void Command_RoomGotoNext() {
  int32_t current = Room_GetCurrentIndex();
  if (current == Room_Last()) {
    fatalRoomError("Moving to next room after the last room.");
    return;
  }
  Command_RoomGoto(Room_Next(current));
}

void Command_RoomRestart() {
  int32_t current = Room_GetCurrentIndex();
  Run_SetRoomChange(current);
  Globals_Run().transitionKind = 0;
  if (!Room_Exists(current)) fatalRoomError(Command_MakeMessage("Unexisting room number: ", current));
}

void Command_GameRestart() { Run_SetRoomChange(kRoomChangeRestart); }

void Command_GameEnd() { Run_SetRoomChange(kRoomChangeEndGame); }

void Command_ScreenSave(const char* fileName) {
  if (!fileName || !*fileName) {
    Error_ShowRuntime("Trying to save screen to empty image file name.", false);
    return;
  }
  int32_t width = 0, height = 0;
  uint32_t* pixels = GR_D3D_ReadScreenPixels(-1, -1, 0, 0, &width, &height);
  if (!pixels) return;
  // Done in place before encoding, because the encoder takes each pixel's bytes as red, green,
  // blue, alpha.
  GR_SwapRedBlue(pixels, width, height);
  write_png_file(fileName, pixels, width, height);
  MEM_FREE(pixels);
}

void Command_Shutdown() {}

void write_png_file(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height) {
  // Negative sizes must stop here, as encodePng casts them to unsigned.
  if (!fileName || !pixels || width <= 0 || height <= 0) {
    DebugConsole->Output("write_png_file: nothing to write to %s\n", fileName ? fileName : "");
    return;
  }
  SPngOutput out{nullptr, 0, 0};
  // The image is encoded whole in memory first, so a failed encoding never reaches the file write.
  if (!encodePng(pixels, width, height, &out)) {
    DebugConsole->Output("write_png_file: unable to encode %s\n", fileName);
  } else if (!LoadSave_WriteFile(fileName, out.data, out.size)) {
    DebugConsole->Output("write_png_file: unable to write %s\n", fileName);
  }
  MEM_FREE(out.data);
}
