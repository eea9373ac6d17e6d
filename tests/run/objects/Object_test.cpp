#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/world/Object/Event.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Access.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

ObjectDesc object(const std::string& name, int32_t parent = -100) {
  ObjectDesc d;
  d.name = name;
  d.parent = parent;
  return d;
}

EventDesc event(int32_t type, int32_t number, const char* text = "x = 1;") {
  EventDesc e;
  e.type = type;
  e.number = number;
  e.code.text = text;
  return e;
}

// Every test starts with an empty object table and ends with no table, no instances and no data.
class Objects : public testing::Test {
 protected:
  void SetUp() override {
    Loader_SetExitOnFailure(false);
    Object_Init();
  }
  void TearDown() override {
    Instance_FreeAll();
    Object_Free();
    Runner_UnloadGame();
    Loader_SetExitOnFailure(true);
    Option_Free();
  }
  // Writes the game, loads its first pass and reads its OBJT chunk into the table.
  bool load(const GameDescription& game) { return loadBytes(write(game)); }
  bool loadBytes(const std::vector<uint8_t>& bytes) {
    Runner_SetGameData(bytes.data(), bytes.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    LoadGameData();
    return Object_Load(Loader_Chunk("OBJT"));
  }
  std::vector<uint8_t> write(const GameDescription& game) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
    return bytes;
  }
  // The file offset of the OBJT chunk's payload in written bytes.
  static size_t objtPayload(const std::vector<uint8_t>& bytes) {
    for (size_t at = 8; at + 8 <= bytes.size();) {
      uint32_t size;
      std::memcpy(&size, &bytes[at + 4], 4);
      if (std::memcmp(&bytes[at], "OBJT", 4) == 0) return at + 8;
      at += 8 + size;
    }
    return 0;
  }
  static uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  }
  static void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
};

TEST_F(Objects, LoadReadsRecordsNamesAndEmptySlots) {
  GameDescription game;
  ObjectDesc a = object("oWall");
  a.sprite = 3;
  a.solid = true;
  a.visible = false;
  a.depth = -20;
  a.persistent = true;
  a.mask = 7;
  game.objects.push_back(a);
  game.objects.push_back(std::nullopt);
  game.objects.push_back(object("oChild", 0));
  ASSERT_TRUE(load(game)) << Loader_View().Error();

  EXPECT_EQ(Object_Count(), 3);
  EXPECT_TRUE(Object_Exists(0));
  EXPECT_FALSE(Object_Exists(1));
  EXPECT_TRUE(Object_Exists(2));
  EXPECT_EQ(Object_Get(1), nullptr);
  CObject* wall = Object_Get(0);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->index, 0);
  EXPECT_EQ(wall->sprite, 3);
  EXPECT_EQ(wall->mask, 7);
  EXPECT_EQ(wall->depth, -20);
  EXPECT_TRUE(wall->GetSolid());
  EXPECT_FALSE(wall->GetVisible());
  EXPECT_TRUE(wall->GetPersistent());
  EXPECT_EQ(wall->parent, OBJECT_NO_PARENT);
  EXPECT_EQ(wall->parentObject, nullptr);
  for (int i : {-100, -1, 0, 1, 2}) EXPECT_FALSE(wall->IsAncestor(i)) << i;

  CObject* child = Object_Get(2);
  EXPECT_EQ(child->index, 2);
  EXPECT_EQ(child->parentObject, wall);
  EXPECT_TRUE(child->IsAncestor(0));
  EXPECT_FALSE(child->IsAncestor(2));

  EXPECT_STREQ(Object_GetName(0), "oWall");
  EXPECT_STREQ(Object_GetName(1), "<undefined>");
  EXPECT_STREQ(Object_GetName(-1), "<undefined>");
  EXPECT_EQ(Object_Find("oChild"), 2);
  EXPECT_EQ(Object_Find("ochild"), -1);
  EXPECT_EQ(Object_Find("OWALL"), -1);
  EXPECT_EQ(Object_Find(nullptr), -1);
}

