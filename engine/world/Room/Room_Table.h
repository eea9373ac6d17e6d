// The room table: the room resources by index with their names, the room order (which room comes first
// and what the next and previous rooms are), the rooms added at run time, the compile step of the
// rooms' creation code, and the current room.
#pragma once
#include <cstdint>

#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Access.h"
#include "engine/core/DataView/DataView.h"

// Empties the room table, the name table and the room order, and puts the display's GUI settings back
// to their defaults. Called before the chunks are read.
void Room_Init();
// Reads the ROOM chunk: the count N, then N record offsets (0 leaves an index without a room). Every
// count and offset is checked; a damaged chunk is refused (false, the view records why, the table left
// empty). An empty chunk gives an empty table.
bool Room_Load(const DataChunk& chunk);
// Takes the room order (count room indices in playing order) from the header.
void RoomOrder_Load(const int32_t* order, int32_t count);
// Compiles the creation code of every room and of every instance entry when the game's code is source
// text: false when any compile failed (each failure is reported as a non-fatal error).
bool Room_Prepare();

// The size of the room table, empty slots included.
int32_t Room_Count();
bool Room_Exists(int32_t index);
// The room resource under the index; null when missing.
CRoom* Room_Get(int32_t index);
// The room's name; "<undefined>" when there is no room.
const char* Room_GetName(int32_t index);

int32_t RoomOrder_Count();
// Entry i of the room order; -1 outside it.
int32_t RoomOrder_Get(int32_t i);
// The first and last entries of the room order; -1 when the order is empty.
int32_t Room_First();
int32_t Room_Last();
// The room before and after the given one in the room order; -1 when the order has fewer than 2 rooms.
// A room not in the order gives the next-to-last (previous) or second (next) entry.
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

// room_add: appends a room named "__newroom<index>" with an empty record; returns its index.
int32_t Room_Add();
// room_duplicate: appends a copy of the room named "__newroom<index>"; -1 when the index holds no room.
int32_t Room_Duplicate(int32_t index);
// room_assign: the slot at index takes a room built from the one at source; false unless both exist.
// The room it replaces is kept until Room_Free, as rooms built from it may still share its code.
bool Room_Assign(int32_t index, int32_t source);
// Shut-down: no current room; every room destroyed; the room order and the name table freed.
void Room_Free();

// The current room (the frame sets it on room entry) and its index; null and -1 before the first room.
CRoom* Room_GetCurrent();
int32_t Room_GetCurrentIndex();
void Room_SetCurrent(int32_t index, CRoom* room);
// Takes an instance of the current room's active list out and puts it back by its depth (the
// instances' resort hook); nothing for an instance that is not in the active list.
void Room_ResortInstance(CInstance* instance);
