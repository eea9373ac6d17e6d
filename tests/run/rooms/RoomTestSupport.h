// Shared fixture of the room tests: the code tests' clean state, plus an object table, the room table,
// the id counters and the current room put back after each test, and loading rooms from a data file
// written by the data writer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/world/Timeline/TimeLine.h"
#include "run/code/CodeTestSupport.h"

namespace roomtest {

inline ObjectDesc NamedObject(const char* name) {
  ObjectDesc object;
  object.name = name;
  return object;
}

// An event of an object running code index code.
inline EventDesc On(int32_t type, int32_t number, int32_t code) {
  EventDesc e;
  e.type = type;
  e.number = number;
  e.code.index = code;
  return e;
}

// An object with its events and its parent (below 0: none).
inline ObjectDesc Obj(const char* name, std::vector<EventDesc> events, int32_t parent = -100) {
  ObjectDesc o;
  o.name = name;
  o.events = std::move(events);
  o.parent = parent;
  return o;
}

// The code indices of recorded calls, in order.
template <class RecordedCall>
std::vector<int> CodesOf(const std::vector<RecordedCall>& calls) {
  std::vector<int> out;
  for (const RecordedCall& c : calls) out.push_back(c.code);
  return out;
}
// The (code, self id) pairs of recorded calls, in order.
template <class RecordedCall>
std::vector<std::pair<int, int32_t>> CodeSelfOf(const std::vector<RecordedCall>& calls) {
  std::vector<std::pair<int, int32_t>> out;
  for (const RecordedCall& c : calls) out.emplace_back(c.code, c.self);
  return out;
}

class RoomTest : public codetest::CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    Object_Init();
    Room_Init();
    Room_SetLastInstanceId(100000);
    Room_SetLastTileId(10000000);
  }
  void TearDown() override {
    Room_SetCurrent(-1, nullptr);
    Room_SetHooks(nullptr);
    Room_Free();
    Instance_FreeAll();
    Object_Free();
    CodeTest::TearDown();
  }

  static std::vector<uint8_t> Write(const GameDescription& game) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
    return bytes;
  }
  // The file offset of the payload of the chunk with the tag; 0 when there is none.
  static size_t ChunkAt(const std::vector<uint8_t>& bytes, const char* tag) {
    for (size_t off = 8; off + 8 <= bytes.size();) {
      uint32_t size;
      std::memcpy(&size, &bytes[off + 4], 4);
      if (std::memcmp(&bytes[off], tag, 4) == 0) return off + 8;
      off += 8ull + size;
    }
    return 0;
  }
  static uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  static void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  // The file offset of the ROOM record of room index r.
  static uint32_t RoomRecordAt(const std::vector<uint8_t>& bytes, int r) {
    return Get32(bytes, ChunkAt(bytes, "ROOM") + 4 + 4 * r);
  }

  // Loads the data through both passes, then the objects and the rooms; the result of Room_Load.
  static bool LoadRooms(const std::vector<uint8_t>& bytes) { return LoadHeader(bytes) && LoadData(); }

  // Reads the time lines of the loaded game; false with the loader's message as a failure.
  static bool LoadTimeLines() {
    if (TimeLine_Load(Loader_Chunk("TMLN"))) return true;
    ADD_FAILURE() << Loader_LastError() << " / " << Loader_View().Error();
    return false;
  }

  // The ids of a room's active list, in order.
  static std::vector<int32_t> ActiveIds(const CRoom* room) {
    std::vector<int32_t> ids;
    for (const CInstance* i = room->activeFirst; i; i = i->next) ids.push_back(i->id);
    return ids;
  }
  static std::vector<int32_t> InactiveIds(const CRoom* room) {
    std::vector<int32_t> ids;
    for (const CInstance* i = room->inactiveFirst; i; i = i->next) ids.push_back(i->id);
    return ids;
  }
  static std::vector<int32_t> ObjectIds(const CObject* object) {
    std::vector<int32_t> ids;
    for (auto* n = object->instances.GetFirst(); n; n = n->next) ids.push_back(n->value->id);
    return ids;
  }
};

}  // namespace roomtest