TEST_F(Objects, PhysicsFieldsFollowTheFormatVersion) {
  struct Case {
    uint8_t version;
    float friction;
    bool awake, kinematic;
    int points;
    float density;
  };
  for (Case c : {Case{13, 0.7f, false, true, 3, 0.9f}, Case{9, 0.7f, false, true, 3, 0.9f},
                 Case{8, 0.2f, true, false, 3, 0.9f}, Case{6, 0.2f, true, false, 3, 0.9f},
                 Case{5, 0.2f, true, false, 0, 0.5f}}) {
    GameDescription game;
    game.header.formatVersion = c.version;
    // Older headers are only long enough for the loader with one room in their order.
    if (c.version < 8) game.rooms.push_back(RoomDesc{});
    ObjectDesc d = object("oBall");
    d.physics.uses = true;
    d.physics.sensor = true;
    d.physics.shape = 2;
    d.physics.density = 0.9f;
    d.physics.group = -3;
    d.physics.friction = 0.7f;
    d.physics.awake = false;
    d.physics.kinematic = true;
    d.physics.points = {{0, 0}, {8, 0}, {8, 8}};
    d.events = {event(2, 0)};
    game.objects.push_back(d);
    ASSERT_TRUE(load(game)) << int(c.version) << " " << Loader_View().Error();
    CObject* o = Object_Get(0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->usesPhysics, c.version >= 6) << int(c.version);
    EXPECT_FLOAT_EQ(o->friction, c.friction) << int(c.version);
    EXPECT_EQ(o->awake, c.awake) << int(c.version);
    EXPECT_EQ(o->kinematic, c.kinematic) << int(c.version);
    EXPECT_FLOAT_EQ(o->density, c.density) << int(c.version);
    ASSERT_EQ(o->pointCount, c.points) << int(c.version);
    if (c.points) {
      EXPECT_FLOAT_EQ(o->points[1].x, 8);
      EXPECT_FLOAT_EQ(o->points[2].y, 8);
      EXPECT_EQ(o->group, -3);
      EXPECT_TRUE(o->sensor);
    }
    // The event table follows the points (or the fixed part) whatever the version.
    EXPECT_NE(o->GetEvent(2, 0), nullptr) << int(c.version);
    Object_Free();
    Runner_UnloadGame();
  }
}

