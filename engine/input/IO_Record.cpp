// The record and playback file of the input state.
#include "engine/input/IO_Record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/RunSettings.h"
#include "engine/input/IO_Main.h"

namespace {

// The fields of a block in file order: where each lives in the current copy and how many bytes it has.
// The block is packed; the copy pads before the cursor position, so fields are copied one by one.
struct BlockField {
  size_t offset;
  size_t size;
};
constexpr BlockField kFields[] = {
    {offsetof(SInputState, lastChar), sizeof(SInputState::lastChar)},
    {offsetof(SInputState, text), sizeof(SInputState::text)},
    {offsetof(SInputState, lastKey), sizeof(SInputState::lastKey)},
    {offsetof(SInputState, key), sizeof(SInputState::key)},
    {offsetof(SInputState, keysHeld), sizeof(SInputState::keysHeld)},
    {offsetof(SInputState, keysReleased), sizeof(SInputState::keysReleased)},
    {offsetof(SInputState, keysPressed), sizeof(SInputState::keysPressed)},
    {offsetof(SInputState, mouseLastButton), sizeof(SInputState::mouseLastButton)},
    {offsetof(SInputState, mouseButton), sizeof(SInputState::mouseButton)},
    {offsetof(SInputState, mouseHeld), sizeof(SInputState::mouseHeld)},
    {offsetof(SInputState, mouseReleased), sizeof(SInputState::mouseReleased)},
    {offsetof(SInputState, mousePressed), sizeof(SInputState::mousePressed)},
    {offsetof(SInputState, wheelUp), sizeof(SInputState::wheelUp)},
    {offsetof(SInputState, wheelDown), sizeof(SInputState::wheelDown)},
    {offsetof(SInputState, cursorX), sizeof(SInputState::cursorX) + sizeof(SInputState::cursorY)},
    {offsetof(SInputState, mouseX), sizeof(SInputState::mouseX)},
    {offsetof(SInputState, mouseY), sizeof(SInputState::mouseY)},
};
static_assert(offsetof(SInputState, cursorY) == offsetof(SInputState, cursorX) + 4, "cursor position layout");

constexpr size_t blockBytes() {
  size_t n = 0;
  for (const BlockField& f : kFields) n += f.size;
  return n;
}
static_assert(blockBytes() == IO_RECORD_BLOCK_BYTES, "record block size");

struct RecordFile {
  FILE* file = nullptr;
};

RecordFile gRecord;

}  // namespace

void IO_PackRecordBlock(const SInputState& state, unsigned char* block) {
  const auto* from = reinterpret_cast<const unsigned char*>(&state);
  size_t at = 0;
  for (const BlockField& f : kFields) {
    std::memcpy(block + at, from + f.offset, f.size);
    at += f.size;
  }
}

void IO_UnpackRecordBlock(const unsigned char* block, size_t count, SInputState* state) {
  auto* to = reinterpret_cast<unsigned char*>(state);
  size_t at = 0;
  for (const BlockField& f : kFields) {
    if (at >= count) break;
    size_t n = std::min(f.size, count - at);
    std::memcpy(to + f.offset, block + at, n);
    at += f.size;
  }
}

void IO_OpenRecordFile() {
  RunSettings& rs = Runner_Settings();
  if ((!rs.inputRecording && !rs.inputPlayback) || !rs.inputFileName) return;
  const char* mode = "w+b";
  if (rs.inputPlayback) {
    mode = "rb";
    rs.inputRecording = 0;
  }
  IO_CloseRecordFile();
  gRecord.file = std::fopen(rs.inputFileName, mode);
  if (gRecord.file) std::setvbuf(gRecord.file, nullptr, _IONBF, 0);
}

void IO_CloseRecordFile() {
  if (gRecord.file) std::fclose(gRecord.file);
  gRecord.file = nullptr;
}

bool IO_IsPlayingBack() { return Runner_Settings().inputPlayback != 0; }

void IO_RecordFrame() {
  if (!gRecord.file || !Runner_Settings().inputRecording) return;
  unsigned char block[IO_RECORD_BLOCK_BYTES];
  IO_PackRecordBlock(IO_InputState(), block);
  // Write errors are ignored: the run goes on.
  (void)std::fwrite(block, 1, sizeof block, gRecord.file);
  std::fflush(gRecord.file);
}

void IO_PlaybackFrame() {
  if (!gRecord.file || !Runner_Settings().inputPlayback || std::feof(gRecord.file)) return;
  SInputState& s = IO_InputState();
  // A short block changes only the fields, and bytes, that arrived.
  unsigned char block[IO_RECORD_BLOCK_BYTES];
  size_t got = std::fread(block, 1, sizeof block, gRecord.file);
  IO_UnpackRecordBlock(block, got, &s);
  s.deviceMouseX[0] = s.mouseX;
  s.deviceMouseY[0] = s.mouseY;
}
