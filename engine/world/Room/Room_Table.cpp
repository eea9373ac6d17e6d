// The room table, the name table, the room order, run-time rooms and the creation-code compile step.
#include "engine/world/Room/Room_Table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/world/Object/Instance.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The rooms and names arrays run in parallel and are both count long; a null room marks an empty
// slot that still occupies its index. The order array has its own length and holds room indices.
// The table owns its rooms, names and retired rooms, while current is only a reference and is
// never deleted through that field.
struct RoomTable {
  CRoom** rooms = nullptr;
  char** names = nullptr;
  int32_t count = 0;
  int32_t* order = nullptr;
  int32_t orderCount = 0;
  CRoom** retired = nullptr;  // rooms replaced by room_assign
  int32_t retiredCount = 0;
  CRoom* current = nullptr;
  int32_t currentIndex = -1;
};
RoomTable gTable;

template <typename T>
void growTo(T*& items, int32_t count) {
  // Keeps the byte size within a signed 32-bit integer. With eight-byte pointers the largest count
  // that passes is 268435455, which takes 2147483640 bytes.
  if (static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T)) > INT32_MAX) MemoryManager::OutOfMemory();
  MemoryManager::ResizeRef(items, sizeof(T) * static_cast<size_t>(count), __FILE__, __LINE__);
}

// Appends a slot to both tables; returns its index.
int32_t appendSlot(CRoom* room, char* name) {
  // The table takes over both arguments: freeTables later deletes the room and frees the name.
  // Both may be null, which reserves the index as an empty slot.
  int32_t index = gTable.count;
  growTo(gTable.rooms, index + 1);
  growTo(gTable.names, index + 1);
  gTable.rooms[index] = room;
  gTable.names[index] = name;
  gTable.count = index + 1;
  return index;
}

// The caller owns the returned text. The prefix has 9 characters and an int at most 11, so with
// the terminator 21 of the 32 bytes are used.
char* newRoomName(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "__newroom%d", index);
  return String_Duplicate(text);
}

void freeTables() {
  for (int32_t i = 0; i < gTable.count; ++i) {
    delete gTable.rooms[i];
    MEM_FREE(gTable.names[i]);
  }
  for (int32_t i = 0; i < gTable.retiredCount; ++i) delete gTable.retired[i];
  MEM_FREE(gTable.rooms);
  MEM_FREE(gTable.names);
  MEM_FREE(gTable.order);
  MEM_FREE(gTable.retired);
  // The current room and its index are carried over the reset, so emptying the tables does not by
  // itself change which room is current. Room_Free clears them separately.
  CRoom* current = gTable.current;
  int32_t currentIndex = gTable.currentIndex;
  gTable = RoomTable{};
  gTable.current = current;
  gTable.currentIndex = currentIndex;
}

// When either holds there is no source text to compile, and Room_Prepare succeeds without visiting
// a room.
bool codeFromIndex() { return Code_NativeMode() || Loader_BytecodePresent(); }

// Compiles one code under a name; on failure reports the compile error as a non-fatal error.
bool compileCode(CCode* code, const std::string& name) {
  if (code->Compile(name.c_str())) return true;
  const char* last = Error_LastText();
  std::string message = std::string("COMPILATION ERROR in room script\n") + (last ? last : "");
  Error_Show(message.c_str(), false);
  return false;
}

}  // namespace

void Room_Init() {
  freeTables();
  if (World_Hooks().resetGUI) World_Hooks().resetGUI();
}

bool Room_Load(const DataChunk& chunk) {
  // The old tables go first, so each early return below leaves an empty table rather than the
  // rooms of a previous load.
  freeTables();
  DataView& view = Loader_View();
  if (!view.Ok()) return false;
  if (chunk.size == 0) return true;
  // Widened before adding, because an offset and a size that each fit 32 bits can have a sum that
  // does not.
  uint64_t end = static_cast<uint64_t>(chunk.offset) + chunk.size;
  uint32_t count = view.ListCount(chunk.offset, end, "room list");
  int32_t version = Loader_FormatVersion();
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t at = view.ListEntry(chunk.offset, i, DataFileRecords::kRoomSizeBefore6, "room");
    if (at == 0) {
      // The empty slot keeps later rooms at their file index, which the room order and other
      // references by index depend on.
      appendSlot(nullptr, nullptr);
      continue;
    }
    auto* room = new CRoom();
    if (!room->LoadFromData(view, at, version)) {
      // The room is not in the table yet, so freeTables would not reach it and it has to be
      // deleted here.
      delete room;
      break;
    }
    appendSlot(room, String_Duplicate(room->name ? room->name : ""));
  }
  if (view.Ok()) return true;
  freeTables();
  return false;
}

void RoomOrder_Load(const int32_t* order, int32_t count) {
  MEM_FREE(gTable.order);
  gTable.order = nullptr;
  gTable.orderCount = 0;
  if (!order || count <= 0) return;
  // The order is copied, so the caller's array need not outlive this call.
  growTo(gTable.order, count);
  std::memcpy(gTable.order, order, sizeof(int32_t) * static_cast<size_t>(count));
  gTable.orderCount = count;
}

bool Room_Prepare() {
  if (codeFromIndex()) return true;
  bool result = true;
  for (int32_t i = 0; i < gTable.count; ++i) {
    CRoom* room = gTable.rooms[i];
    if (!room) continue;
    const char* roomName = Room_GetName(i);
    if (room->creationCodeText && *room->creationCodeText && room->creationCode) {
      // A failure in a room's own code ends the whole step at once, unlike a failure in an
      // instance's code below.
      if (!compileCode(room->creationCode, std::string("Room.") + roomName)) return false;
    }
    const CRoomRecord* record = room->record;
    // A room without a record has no entries to compile. Codes are named by room and position, so
    // entry 2 of a room called start is compiled as Instance.start.2.
    for (int32_t k = 0; record && k < record->instanceCount; ++k) {
      CCode* code = Code_GetByIndex(record->instances[k].creationCode);
      if (!code) continue;
      // A failure skips the rest of this room's entries; later rooms are still compiled, and the
      // step fails.
      if (!compileCode(code, std::string("Instance.") + roomName + "." + std::to_string(k))) {
        result = false;
        break;
      }
    }
  }
  return result;
}