TEST_F(Objects, EventEntriesGrowTheirTypeArray) {
  GameDescription game;
  ObjectDesc d = object("oTimer");
  // An entry whose code is empty exists like any other.
  d.events = {event(2, 8), event(2, 1), event(0, 0), event(3, 2, "")};
  game.objects.push_back(d);
  ASSERT_TRUE(load(game)) << Loader_View().Error();
  CObject* o = Object_Get(0);
  EXPECT_EQ(o->events[2].count, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(o->GetEvent(2, i) != nullptr, i == 1 || i == 8) << i;
  EXPECT_NE(o->GetEvent(0, 0), nullptr);
  EXPECT_EQ(o->events[3].count, 3);
  ASSERT_NE(o->GetEvent(3, 2), nullptr);
  EXPECT_STREQ(o->GetEvent(3, 2)->text, "");
  EXPECT_EQ(o->GetEvent(3, 1), nullptr);
  EXPECT_EQ(o->GetEvent(2, 9), nullptr);
  EXPECT_EQ(o->GetEvent(12, 0), nullptr);
  EXPECT_EQ(o->GetEvent(-1, 0), nullptr);
  EXPECT_EQ(o->GetEvent(2, -1), nullptr);
}

TEST_F(Objects, AnEventWithoutTextOrWithoutActionStillExists) {
  GameDescription game;
  ObjectDesc d = object("oQuiet");
  d.events = {event(3, 0), event(3, 1)};
  game.objects.push_back(d);
  std::vector<uint8_t> bytes = write(game);
  uint32_t record = get32(bytes, objtPayload(bytes) + 4);
  uint32_t steps = get32(bytes, record + 80 + 4 + 4 * 3);
  uint32_t noText = get32(bytes, steps + 4);
  uint32_t noAction = get32(bytes, steps + 8);
  set32(bytes, get32(bytes, noText + 8) + 60, 0);  // the action's text offset
  set32(bytes, noAction + 4, 0);                    // the action count
  ASSERT_TRUE(loadBytes(bytes)) << Loader_View().Error();
  CObject* o = Object_Get(0);
  for (int32_t number : {0, 1}) {
    ASSERT_NE(o->GetEvent(3, number), nullptr) << number;
    EXPECT_STREQ(o->GetEvent(3, number)->text, "") << number;
  }
}

TEST_F(Objects, FindEventSearchesTheParentChainAndCollisionAncestors) {
  // 0 oBase (collision with 2), 1 oMid : oBase, 2 oB, 3 oC : oB, 4 oD : oC, 5 oLone (step event).
  GameDescription game;
  ObjectDesc base = object("oBase");
  base.events = {event(OBJECT_EVENT_COLLISION, 2), event(3, 0)};
  game.objects.push_back(base);
  ObjectDesc mid = object("oMid", 0);
  mid.events = {event(3, 1)};
  game.objects.push_back(mid);
  game.objects.push_back(object("oB"));
  game.objects.push_back(object("oC", 2));
  game.objects.push_back(object("oD", 3));
  ObjectDesc lone = object("oLone");
  lone.events = {event(OBJECT_EVENT_COLLISION, 3)};
  game.objects.push_back(lone);
  ASSERT_TRUE(load(game)) << Loader_View().Error();

  CObject* oMid = Object_Get(1);
  CEvent* baseStep = Object_Get(0)->GetEvent(3, 0);
  ASSERT_NE(baseStep, nullptr);
  EXPECT_EQ(oMid->FindEvent(3, 0), baseStep);
  EXPECT_EQ(oMid->GetEvent(3, 0), nullptr);
  EXPECT_TRUE(oMid->HasEvent(3, 0));
  EXPECT_TRUE(oMid->HasEvent(3, 1));
  EXPECT_FALSE(Object_Get(0)->HasEvent(3, 1));

  // oMid meets oC (child of oB) and oD (grandchild): its parent's collision with oB is found.
  CEvent* withB = Object_Get(0)->GetEvent(OBJECT_EVENT_COLLISION, 2);
  EXPECT_EQ(oMid->FindEvent(OBJECT_EVENT_COLLISION, 2), withB);
  EXPECT_EQ(oMid->FindEvent(OBJECT_EVENT_COLLISION, 3), withB);
  EXPECT_EQ(oMid->FindEvent(OBJECT_EVENT_COLLISION, 4), withB);
  // HasEvent does no collision-ancestor search.
  EXPECT_FALSE(oMid->HasEvent(OBJECT_EVENT_COLLISION, 3));
  // The nearest ancestor of the other object wins: oLone has oC, which is nearer to oD than oB.
  CObject* oLone = Object_Get(5);
  EXPECT_EQ(oLone->FindEvent(OBJECT_EVENT_COLLISION, 4), oLone->GetEvent(OBJECT_EVENT_COLLISION, 3));
  EXPECT_EQ(oLone->FindEvent(OBJECT_EVENT_COLLISION, 2), nullptr);
  // A collision number that names no object finds nothing beyond the chain.
  EXPECT_EQ(oMid->FindEvent(OBJECT_EVENT_COLLISION, 99), nullptr);
}

TEST_F(Objects, SpriteWordBit31IsKeptInTheProcessFlag) {
  GameDescription game;
  ObjectDesc a = object("oFlagged");
  a.sprite = static_cast<int32_t>(0x80000005u);
  ObjectDesc b = object("oNone");
  b.sprite = -1;
  ObjectDesc c = object("oHigh");
  c.sprite = static_cast<int32_t>(0x90000001u);
  game.objects = {a, b, c};
  ASSERT_TRUE(load(game)) << Loader_View().Error();
  EXPECT_EQ(Object_Get(0)->sprite, 5);
  EXPECT_EQ(Object_Get(1)->sprite, -1);
  EXPECT_EQ(Object_Get(2)->sprite, static_cast<int32_t>(0x90000001u));
  EXPECT_TRUE(Object_SpriteFlag());
}

TEST_F(Objects, AddNamesByIndexAfterTheLoadedSlots) {
  GameDescription game;
  for (int i = 0; i < 126; ++i) {
    if (i % 10 == 3)
      game.objects.push_back(std::nullopt);
    else
      game.objects.push_back(object("o" + std::to_string(i)));
  }
  ASSERT_TRUE(load(game)) << Loader_View().Error();
  EXPECT_EQ(Object_Count(), 126);
  EXPECT_EQ(Object_Get(126), nullptr);
  int32_t added = Object_Add();
  EXPECT_EQ(added, 126);
  ASSERT_NE(Object_Get(126), nullptr) << "an index asked for before it was added";
  EXPECT_STREQ(Object_GetName(126), "__newobject126");
  EXPECT_EQ(Object_Find("__newobject126"), 126);
  CObject* o = Object_Get(126);
  EXPECT_TRUE(o->GetVisible());
  EXPECT_EQ(o->sprite, -1);
  EXPECT_EQ(o->parent, -1);
  EXPECT_EQ(Object_Count(), 127);
  // Table order is index order below 512 objects.
  Hash<CObject>::Iterator it = Object_Table()->Begin();
  int32_t last = -1;
  for (CObject* x = it.First(); x; x = it.Next()) {
    EXPECT_GT(x->index, last);
    last = x->index;
  }
  EXPECT_TRUE(Object_Delete(126));
  EXPECT_EQ(Object_Get(126), nullptr) << "an index asked for just before it was deleted";
  EXPECT_FALSE(Object_Delete(126));
  EXPECT_FALSE(Object_Exists(126));
}

TEST_F(Objects, ParentCyclesAreRefusedAtLoad) {
  for (std::vector<int32_t> parents : {std::vector<int32_t>{1, 0}, std::vector<int32_t>{0},
                                       std::vector<int32_t>{-100, 2, 3, 1}}) {
    GameDescription game;
    for (size_t i = 0; i < parents.size(); ++i) game.objects.push_back(object("o" + std::to_string(i), parents[i]));
    EXPECT_FALSE(load(game));
    EXPECT_NE(Loader_View().Error().find("cycle"), std::string::npos) << Loader_View().Error();
    EXPECT_EQ(Object_Count(), 0);
    EXPECT_EQ(Object_Get(0), nullptr);
    Runner_UnloadGame();
  }
  // A chain into a missing index ends without a cycle.
  GameDescription game;
  game.objects = {object("a", 1), object("b", 7)};
  EXPECT_TRUE(load(game)) << Loader_View().Error();
}

TEST_F(Objects, DamagedRecordsAreRefusedWithoutReadingOutside) {
  GameDescription game;
  ObjectDesc d = object("oShape");
  d.physics.points = {{1, 2}, {3, 4}};
  d.events = {event(2, 0), event(4, 0)};
  game.objects = {d};
  std::vector<uint8_t> good = write(game);
  size_t payload = objtPayload(good);
  ASSERT_NE(payload, 0u);
  uint32_t record = get32(good, payload + 4);
  uint32_t table = record + 80 + 16;  // fixed part, two points
  uint32_t alarms = get32(good, table + 4 + 4 * 2);
  uint32_t alarmEntry = get32(good, alarms + 4);
  uint32_t collisions = get32(good, table + 4 + 4 * 4);
  uint32_t collisionEntry = get32(good, collisions + 4);

  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  for (Damage d : {Damage{"object count", payload, 0x40000000u}, Damage{"record offset", payload + 4, 0xFFFFFFF0u},
                   Damage{"point count", record + 64, 0x10000000u}, Damage{"negative points", record + 64, 0x80000000u},
                   Damage{"type count", table, 0x01000000u}, Damage{"event count", alarms, 0x7FFFFFFFu},
                   Damage{"event entry", alarms + 4, 0xFFFFFF00u}, Damage{"event number", alarmEntry, 0xFFFFFFFFu},
                   Damage{"collision number", collisionEntry, 1u}, Damage{"name", record, 0xFFFFFFF0u}}) {
    std::vector<uint8_t> bad = good;
    set32(bad, d.at, d.value);
    EXPECT_FALSE(loadBytes(bad)) << d.what;
    EXPECT_FALSE(Loader_View().Error().empty()) << d.what;
    EXPECT_EQ(Object_Count(), 0) << d.what;
    Runner_UnloadGame();
  }
  EXPECT_TRUE(loadBytes(good)) << Loader_View().Error();
}

TEST_F(Objects, EmptyChunkGivesAnEmptyTable) {
  GameDescription game;
  ASSERT_TRUE(load(game));
  EXPECT_EQ(Object_Count(), 0);
  EXPECT_EQ(Object_Find("x"), -1);
}

TEST_F(Objects, PrepareLogsEveryObjectInTableOrder) {
  GameDescription game;
  game.objects = {object("oA"), std::nullopt, object("oB", 0)};
  ASSERT_TRUE(load(game));
  Object_Get(2)->parentObject = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Object_Prepare());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Preparing 3 objects:\n\tObjects 0: oA\n\tObjects 2: oB\n"), std::string::npos) << out;
  EXPECT_EQ(Object_Get(2)->parentObject, Object_Get(0));
}

