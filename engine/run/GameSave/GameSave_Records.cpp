// The saved game's records: checked reads and writes, the run globals (first record), a walk over the
// global variables (second record) that only checks them, and the room objects (third record) read into
// new rooms outside the world and then put in place of the world's.
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/run/GameSave/GameSave.h"
#include "engine/run/GameSave/GameSave_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/core/Platform/MemoryManager.h"

namespace GameSaveInternal {

namespace {

// The fewest bytes a stored count, kind word or row length takes.
constexpr int64_t kItemBytes = 4;
// The fewest bytes of one saved global variable: an empty name with its terminator and a kind word.
constexpr int64_t kVariableBytes = 1 + 4;

// Charges count items to the byte budget of one stored value, as the value reader does; false for a
// negative count or one the budget cannot hold (the reader would take it as 0 and lose step).
bool takeCount(int64_t* budget, int32_t count) {
  if (count < 0 || static_cast<int64_t>(count) * kItemBytes > *budget) return false;
  *budget -= static_cast<int64_t>(count) * kItemBytes;
  return true;
}

// Walks one stored value whose kind word has been charged to the budget.
bool skipValue(Reader& r, int64_t* budget) {
  uint32_t kind = static_cast<uint32_t>(r.S32()) & VALUE_KIND_MASK;
  switch (kind) {
    case KIND_REAL:
      r.Number(BUFFER_F64);
      break;
    case KIND_STRING:
      r.SkipText(false);
      break;
    case KIND_ARRAY: {
      int32_t rows = r.S32();
      if (!r.Ok() || !takeCount(budget, rows)) return false;
      for (int32_t i = 0; i < rows && r.Ok(); ++i) {
        int32_t length = r.S32();
        if (!r.Ok() || !takeCount(budget, length)) return false;
        for (int32_t e = 0; e < length && r.Ok(); ++e)
          if (!skipValue(r, budget)) return false;
      }
      break;
    }
    default:
      break;
  }
  return r.Ok();
}

// One stored value, with the byte budget the value reader gives it.
bool skipStoredValue(Reader& r) {
  int64_t budget = r.Remaining() - kItemBytes;
  return skipValue(r, &budget);
}

void releaseText(char*& text) {
  MEM_FREE(text);
  text = nullptr;
}

// Enters the current room's instances into the id hash and the live, active ones into their objects'
// lists, in list order.
void registerInstances(CRoom* room) {
  for (CInstance* i = room->activeFirst; i; i = i->next) {
    if (!i->deactivated && i->object) i->object->AddInstance(i);
    Instance_AddToHash(i);
  }
  for (CInstance* i = room->inactiveFirst; i; i = i->next) Instance_AddToHash(i);
}

}  // namespace

void Writer::Number(int32_t type, double value) {
  Value_SetReal(&m_buffer->scratch, value);
  if (m_buffer->Write(type, &m_buffer->scratch.value) != BUFFER_OK) m_ok = false;
}

void Writer::Text(const char* text) {
  if (m_buffer->WriteString(text) != BUFFER_OK) m_ok = false;
}

bool Reader::wraps() const { return m_buffer->kind == BUFFER_WRAP && m_buffer->size > 0; }

int64_t Reader::alignedPosition() const {
  int64_t a = m_buffer->alignment > 0 ? m_buffer->alignment : 1;
  int64_t p = m_buffer->position > 0 ? m_buffer->position : 0;
  return (p + a - 1) / a * a;
}

int64_t Reader::Remaining() const {
  if (wraps()) return m_buffer->size;
  int64_t left = m_buffer->size - alignedPosition();
  return left > 0 ? left : 0;
}

double Reader::Number(int32_t type) {
  if (!m_ok) return 0.0;
  if (!wraps() && alignedPosition() + Buffer_DataTypeSize(type) > m_buffer->size) {
    m_ok = false;
    return 0.0;
  }
  Value_SetReal(&m_buffer->scratch, 0.0);
  if (m_buffer->Read(type, &m_buffer->scratch) != BUFFER_OK) m_ok = false;
  double value = m_buffer->scratch.value.real;
  Value_SetReal(&m_buffer->scratch, 0.0);
  return m_ok ? value : 0.0;
}

int32_t Reader::S32() { return Convert_RealToInt32(Number(BUFFER_S32)); }

char* Reader::Text() {
  if (!m_ok) return nullptr;
  if (!wraps()) {
    int64_t at = alignedPosition();
    if (at >= m_buffer->size || !std::memchr(m_buffer->data + at, 0, static_cast<size_t>(m_buffer->size - at))) {
      m_ok = false;
      return nullptr;
    }
  }
  return m_buffer->ReadString();
}

bool Reader::SkipText(bool nullIsDamage) {
  if (!m_ok) return false;
  int32_t before = m_buffer->position;
  char* text = Text();
  if (!m_ok) return false;
  // ReadString gives null for the null marker, and also when nothing could be read at all.
  if (!text && (nullIsDamage || m_buffer->position == before)) m_ok = false;
  MEM_FREE(text);
  return m_ok;
}

bool ReadGlobalsRecord(Reader& r, SSavedGlobals* out) {
  out->marker = r.S32();
  if (!r.Ok() || out->marker != GAMESAVE_MARKER) return false;
  out->gameId = r.S32();
  out->room = r.S32();
  out->roomChange = r.S32();
  out->transitionKind = r.S32();
  out->score = r.S32();
  out->showScore = r.Bool();
  out->captionSetByGame = r.Bool();
  out->captionScore = r.Text();
  out->lives = r.S32();
  out->showLives = r.Bool();
  out->captionLives = r.Text();
  out->health = r.Number(BUFFER_F64);
  out->showHealth = r.Bool();
  out->captionHealth = r.Text();
  out->cursorSprite = r.S32();
  out->frameNumber = r.S32();
  out->drawingEnabled = r.Bool();
  return r.Ok();
}

void FreeGlobals(SSavedGlobals* saved) {
  releaseText(saved->captionScore);
  releaseText(saved->captionLives);
  releaseText(saved->captionHealth);
}

void ApplyGlobals(SSavedGlobals* saved) {
  SRunGlobals& g = Globals_Run();
  g.gameId = saved->gameId;
  g.transitionKind = saved->transitionKind;
  g.score = saved->score;
  g.showScore = saved->showScore;
  g.captionSetByGame = saved->captionSetByGame;
  Globals_SetCaptionScore(saved->captionScore);
  g.lives = saved->lives;
  g.showLives = saved->showLives;
  Globals_SetCaptionLives(saved->captionLives);
  g.health = saved->health;
  g.showHealth = saved->showHealth;
  Globals_SetCaptionHealth(saved->captionHealth);
  g.cursorSprite = saved->cursorSprite;
  g.frameNumber = saved->frameNumber;
  g.drawingEnabled = saved->drawingEnabled;
  FreeGlobals(saved);
}

bool RoomChangeValid(int32_t code, const SSavedRooms& rooms) {
  switch (code) {
    case kRoomChangeNone:
    case kRoomChangeEndGame:
    case kRoomChangeRestart:
    case kRoomChangeQuit:
      return true;
    default:
      if (code < 0) return false;
      return Room_Exists(code) || (code < rooms.count && rooms.rooms[code]);
  }
}

bool SkipGlobalVariables(Reader& r) {
  int32_t count = r.S32();
  if (!r.Ok() || count < 0 || count * kVariableBytes > r.Remaining()) return false;
  for (int32_t i = 0; i < count; ++i) {
    // A null name ends the variable reader early: a save never holds one.
    if (!r.SkipText(true) || !skipStoredValue(r)) return false;
  }
  int32_t flags = r.S32();
  if (!r.Ok() || flags < 0 || flags * kItemBytes > r.Remaining()) return false;
  for (int32_t i = 0; i < flags && r.Ok(); ++i) r.S32();
  return r.Ok();
}

bool ReadRoomsRecord(Reader& r, SSavedRooms* out) {
  int32_t count = r.S32();
  out->lastInstanceId = r.S32();
  out->lastTileId = r.S32();
  // Every slot holds at least its presence word.
  if (!r.Ok() || count < 0 || count * kItemBytes > r.Remaining()) return false;
  out->count = count;
  if (count > 0) out->rooms = static_cast<CRoom**>(MEM_ALLOC(sizeof(CRoom*) * static_cast<size_t>(count)));
  for (int32_t i = 0; i < count; ++i) {
    int32_t present = r.S32();
    if (!r.Ok() || (present != 0 && present != 1)) return false;
    if (present == 0) continue;
    out->rooms[i] = new CRoom();
    if (!out->rooms[i]->Load(r.Buffer(), false)) return false;
  }
  return r.Ok();
}

void FreeRooms(SSavedRooms* saved) {
  for (int32_t i = 0; i < saved->count; ++i) delete saved->rooms[i];
  MEM_FREE(saved->rooms);
  saved->rooms = nullptr;
  saved->count = 0;
}

void ApplyRooms(SSavedRooms* saved, int32_t currentRoom) {
  if (CRoom* room = Room_GetCurrent()) {
    room->DeleteAllInstances();
    room->DeleteAllInactive();
  }
  Object_ClearAllInstanceLists();
  Instance_FreeAll();
  Run_ClearDeferredLists();
  Room_SetCurrent(-1, nullptr);
  Room_SetLastInstanceId(saved->lastInstanceId);
  Room_SetLastTileId(saved->lastTileId);
  Run_SetRoomObjectCount(saved->count);
  for (int32_t i = 0; i < saved->count; ++i) {
    Run_SetRoomObject(i, saved->rooms[i]);
    saved->rooms[i] = nullptr;
  }
  FreeRooms(saved);
  CRoom* current = Run_GetRoomObject(currentRoom);
  Room_SetCurrent(currentRoom, current);
  if (current) registerInstances(current);
  Room_UpdateWindowSize();
}

}  // namespace GameSaveInternal
