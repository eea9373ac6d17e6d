// Saving the world into a buffer or a file at once, and the load queue: a request takes a private copy
// of the saved bytes, and the frame applies it at its start only when every record reads whole.
#include "engine/run/GameSave/GameSave.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Buffer/Buffer_Table.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/run/GameSave/GameSave_Internal.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Buffer/FileHandle.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace GameSaveInternal;

namespace {

constexpr int32_t kPathSize = 4096;
// Room for the virtual-key record of a full table, so keeping a copy of it costs one allocation.
constexpr int32_t kKeyRecordSize = 8 + IO_VIRTUAL_KEY_MAX * (2 * 2 + 10 * 4);

// The load waiting for the next frame: a private copy of the saved bytes (null when none).
IBuffer* gQueued = nullptr;
// The marker read by the last load of the first record.
int32_t gLastMarker = 0;
// The room index read by the last GameSave_ReadGlobals, for a following GameSave_ReadRooms.
int32_t gReadRoom = -1;

// The four records at the buffer's position; false when a record of this module was refused.
bool writeWorld(IBuffer* buffer) {
  bool ok = GameSave_WriteGlobals(buffer);
  Variable_SaveGlobals(buffer);
  ok = GameSave_WriteRooms(buffer) && ok;
  IO_SaveVirtualKeys(buffer);
  return ok;
}

// The bytes the four records take in the buffer from its position, alignment padding included: they
// are written into a scratch buffer of the same alignment standing at the same alignment phase.
int64_t measureWorld(const IBuffer* target) {
  int32_t alignment = target->alignment > 0 ? target->alignment : 1;
  int32_t start = target->position > 0 ? target->position : 0;
  int32_t phase = static_cast<int32_t>((int64_t(target->alignPhase) + start) % alignment);
  Buffer_Standard scratch(GAMESAVE_BUFFER_SIZE, BUFFER_GROW, alignment);
  scratch.position = phase;
  if (!writeWorld(&scratch)) return -1;
  return int64_t(scratch.position) - phase;
}

// Whether length bytes written from the position stay whole in the buffer.
bool fits(const IBuffer* buffer, int64_t length) {
  if (length < 0 || buffer->kind == BUFFER_FAST) return false;
  if (buffer->kind == BUFFER_WRAP && buffer->size > 0) return length <= buffer->size;
  int64_t end = int64_t(buffer->position > 0 ? buffer->position : 0) + length;
  if (end <= buffer->size) return true;
  return buffer->kind == BUFFER_GROW && buffer->ownsData && end <= INT32_MAX - BUFFER_MAX_ALIGNMENT;
}

// A private fixed copy of the source's bytes from its position on (once round a wrap buffer), laid so
// that every value keeps the alignment it has in the source.
IBuffer* copyFromPosition(const IBuffer* source) {
  int32_t alignment = source->alignment > 0 ? source->alignment : 1;
  bool wraps = source->kind == BUFFER_WRAP && source->size > 0;
  int64_t start = source->position > 0 ? source->position : 0;
  if (wraps) start %= source->size;
  int64_t count = wraps ? source->size : (start < source->size ? source->size - start : 0);
  int64_t phase = (int64_t(source->alignPhase) + start) % alignment;
  auto* copy = new Buffer_Standard(static_cast<int32_t>(phase + count), BUFFER_FIXED, alignment);
  int64_t first = std::min(count, source->size - start);
  if (first > 0) std::memcpy(copy->data + phase, source->data + start, static_cast<size_t>(first));
  if (count > first) std::memcpy(copy->data + phase + first, source->data, static_cast<size_t>(count - first));
  copy->position = static_cast<int32_t>(phase);
  return copy;
}

// Reads the virtual-key record; on failure the table is put back as it was.
bool loadVirtualKeys(IBuffer* buffer) {
  Buffer_Standard kept(kKeyRecordSize, BUFFER_GROW, 1);
  IO_SaveVirtualKeys(&kept);
  if (IO_LoadVirtualKeys(buffer)) return true;
  kept.position = 0;
  IO_LoadVirtualKeys(&kept);
  return false;
}

// Reads every record of the save into a scratch state, and replaces the world with it only when all
// four read whole and its room indices hold; the world is untouched otherwise.
bool loadWorld(IBuffer* buffer) {
  Reader r(buffer);
  SSavedGlobals globals;
  SSavedRooms rooms;
  bool ok = ReadGlobalsRecord(r, &globals);
  gLastMarker = globals.marker;
  // A buffer that is no saved game loads nothing, silently.
  bool isSave = globals.marker == GAMESAVE_MARKER;
  int32_t variablesAt = buffer->position;
  ok = ok && SkipGlobalVariables(r) && ReadRoomsRecord(r, &rooms);
  ok = ok && globals.room >= 0 && globals.room < rooms.count && rooms.rooms[globals.room];
  ok = ok && RoomChangeValid(globals.roomChange, rooms);
  ok = ok && loadVirtualKeys(buffer);
  if (!ok) {
    if (isSave) DebugConsole->Output("WARNING: Game load failed, the saved game is damaged\n");
    FreeGlobals(&globals);
    FreeRooms(&rooms);
    return false;
  }
  int32_t end = buffer->position;
  ApplyGlobals(&globals);
  Run_SetRoomChange(globals.roomChange);
  buffer->position = variablesAt;
  Variable_LoadGlobals(buffer);
  buffer->position = end;
  ApplyRooms(&rooms, globals.room);
  return true;
}

}  // namespace