// Instances as the object lists see them: own list, and the all lists up the parent chain.
TEST_F(Objects, InstanceListsFollowTheParentChain) {
  GameDescription game;
  game.objects = {object("oTop"), object("oMid", 0), object("oLeaf", 1), object("oOther")};
  ASSERT_TRUE(load(game));
  CInstance* top = new CInstance(0, 0, 100001, 0, true);
  CInstance* leaf = new CInstance(0, 0, 100002, 2, true);
  CInstance* mid = new CInstance(0, 0, 100003, 1, true);
  CObject* oTop = Object_Get(0);
  CObject* oMid = Object_Get(1);
  CObject* oLeaf = Object_Get(2);
  EXPECT_EQ(oTop->instances.GetCount(), 1);
  EXPECT_EQ(oTop->instancesRecursive.GetCount(), 3);
  EXPECT_EQ(oMid->instancesRecursive.GetCount(), 2);
  EXPECT_EQ(oLeaf->instancesRecursive.GetCount(), 1);

  std::vector<int32_t> seen;
  Object_ForEachInstance(
      oTop,
      [](CInstance* i, void* ctx) {
        static_cast<std::vector<int32_t>*>(ctx)->push_back(i->id);
        return true;
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<int32_t>{100001, 100002, 100003}));

  leaf->SetObject(3, true);
  EXPECT_EQ(oTop->instancesRecursive.GetCount(), 2);
  EXPECT_EQ(oLeaf->instancesRecursive.GetCount(), 0);
  EXPECT_EQ(Object_Get(3)->instances.GetCount(), 1);

  Object_ClearAllInstanceLists();
  EXPECT_EQ(oTop->instancesRecursive.GetCount(), 0);
  delete top;
  delete leaf;
  delete mid;
}

