// Saved games: the whole running world (run globals, global variables, every room object built so far
// with its tiles and instances, and the virtual keys) as one buffer of typed values, written at once and
// loaded in two phases: a request queues a buffer and the frame applies it at its start.
//
// A load is read into a scratch state first and replaces the world only when every record reads whole
// and its room indices hold, so a truncated or damaged save leaves the running world as it was. A save
// that cannot be written whole is reported (false and a warning on DebugConsole), never taken as done.
#pragma once
#include <cstdint>

class IBuffer;

inline constexpr int32_t GAMESAVE_MARKER = 851;
inline constexpr int32_t GAMESAVE_BUFFER_SIZE = 131072;

// game_save: writes the world into a new grow buffer and stores its bytes as the named file in the save
// area; false when the world could not be written or the file could not be written in full.
bool GameSave_Save(const char* fileName);
// game_save_buffer: writes the world into the buffer at its write position; false when the index holds
// no buffer, and false with nothing written when the buffer cannot hold the whole save (a fixed buffer
// too small, a wrap buffer smaller than the save, a fast buffer).
bool GameSave_SaveBuffer(int32_t bufferIndex);

// game_load: reads the named file (save area first, then the game folder) into a new buffer and queues
// it; false when the file is missing or unreadable or a load is already queued.
bool GameSave_Load(const char* fileName);
// game_load_buffer: queues a copy of the buffer's bytes from its position on (so the buffer may change or
// go before the next frame); false when a load is already queued or the index holds no buffer.
bool GameSave_QueueLoad(int32_t bufferIndex);
// Applies the queued load, if any, and empties the queue (first in every frame, through
// Run_SetQueuedLoadHandler); true when a load was applied in full, false (the world untouched) otherwise.
bool GameSave_ProcessQueuedLoad();
// Whether a load is queued.
bool GameSave_IsLoadQueued();
// Drops a queued load without applying it (shut-down).
void GameSave_ClearQueuedLoad();

// The run globals (the first record) and the room objects (the third), in saved-game order; the other
// two are the global variables' record and the virtual keys' record. Writers return false when the
// buffer refused a value.
bool GameSave_WriteGlobals(IBuffer* buffer);
bool GameSave_WriteRooms(IBuffer* buffer);
// Reads the first record and, only when it is whole, makes it current (the room change only when it
// names a room); the room index read is kept for GameSave_ReadRooms. False for a first value other than
// 851 or a record cut short.
bool GameSave_ReadGlobals(IBuffer* buffer);
// Reads the third record into new rooms and, only when it is whole and the room index of the last
// GameSave_ReadGlobals (else the current one) names a saved room, puts them in place of the world's
// rooms and instances, that room current.
bool GameSave_ReadRooms(IBuffer* buffer);
// The marker read by the last load or GameSave_ReadGlobals (0 before any).
int32_t GameSave_LastMarker();
