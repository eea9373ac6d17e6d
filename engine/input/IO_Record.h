// Recording and playback of the input state: with "-record" each step's current copy is appended to a file
// as one block of 3034 bytes; with "-playback" such a file is read back, one block per step, instead of the
// window, the gamepads and the virtual keys. Blocks have no header or trailer.
#pragma once
#include <cstddef>
#include <cstdint>

struct SInputState;

// The bytes of one step's block: the fields of SInputState from the last character up to mouse y.
inline constexpr size_t IO_RECORD_BLOCK_BYTES = 3034;

// Opens the file that the command line asked for ("w+b" recording, "rb" playing back; playback wins and then
// the record flag is cleared). A file left open by an earlier start cycle is closed first. A file that does
// not open leaves recording without effect (and playback without input).
void IO_OpenRecordFile();
// Closes the record or playback file and forgets it.
void IO_CloseRecordFile();
// True while the playback flag is set (whether or not its file opened).
bool IO_IsPlayingBack();
// When a record file is open: appends the current copy as one block and flushes the file.
void IO_RecordFrame();
// When a playback file is open and not at its end: reads one block into the current copy, then copies the
// mouse position read into device 0's device position. A short read leaves the fields not read as they were.
void IO_PlaybackFrame();

// One block's bytes from the current copy: lastChar, text, lastKey, key, keys held, released and pressed,
// mouse last button and button, mouse held, released and pressed, wheel up and down, cursor x and y, mouse
// x and y, packed in this order.
void IO_PackRecordBlock(const SInputState& state, unsigned char* block);
// The first count bytes of a block back into the copy; fields past count are left as they were.
void IO_UnpackRecordBlock(const unsigned char* block, size_t count, SInputState* state);