// An instance of a child notes its nodes in a block; after the lists are remade that note is stale, and
// listing the instance again gives it back (the leak check sees a block left behind) and notes anew.
TEST_F(Objects, ListingAgainAfterTheListsAreRemadeDropsTheStaleNote) {
  GameDescription game;
  game.objects = {object("oTop"), object("oLeaf", 0)};
  ASSERT_TRUE(load(game));
  CInstance* leaf = new CInstance(0, 0, 100001, 1, true);
  Object_ClearAllInstanceLists();
  leaf->ApplyObjectChange();
  EXPECT_EQ(Object_Get(0)->instancesRecursive.GetCount(), 1);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 1);
  delete leaf;
  EXPECT_EQ(Object_Get(0)->instancesRecursive.GetCount(), 0);
  EXPECT_EQ(Object_Get(1)->instances.GetCount(), 0);
}

// An instance listed twice under its object (the second time in a node of the pool) is walked twice and
// leaves one listing at a time, the first first; listed again after, it comes last.
TEST_F(Objects, AnInstanceListedTwiceLeavesOneListingAtATime) {
  GameDescription game;
  game.objects = {object("oTop")};
  ASSERT_TRUE(load(game));
  CObject* oTop = Object_Get(0);
  CInstance* a = new CInstance(0, 0, 100001, 0, true);
  CInstance* b = new CInstance(0, 0, 100002, 0, true);
  auto values = [&] {
    std::vector<CInstance*> out;
    for (auto* n = oTop->instances.GetFirst(); n; n = n->next) out.push_back(n->value);
    return out;
  };
  oTop->AddInstance(a);
  EXPECT_EQ(values(), (std::vector<CInstance*>{a, b, a}));
  oTop->RemoveInstance(a);
  EXPECT_EQ(values(), (std::vector<CInstance*>{b, a}));
  oTop->RemoveInstance(a);
  EXPECT_EQ(values(), (std::vector<CInstance*>{b}));
  oTop->AddInstance(a);
  oTop->AddInstance(b);
  EXPECT_EQ(values(), (std::vector<CInstance*>{b, a, b}));
  delete a;
  EXPECT_EQ(values(), (std::vector<CInstance*>{b, b}));
  oTop->RemoveInstance(b);
  delete b;
  EXPECT_EQ(oTop->instances.GetCount(), 0);
}

// The live collection of an object's list: destroyed and deactivated instances left out, the rest in list
// order (descendants' too), appended after what the list held, growing it whenever it is full.
TEST_F(Objects, CollectingLiveInstancesSkipsDestroyedAndDeactivatedInOrder) {
  GameDescription game;
  game.objects = {object("oTop"), object("oLeaf", 0)};
  ASSERT_TRUE(load(game));
  std::vector<CInstance*> made;
  for (int32_t k = 0; k < 7; ++k) made.push_back(new CInstance(0, 0, 100001 + k, k % 3 == 2 ? 1 : 0, true));
  Instance_MarkDestroyed(made[1]);
  Instance_SetDeactivated(made[4], true);
  struct Growing : SInstanceCollection {
    std::vector<CInstance*> room;
    int grown = 0;
  } into;
  into.room.assign(1, nullptr);
  into.slots = into.room.data();
  into.count = 0;
  into.capacity = 1;
  into.grow = [](SInstanceCollection* list) {
    auto* g = static_cast<Growing*>(list);
    g->room.resize(g->room.size() * 2);
    g->slots = g->room.data();
    g->capacity = static_cast<int32_t>(g->room.size());
    ++g->grown;
  };
  Object_CollectLiveInstances(Object_Get(0), &into);
  std::vector<int32_t> ids;
  for (int32_t k = 0; k < into.count; ++k) ids.push_back(into.slots[k]->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100003, 100004, 100006, 100007}));
  EXPECT_EQ(into.grown, 3);
  Object_CollectLiveInstances(Object_Get(1), &into);
  EXPECT_EQ(into.count, 7);
  EXPECT_EQ(into.slots[5]->id, 100003);
  EXPECT_EQ(into.slots[6]->id, 100006);
  Object_CollectLiveInstances(nullptr, &into);
  EXPECT_EQ(into.count, 7);
  // A flag changed while the list stays, then an instance added to the list: each collection sees both.
  auto collectTop = [&] {
    into.count = 0;
    Object_CollectLiveInstances(Object_Get(0), &into);
    std::vector<int32_t> seen;
    for (int32_t k = 0; k < into.count; ++k) seen.push_back(into.slots[k]->id);
    return seen;
  };
  Instance_SetDeactivated(made[3], true);
  EXPECT_EQ(collectTop(), (std::vector<int32_t>{100001, 100003, 100006, 100007}));
  made.push_back(new CInstance(0, 0, 100008, 0, true));
  EXPECT_EQ(collectTop(), (std::vector<int32_t>{100001, 100003, 100006, 100007, 100008}));
  for (CInstance* i : made) delete i;
}