bool GameSave_WriteGlobals(IBuffer* buffer) {
  if (!buffer) return false;
  const SRunGlobals& g = Globals_Run();
  Writer w(buffer);
  w.S32(GAMESAVE_MARKER);
  w.S32(g.gameId);
  w.S32(Room_GetCurrentIndex());
  w.S32(Run_GetRoomChange());
  w.S32(g.transitionKind);
  w.S32(g.score);
  w.Bool(g.showScore);
  w.Bool(g.captionSetByGame);
  w.Text(Globals_GetCaptionScore());
  w.S32(g.lives);
  w.Bool(g.showLives);
  w.Text(Globals_GetCaptionLives());
  w.Number(BUFFER_F64, g.health);
  w.Bool(g.showHealth);
  w.Text(Globals_GetCaptionHealth());
  w.S32(g.cursorSprite);
  // The frame counter is kept as its low 32 bits.
  w.S32(static_cast<int32_t>(static_cast<uint32_t>(g.frameNumber)));
  w.Bool(g.drawingEnabled);
  return w.Ok();
}

bool GameSave_WriteRooms(IBuffer* buffer) {
  if (!buffer) return false;
  Writer w(buffer);
  int32_t count = Run_RoomObjectCount();
  w.S32(count);
  w.S32(Room_GetLastInstanceId());
  w.S32(Room_GetLastTileId());
  for (int32_t i = 0; i < count; ++i) {
    CRoom* room = Run_GetRoomObject(i);
    w.S32(room ? 1 : 0);
    if (room) room->Save(buffer);
  }
  return w.Ok();
}

bool GameSave_ReadGlobals(IBuffer* buffer) {
  if (!buffer) return false;
  Reader r(buffer);
  SSavedGlobals globals;
  bool ok = ReadGlobalsRecord(r, &globals);
  gLastMarker = globals.marker;
  if (ok) {
    gReadRoom = globals.room;
    SSavedRooms none;
    if (RoomChangeValid(globals.roomChange, none)) Run_SetRoomChange(globals.roomChange);
    ApplyGlobals(&globals);
  }
  FreeGlobals(&globals);
  return ok;
}

bool GameSave_ReadRooms(IBuffer* buffer) {
  if (!buffer) return false;
  Reader r(buffer);
  SSavedRooms rooms;
  int32_t room = gReadRoom >= 0 ? gReadRoom : Room_GetCurrentIndex();
  bool ok = ReadRoomsRecord(r, &rooms) && room >= 0 && room < rooms.count && rooms.rooms[room];
  if (ok) ApplyRooms(&rooms, room);
  FreeRooms(&rooms);
  return ok;
}

int32_t GameSave_LastMarker() { return gLastMarker; }

bool GameSave_Save(const char* fileName) {
  if (!fileName) return false;
  Buffer_Standard buffer(GAMESAVE_BUFFER_SIZE, BUFFER_GROW, 1);
  bool ok = writeWorld(&buffer) && _WriteFile(fileName, buffer.data, static_cast<size_t>(buffer.position));
  if (!ok) DebugConsole->Output("WARNING: Game save failed, %s could not be written\n", fileName);
  return ok;
}

bool GameSave_SaveBuffer(int32_t bufferIndex) {
  IBuffer* buffer = Buffer_Get(bufferIndex);
  if (!buffer) return false;
  // Measured first, so a buffer that cannot hold the whole save is left unwritten.
  int64_t length = measureWorld(buffer);
  bool ok = fits(buffer, length);
  if (ok) {
    int32_t start = buffer->position > 0 ? buffer->position : 0;
    ok = writeWorld(buffer);
    if (buffer->kind != BUFFER_WRAP) ok = ok && int64_t(buffer->position) == start + length;
  }
  if (!ok) DebugConsole->Output("WARNING: Game save failed, buffer %d cannot hold the saved game\n", bufferIndex);
  return ok;
}

bool GameSave_Load(const char* fileName) {
  if (!fileName) return false;
  char path[kPathSize] = "";
  void* data = nullptr;
  int32_t size = 0;
  if (LoadSave_SaveFileExists(fileName)) {
    LoadSave_FindSavePath(path, kPathSize, fileName);
    data = LoadSave_ReadSaveFile(fileName, &size);
  } else if (LoadSave_BundleFileExists(fileName)) {
    LoadSave_ResolveBundlePath(path, kPathSize, fileName);
    data = LoadSave_ReadBundleFile(fileName, &size);
  }
  if (!data) {
    DebugConsole->Output("WARNING: Game load failed, %s not found\n", path);
    return false;
  }
  if (gQueued) {
    DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    MEM_FREE(data);
    return false;
  }
  gQueued = new Buffer_Standard(data, size, BUFFER_FIXED, 1, true);
  return true;
}

bool GameSave_QueueLoad(int32_t bufferIndex) {
  if (gQueued) {
    DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  IBuffer* buffer = Buffer_Get(bufferIndex);
  if (!buffer) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
    return false;
  }
  // A copy, so the queued load never depends on the buffer living until the next frame.
  gQueued = copyFromPosition(buffer);
  return true;
}

bool GameSave_ProcessQueuedLoad() {
  if (!gQueued) return false;
  IBuffer* buffer = gQueued;
  gQueued = nullptr;
  bool ok = loadWorld(buffer);
  delete buffer;
  return ok;
}

bool GameSave_IsLoadQueued() { return gQueued != nullptr; }

void GameSave_ClearQueuedLoad() {
  delete gQueued;
  gQueued = nullptr;
}