int32_t Room_Count() { return gTable.count; }

// The range is tested before the slot is read, and an empty slot counts as missing. Room_Get and
// Room_GetName rely on this test for any index they are given.
bool Room_Exists(int32_t index) { return index >= 0 && index < gTable.count && gTable.rooms[index]; }

CRoom* Room_Get(int32_t index) { return Room_Exists(index) ? gTable.rooms[index] : nullptr; }

const char* Room_GetName(int32_t index) {
  if (!Room_Exists(index)) return "<undefined>";
  return gTable.names[index] ? gTable.names[index] : "";
}

// Compares case-sensitively and skips empty slots; when two rooms share a name, the lower index
// wins.
int32_t Room_Find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < gTable.count; ++i) {
    if (gTable.rooms[i] && gTable.names[i] && std::strcmp(gTable.names[i], name) == 0) return i;
  }
  return -1;
}

int32_t RoomOrder_Count() { return gTable.orderCount; }

int32_t RoomOrder_Get(int32_t i) { return i >= 0 && i < gTable.orderCount ? gTable.order[i] : -1; }

int32_t Room_First() { return RoomOrder_Get(0); }

// With an empty order this asks for entry -1, which RoomOrder_Get answers with -1.
int32_t Room_Last() { return RoomOrder_Get(gTable.orderCount - 1); }

// The search starts at the second entry, so a match always has a predecessor. With the order 4, 7,
// 9, room 9 gives 7 and room 7 gives 4, while room 4 is not matched and gets the next-to-last
// entry, 7.
int32_t Room_Previous(int32_t room) {
  int32_t n = gTable.orderCount;
  if (n < 2) return -1;
  for (int32_t k = 1; k < n; ++k) {
    if (gTable.order[k] == room) return gTable.order[k - 1];
  }
  return gTable.order[n - 2];
}

// Searches backwards from the next-to-last entry, so a match always has a successor, and for a
// room listed twice the later match counts. With the order 4, 7, 9, room 7 gives 9, while room 9
// is not matched and gets the second entry, 7.
int32_t Room_Next(int32_t room) {
  int32_t n = gTable.orderCount;
  if (n < 2) return -1;
  for (int32_t k = n - 2; k >= 0; --k) {
    if (gTable.order[k] == room) return gTable.order[k + 1];
  }
  return gTable.order[1];
}

int32_t Room_Add() {
  // The index is taken ahead of the append because it goes into the name; it equals what
  // appendSlot returns as long as nothing else is appended in between.
  int32_t index = gTable.count;
  auto* room = new CRoom();
  room->CreateEmptyRecord();
  char* name = newRoomName(index);
  room->SetName(name);
  return appendSlot(room, name);
}

int32_t Room_Duplicate(int32_t index) {
  CRoom* source = Room_Get(index);
  if (!source) return -1;
  int32_t newIndex = gTable.count;
  auto* room = new CRoom();
  room->CreateFromResource(source, false);
  char* name = newRoomName(newIndex);
  room->SetName(name);
  return appendSlot(room, name);
}

bool Room_Assign(int32_t index, int32_t source) {
  CRoom* from = Room_Get(source);
  CRoom* old = Room_Get(index);
  if (!from || !old) return false;
  // Tested after the existence check, so assigning a missing room to itself still gives false.
  if (index == source) return true;
  // The record's instances and tiles are not built into the resource: entering the room builds them
  // from the shared record, so building them here too would make every instance twice.
  auto* room = new CRoom();
  room->CreateFromResource(from, false);
  // The slot keeps its own name; only the content comes from the source room.
  room->SetName(gTable.names[index]);
  gTable.rooms[index] = room;
  growTo(gTable.retired, gTable.retiredCount + 1);
  gTable.retired[gTable.retiredCount++] = old;
  return true;
}

void Room_Free() {
  // Cleared here because freeTables would otherwise preserve both values.
  gTable.current = nullptr;
  gTable.currentIndex = -1;
  freeTables();
}

CRoom* Room_GetCurrent() { return gTable.current; }

int32_t Room_GetCurrentIndex() { return gTable.currentIndex; }

void Room_SetCurrent(int32_t index, CRoom* room) {
  gTable.currentIndex = index;
  gTable.current = room;
}

void Room_ResortInstance(CInstance* instance) {
  CRoom* room = gTable.current;
  if (!room || !instance) return;
  // The active count tells whether the instance was in the list. If it falls from 12 to 11 the
  // instance was removed and is inserted again by depth; if it stays at 12 the instance was not
  // active and must not be added.
  int32_t before = room->activeCount;
  room->RemoveFromDepthList(instance);
  if (room->activeCount != before) room->AddToDepthList(instance);
}

void Room_ForEachActiveInstance(InstanceVisitor visit, void* context) {
  CRoom* room = gTable.current;
  if (!room || !visit) return;
  for (CInstance* instance = room->activeFirst; instance;) {
    // Read before the visit, so the visitor may unlink or destroy the instance it is given. The
    // instance after it has to stay in the list during the visit. A false result from the visitor
    // ends the walk.
    CInstance* next = instance->next;
    if (!visit(instance, context)) return;
    instance = next;
  }
}