// A settled collection (nothing waits to be activated) may be given what an earlier one found, but only
// while nothing that can change a life moved: a counted destroy mark, an unsettled earlier collection,
// the copies unsettled.
TEST_F(Objects, SettledCollectionsSeeEveryChangeOfALife) {
  GameDescription game;
  game.objects = {object("oTop")};
  ASSERT_TRUE(load(game));
  std::vector<CInstance*> made;
  for (int32_t k = 0; k < 4; ++k) made.push_back(new CInstance(0, 0, 100001 + k, 0, true));
  std::vector<CInstance*> room(8);
  SInstanceCollection into{room.data(), 0, 8, [](SInstanceCollection*) {}};
  auto collect = [&](bool settled) {
    into.count = 0;
    into.settled = settled;
    Object_CollectLiveInstances(Object_Get(0), &into);
    std::vector<int32_t> seen;
    for (int32_t k = 0; k < into.count; ++k) seen.push_back(into.slots[k]->id);
    return seen;
  };
  using Ids = std::vector<int32_t>;
  EXPECT_EQ(collect(true), (Ids{100001, 100002, 100003, 100004}));
  Instance_MarkDestroyed(made[1]);
  EXPECT_EQ(collect(true), (Ids{100001, 100003, 100004}));
  // A deactivation waiting for the frame, seen by an unsettled collection, then taken back before the
  // frame (the lists never changed): the next settled one sees the instance again.
  Instance_SetDeactivated(made[2], true);
  EXPECT_EQ(collect(false), (Ids{100001, 100004}));
  Instance_SetDeactivated(made[2], false);
  EXPECT_EQ(collect(true), (Ids{100001, 100003, 100004}));
  // A deactivation dropped unapplied leaves its instance listed: the copies are unsettled.
  Instance_SetDeactivated(made[3], true);
  Object_UnsettleLiveCopies();
  EXPECT_EQ(collect(true), (Ids{100001, 100003}));
  for (CInstance* i : made) delete i;
}

TEST_F(Objects, DeletingAnObjectLeavesNoDanglingPointers) {
  GameDescription game;
  game.objects = {object("oTop"), object("oMid", 0), object("oLeaf", 1)};
  ASSERT_TRUE(load(game));
  CInstance* top = new CInstance(0, 0, 100001, 0, true);
  CInstance* mid = new CInstance(0, 0, 100002, 1, true);
  CInstance* leaf = new CInstance(0, 0, 100003, 2, true);
  CInstance* hashed = new CInstance(0, 0, 100004, 1, false);
  Instance_SetDeactivated(hashed, true);
  Instance_AddToHash(hashed);

  ASSERT_TRUE(Object_Delete(1));
  EXPECT_EQ(mid->object, nullptr);
  EXPECT_EQ(mid->object_index, 1);
  EXPECT_EQ(hashed->object, nullptr);
  EXPECT_EQ(leaf->object, Object_Get(2));
  EXPECT_EQ(Object_Get(2)->parentObject, nullptr);
  CObject* oTop = Object_Get(0);
  EXPECT_EQ(oTop->instancesRecursive.GetCount(), 1);
  EXPECT_FALSE(oTop->instancesRecursive.Contains(leaf));
  EXPECT_FALSE(Object_Get(2)->IsAncestor(0));

  // Every later list operation stays inside live memory (the sanitizer watches).
  delete mid;
  delete leaf;
  delete top;
  EXPECT_EQ(oTop->instancesRecursive.GetCount(), 0);
  EXPECT_EQ(Object_Get(2)->instancesRecursive.GetCount(), 0);
}

