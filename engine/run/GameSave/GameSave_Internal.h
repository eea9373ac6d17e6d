// Shared by the saved-game files: checked typed reads and writes, the parsed first and third records
// (read into a scratch state before anything of the running world changes) and their application.
#pragma once
#include <cstdint>

#include "engine/core/Buffer/Buffer.h"

class CRoom;

namespace GameSaveInternal {

// Typed writes through the buffer's scratch value; Ok turns false at the first write the buffer refused.
class Writer {
 public:
  explicit Writer(IBuffer* buffer) : m_buffer(buffer) {}
  bool Ok() const { return m_ok; }
  void Number(int32_t type, double value);
  void S32(int32_t value) { Number(BUFFER_S32, value); }
  void Bool(bool value) { S32(value ? 1 : 0); }
  void Text(const char* text);

 private:
  IBuffer* m_buffer;
  bool m_ok = true;
};

// Typed reads that fail, rather than give the past-the-end value, when a value is not all there; after
// the first failure every read gives 0 (or null) and Ok stays false. A wrap buffer never runs out, so
// only its counts are checked (against its whole size).
class Reader {
 public:
  explicit Reader(IBuffer* buffer) : m_buffer(buffer) {}
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; }
  IBuffer* Buffer() const { return m_buffer; }
  double Number(int32_t type);
  int32_t S32();
  bool Bool() { return S32() != 0; }
  // A new tracked text, or null for the null marker; fails when the text has no terminator.
  char* Text();
  // Checks a text without keeping it; false for the null marker too when nullIsDamage.
  bool SkipText(bool nullIsDamage);
  // The bytes from the (aligned) position to the end: what any further values must fit in.
  int64_t Remaining() const;

 private:
  bool wraps() const;
  int64_t alignedPosition() const;
  IBuffer* m_buffer;
  bool m_ok = true;
};

// The run globals as saved (the first record).
struct SSavedGlobals {
  int32_t marker = 0;
  int32_t gameId = 0;
  int32_t room = -1;
  int32_t roomChange = -1;
  int32_t transitionKind = 0;
  int32_t score = 0;
  bool showScore = false;
  bool captionSetByGame = false;
  char* captionScore = nullptr;  // tracked texts, owned until applied or freed
  int32_t lives = 0;
  bool showLives = false;
  char* captionLives = nullptr;
  double health = 0.0;
  bool showHealth = false;
  char* captionHealth = nullptr;
  int32_t cursorSprite = -1;
  int32_t frameNumber = 0;
  bool drawingEnabled = true;
};

// The room objects as saved (the third record), built outside the world: their instances are in no
// object list and not in the instance id hash.
struct SSavedRooms {
  int32_t count = 0;
  int32_t lastInstanceId = 0;
  int32_t lastTileId = 0;
  CRoom** rooms = nullptr;  // tracked; count slots, null for a room not saved
};

// Reads the first record; false when the marker is not 851 or the record is cut short (the caption
// texts read so far stay in out for FreeGlobals).
bool ReadGlobalsRecord(Reader& r, SSavedGlobals* out);
void FreeGlobals(SSavedGlobals* saved);
// Makes the saved globals current (the captions move into the run globals); the room index is left to
// the rooms.
void ApplyGlobals(SSavedGlobals* saved);
// Whether the saved room-change code can be acted on with these rooms.
bool RoomChangeValid(int32_t code, const SSavedRooms& rooms);

// Walks the second record (the global variables) without reading it into anything; false when it is
// cut short or damaged. The reader then stands after the record.
bool SkipGlobalVariables(Reader& r);

// Reads the third record into new room objects; false when it is cut short or damaged.
bool ReadRoomsRecord(Reader& r, SSavedRooms* out);
void FreeRooms(SSavedRooms* saved);
// Replaces the world's rooms and instances with the saved ones: every instance of the world is
// deleted, the room-object array takes the saved rooms (moved out of saved), the id counters are set,
// and the room at currentRoom becomes current with its instances in the id hash and their objects'
// lists. currentRoom must name a saved room.
void ApplyRooms(SSavedRooms* saved, int32_t currentRoom);

}  // namespace GameSaveInternal