TEST_F(Objects, ParentWalksEndEvenOverACycleMadeBehindTheTable) {
  GameDescription game;
  game.objects = {object("oA"), object("oB", 0)};
  ASSERT_TRUE(load(game));
  // A cycle the table would refuse, made by hand: every walk must still end.
  Object_Get(0)->parent = 1;
  Object_Get(0)->parentObject = Object_Get(1);
  EXPECT_EQ(Object_Get(1)->FindEvent(0, 0), nullptr);
  EXPECT_FALSE(Object_Get(1)->HasEvent(0, 0));
  EXPECT_FALSE(Object_Get(1)->IsAncestor(5));
  EXPECT_EQ(Object_Get(0)->FindEvent(OBJECT_EVENT_COLLISION, 1), nullptr);
  Object_Get(0)->parent = OBJECT_NO_PARENT;
  Object_Get(0)->parentObject = nullptr;
}

TEST_F(Objects, SetParentRefusesCyclesAndRelistsInstances) {
  GameDescription game;
  game.objects = {object("oA"), object("oB", 0), object("oC"), object("oD", 1)};
  ASSERT_TRUE(load(game));
  CInstance* d = new CInstance(0, 0, 100001, 3, true);
  EXPECT_EQ(Object_SetParent(9, 0), -1);
  EXPECT_EQ(Object_SetParent(0, 9), 1);
  EXPECT_EQ(Object_SetParent(0, 3), 2);
  EXPECT_EQ(Object_SetParent(0, 0), 2);
  EXPECT_EQ(Object_Get(0)->parent, OBJECT_NO_PARENT);

  EXPECT_EQ(Object_Get(0)->instancesRecursive.GetCount(), 1);
  EXPECT_EQ(Object_SetParent(1, 2), 0);
  EXPECT_EQ(Object_Get(1)->parentObject, Object_Get(2));
  EXPECT_EQ(Object_Get(0)->instancesRecursive.GetCount(), 0);
  EXPECT_EQ(Object_Get(2)->instancesRecursive.GetCount(), 1);
  EXPECT_EQ(Object_SetParent(1, -5), 0);
  EXPECT_EQ(Object_Get(1)->parent, -1);
  EXPECT_EQ(Object_Get(2)->instancesRecursive.GetCount(), 0);
  delete d;
  EXPECT_EQ(Object_Get(1)->instancesRecursive.GetCount(), 0);
}

// An object without children shares one list for both; linking a child at run time gives the parent an
// all-list of its own that keeps its instances first, in order, then the child's.
TEST_F(Objects, AllListOfAnObjectGainingAChildKeepsItsOrder) {
  GameDescription game;
  game.objects = {object("oA"), object("oB")};
  ASSERT_TRUE(load(game));
  CObject* oA = Object_Get(0);
  auto ids = [](const SLinkedList<CInstance>& list) {
    std::vector<int32_t> out;
    SLinkedList<CInstance>::Iterator it = list.Begin();
    for (CInstance* i = it.First(); i; i = it.Next()) out.push_back(i->id);
    return out;
  };
  CInstance* a1 = new CInstance(0, 0, 100001, 0, true);
  CInstance* b1 = new CInstance(0, 0, 100002, 1, true);
  CInstance* a2 = new CInstance(0, 0, 100003, 0, true);
  EXPECT_EQ(ids(oA->instancesRecursive), (std::vector<int32_t>{100001, 100003}));
  EXPECT_EQ(oA->instancesRecursive.GetLast()->value, a2);
  EXPECT_TRUE(oA->instancesRecursive.Contains(a1));
  EXPECT_FALSE(oA->instancesRecursive.Contains(b1));

  ASSERT_EQ(Object_SetParent(1, 0), 0);
  EXPECT_EQ(ids(oA->instancesRecursive), (std::vector<int32_t>{100001, 100003, 100002}));
  delete a1;
  EXPECT_EQ(ids(oA->instances), (std::vector<int32_t>{100003}));
  EXPECT_EQ(ids(oA->instancesRecursive), (std::vector<int32_t>{100003, 100002}));
  CInstance* a3 = new CInstance(0, 0, 100004, 0, true);
  EXPECT_EQ(ids(oA->instancesRecursive), (std::vector<int32_t>{100003, 100002, 100004}));
  EXPECT_EQ(ids(Object_Get(1)->instancesRecursive), (std::vector<int32_t>{100002}));

  ASSERT_EQ(Object_SetParent(1, -1), 0);
  EXPECT_EQ(ids(oA->instancesRecursive), (std::vector<int32_t>{100003, 100004}));
  delete a2;
  delete a3;
  delete b1;
  EXPECT_EQ(oA->instancesRecursive.GetCount(), 0);
  EXPECT_EQ(oA->instancesRecursive.GetFirst(), nullptr);
}

// The object lists against a model of plain vectors over many random changes: instances made, destroyed,
// moved to another object at once or through the frame's two phases, taken out and put back as an
// activation does, objects re-parented. Every list must hold what the model holds, in its order, however
// each instance leaves its lists (through the nodes it noted or by a search, after the lists were remade).
TEST_F(Objects, InstanceListsKeepTheirOrderOverRandomChanges) {
  GameDescription game;
  game.objects = {object("o0"), object("o1", 0), object("o2", 1), object("o3", 0), object("o4")};
  ASSERT_TRUE(load(game));
  constexpr int32_t kObjects = 5;
  std::vector<std::vector<CInstance*>> own(kObjects), all(kObjects);
  auto chain = [](int32_t index) {
    std::vector<int32_t> up;
    for (CObject* o = Object_Get(index); o; o = o->parentObject) up.push_back(o->index);
    return up;
  };
  auto erase = [](std::vector<CInstance*>& list, CInstance* i) {
    auto at = std::find(list.begin(), list.end(), i);
    ASSERT_NE(at, list.end());
    list.erase(at);
  };
  auto listed = [&](CInstance* i, int32_t index) {
    own[index].push_back(i);
    for (int32_t o : chain(index)) all[o].push_back(i);
  };
  auto unlisted = [&](CInstance* i, int32_t index) {
    erase(own[index], i);
    for (int32_t o : chain(index)) erase(all[o], i);
  };
  auto values = [](const SLinkedList<CInstance>& list) {
    std::vector<CInstance*> out;
    for (auto* n = list.GetFirst(); n; n = n->next) out.push_back(n->value);
    return out;
  };
  std::vector<CInstance*> live, away;  // listed, and taken out as a deactivation does
  std::mt19937 random(12);
  int32_t nextId = 100001;
  for (int step = 0; step < 4000; ++step) {
    int32_t pick = static_cast<int32_t>(random() % kObjects);
    CInstance* some = live.empty() ? nullptr : live[random() % live.size()];
    switch (random() % 8) {
      case 0:
      case 1:
        live.push_back(new CInstance(0, 0, nextId++, pick, true));
        listed(live.back(), pick);
        break;
      case 2:
        if (!some) break;
        unlisted(some, some->object_index);
        live.erase(std::find(live.begin(), live.end(), some));
        delete some;
        break;
      case 3:
        if (!some) break;
        unlisted(some, some->object_index);
        some->SetObject(pick, true);
        listed(some, pick);
        break;
      case 4:
        if (!some) break;
        unlisted(some, some->object_index);
        some->ChangeObject(pick);
        some->ApplyObjectChange();
        listed(some, pick);
        break;
      case 5:
        if (!some) break;
        unlisted(some, some->object_index);
        some->object->RemoveInstance(some);
        live.erase(std::find(live.begin(), live.end(), some));
        away.push_back(some);
        break;
      case 6:
        if (away.empty()) break;
        live.push_back(away.back());
        away.pop_back();
        live.back()->object->AddInstance(live.back());
        listed(live.back(), live.back()->object_index);
        break;
      case 7: {
        if (random() % 8 != 0) break;  // rarely: every instance's noted nodes then stop being good
        int32_t parent = random() % 3 == 0 ? -1 : static_cast<int32_t>(random() % kObjects);
        std::vector<int32_t> before = chain(pick);
        std::vector<CInstance*> moved = all[pick];
        if (Object_SetParent(pick, parent) != 0) break;
        for (CInstance* i : moved)
          for (size_t a = 1; a < before.size(); ++a) erase(all[before[a]], i);
        std::vector<int32_t> after = chain(pick);
        for (CInstance* i : moved)
          for (size_t a = 1; a < after.size(); ++a) all[after[a]].push_back(i);
        break;
      }
    }
    for (int32_t o = 0; o < kObjects; ++o) {
      ASSERT_EQ(values(Object_Get(o)->instances), own[o]) << "own list of " << o << " at step " << step;
      ASSERT_EQ(values(Object_Get(o)->instancesRecursive), all[o]) << "all-list of " << o << " at step " << step;
    }
  }
  for (CInstance* i : live) delete i;
  for (CInstance* i : away) delete i;
  for (int32_t o = 0; o < kObjects; ++o) EXPECT_EQ(Object_Get(o)->instancesRecursive.GetCount(), 0);
}

}  // namespace
