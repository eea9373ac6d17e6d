#include <functional>
#include <vector>

#include "engine/code/VM_Entry.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/core/Platform/MemoryManager.h"
#include "run/rooms/RoomTestSupport.h"

namespace {

// Objects: 0 base (depth 10), 1 child of base (-5), 2 grandchild (10), 3 lone (0), 4 without instances.
enum : int32_t { kBase = 0, kChild = 1, kGrand = 2, kLone = 3, kEmpty = 4 };

GameDescription worldGame() {
  GameDescription game;
  game.codeMode = CodeMode::Index;
  game.objects = {roomtest::NamedObject("obj_base"), roomtest::NamedObject("obj_child"),
                  roomtest::NamedObject("obj_grand"), roomtest::NamedObject("obj_lone"),
                  roomtest::NamedObject("obj_empty")};
  game.objects[kBase]->depth = 10;
  game.objects[kChild]->depth = -5;
  game.objects[kChild]->parent = kBase;
  game.objects[kGrand]->depth = 10;
  game.objects[kGrand]->parent = kChild;
  RoomDesc room;
  room.name = "rm_world";
  // Record order gives the object lists; depth gives the active list 100002, 100006, 100003, 100001,
  // 100004, 100005.
  int32_t id = 100001;
  for (int32_t object : {kBase, kChild, kLone, kGrand, kBase, kChild}) {
    InstanceDesc inst;
    inst.object = object;
    inst.id = id++;
    room.instances.push_back(inst);
  }
  game.rooms = {room};
  return game;
}

// The pending object changes the frame would hold, in the order they were queued.
std::vector<CInstance*> gPending;
void queueObjectChange(CInstance* instance) { gPending.push_back(instance); }
void forEachPending(InstanceVisitor visit, void* context) {
  for (CInstance* instance : gPending)
    if (!visit(instance, context)) return;
}

int32_t idOf(const CInstance* instance) { return instance ? instance->id : 0; }

// What one `with` statement did: its count, self and other inside each block run, and afterwards.
struct Visit {
  int32_t count = 0;
  std::vector<int32_t> selves;
  std::vector<int32_t> others;
  CInstance* selfAfter = nullptr;
  CInstance* otherAfter = nullptr;
};

// Runs a `with` as compiled code does; the block may stop the walk early by returning false (break).
Visit runWith(int32_t target, CInstance* self, CInstance* other,
              const std::function<bool(CInstance*, CInstance*)>& block = {}) {
  Visit v;
  SWithIterator it;
  CInstance* s = self;
  CInstance* o = other;
  v.count = VM_WithBegin(&it, &s, &o, target);
  if (v.count > 0) {
    do {
      v.selves.push_back(idOf(s));
      v.others.push_back(idOf(o));
      if (block && !block(s, o)) break;
    } while (VM_WithNext(&it, &s));
  }
  VM_WithEnd(&it, &s, &o);
  v.selfAfter = s;
  v.otherAfter = o;
  return v;
}

class WithTest : public roomtest::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // Code fields hold code indices: the game's code is compiled in.
    native_.Install();
    ASSERT_TRUE(LoadRooms(Write(worldGame())));
    room_ = new CRoom;
    room_->CreateFromResource(Room_Get(0), true);
    Room_SetCurrent(0, room_);
    ASSERT_EQ(ActiveIds(room_), (std::vector<int32_t>{100002, 100006, 100003, 100001, 100004, 100005}));
  }
  void TearDown() override {
    Variable_SetHooks(nullptr);
    Instance_SetHooks(nullptr);
    gPending.clear();
    Room_SetCurrent(-1, nullptr);
    delete room_;
    RoomTest::TearDown();
  }
  // Puts the test's pending object-change list in place of the frame's.
  void usePendingList() {
    world_ = Variable_Hooks();
    world_.forEachObjectChange = forEachPending;
    Variable_SetHooks(&world_);
    SInstanceHooks hooks{};
    hooks.deferObjectChange = queueObjectChange;
    Instance_SetHooks(&hooks);
  }
  static CInstance* I(int32_t id) { return Instance_Get(id); }

  codetest::NativeTable native_{1};
  CRoom* room_ = nullptr;
  SVariableHooks world_{};
};

using Ids = std::vector<int32_t>;

TEST_F(WithTest, VisitingOrderOfEachTarget) {
  struct Case {
    const char* what;
    int32_t target;
    int32_t count;
    Ids visited;
  };
  const Case cases[] = {
      {"self", -1, 1, {100003}},
      {"globalvar", -6, 1, {100003}},
      {"other", -2, 1, {100001}},
      {"all: active list from its tail", -3, 6, {100005, 100004, 100001, 100003, 100006, 100002}},
      {"noone", -4, -1, {}},
      {"global", -5, -1, {}},
      {"local", -7, -1, {}},
      {"below local", -8, 0, {}},
      {"far below", -100000, 0, {}},
      {"object with descendants, latest added first", kBase, 5, {100006, 100005, 100004, 100002, 100001}},
      {"child object", kChild, 3, {100006, 100004, 100002}},
      {"leaf object", kGrand, 1, {100004}},
      {"object without instances", kEmpty, 0, {}},
      {"unknown object", 77, 0, {}},
      {"last object index", 99999, 0, {}},
      {"instance id", 100004, 1, {100004}},
      {"unknown instance id", 100099, 0, {}},
  };
  CInstance* self = I(100003);
  CInstance* other = I(100001);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit v = runWith(c.target, self, other);
    EXPECT_EQ(v.count, c.count);
    EXPECT_EQ(v.selves, c.visited);
    // Inside the block other is the old self, whatever the target.
    EXPECT_EQ(v.others, Ids(c.visited.size(), 100003));
    EXPECT_EQ(v.selfAfter, self);
    EXPECT_EQ(v.otherAfter, other);
  }
}

TEST_F(WithTest, NothingVisitedLeavesSelfAndOtherAndAllocatesNothing) {
  CInstance* self = I(100003);
  CInstance* other = I(100001);
  for (int32_t target : {-4, -5, -7, -8, int32_t{kEmpty}, 77, 100099}) {
    SCOPED_TRACE(target);
    SWithIterator it;
    CInstance* s = self;
    CInstance* o = other;
    int32_t blocks = MemoryManager::TotalBlocks();
    EXPECT_LE(VM_WithBegin(&it, &s, &o, target), 0);
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, other);
    EXPECT_EQ(it.list, nullptr);
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    EXPECT_FALSE(VM_WithNext(&it, &s));
    EXPECT_EQ(s, self);
    VM_WithEnd(&it, &s, &o);
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, other);
  }
}

TEST_F(WithTest, OneBlockHoldsTheCollectedInstancesButTheLast) {
  SWithIterator it;
  CInstance* s = I(100003);
  CInstance* o = nullptr;
  int32_t blocks = MemoryManager::TotalBlocks();
  ASSERT_EQ(VM_WithBegin(&it, &s, &o, kBase), 5);
  // One block of count entries: the end marker, then 100001, 100002, 100004, 100005; 100006 is self.
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks + 1);
  EXPECT_EQ(MemoryManager::BlockSize(it.list), 5 * sizeof(CInstance*));
  EXPECT_EQ(it.list[0], nullptr);
  EXPECT_EQ(idOf(it.list[1]), 100001);
  EXPECT_EQ(idOf(it.list[4]), 100005);
  EXPECT_EQ(it.cursor, it.list + 5);
  EXPECT_EQ(idOf(s), 100006);
  EXPECT_EQ(idOf(it.self), 100003);
  VM_WithEnd(&it, &s, &o);
  EXPECT_EQ(it.list, nullptr);
  EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
}

TEST_F(WithTest, SelfAndOtherWithNullInstances) {
  // Self swaps with other even when one of them is missing; both come back.
  Visit v = runWith(-2, I(100003), nullptr);
  EXPECT_EQ(v.selves, Ids{0});
  EXPECT_EQ(v.others, Ids{100003});
  EXPECT_EQ(idOf(v.selfAfter), 100003);
  EXPECT_EQ(v.otherAfter, nullptr);
  v = runWith(-1, nullptr, I(100001));
  EXPECT_EQ(v.selves, Ids{0});
  EXPECT_EQ(v.others, Ids{0});
  EXPECT_EQ(idOf(v.otherAfter), 100001);
}

TEST_F(WithTest, DestroyedAndDeactivatedInstancesAreSkipped) {
  Instance_MarkDestroyed(I(100004));
  Instance_SetDeactivated(I(100006), true);
  CInstance* self = I(100003);
  EXPECT_EQ(runWith(-3, self, self).selves, (Ids{100005, 100001, 100003, 100002}));
  EXPECT_EQ(runWith(kBase, self, self).selves, (Ids{100005, 100002, 100001}));
  EXPECT_EQ(runWith(kChild, self, self).selves, (Ids{100002}));
  EXPECT_EQ(runWith(kGrand, self, self).count, 0);
  EXPECT_EQ(runWith(100004, self, self).count, 0);
  EXPECT_EQ(runWith(100006, self, self).count, 0);
  // Once the deactivation is applied the instance sits in the inactive list, still not visited.
  room_->ApplyActivations();
  EXPECT_EQ(InactiveIds(room_), Ids{100006});
  EXPECT_EQ(runWith(kChild, self, self).selves, (Ids{100002}));
  EXPECT_EQ(runWith(100006, self, self).count, 0);
  // Every instance gone: nothing to visit.
  for (int32_t id : {100001, 100002, 100003, 100005}) Instance_MarkDestroyed(I(id));
  EXPECT_EQ(runWith(-3, self, self).count, 0);
  EXPECT_EQ(runWith(kBase, self, self).count, 0);
}

TEST_F(WithTest, ListIsASnapshotTakenAtTheStart) {
  CInstance* self = I(100003);
  // Destroying a later instance from an earlier block does not stop its visit.
  Visit v = runWith(kBase, self, self, [&](CInstance* s, CInstance*) {
    if (s->id == 100006) {
      Instance_MarkDestroyed(I(100002));
      Instance_SetDeactivated(I(100004), true);
    }
    return true;
  });
  EXPECT_EQ(v.selves, (Ids{100006, 100005, 100004, 100002, 100001}));
}

TEST_F(WithTest, InstancesCreatedInsideTheBlockAreNotVisited) {
  CInstance* self = I(100003);
  // A later statement sees them first.
  std::vector<int32_t> made;
  Visit v = runWith(-3, self, self, [&](CInstance* s, CInstance*) {
    if (made.size() < 2) made.push_back(room_->CreateInstance(0, 0, s->object_index)->id);
    return true;
  });
  EXPECT_EQ(v.count, 6);
  EXPECT_EQ(v.selves, (Ids{100005, 100004, 100001, 100003, 100006, 100002}));
  ASSERT_EQ(made, (Ids{100007, 100008}));
  // 100007 is a base instance (depth 10), 100008 a grandchild (depth 10): both after 100005.
  EXPECT_EQ(runWith(-3, self, self).selves,
            (Ids{100008, 100007, 100005, 100004, 100001, 100003, 100006, 100002}));
  EXPECT_EQ(runWith(kBase, self, self).selves,
            (Ids{100008, 100007, 100006, 100005, 100004, 100002, 100001}));
}

TEST_F(WithTest, BreakAndNestedStatementsRestoreSelfAndOther) {
  CInstance* self = I(100003);
  CInstance* other = I(100001);
  // break after the first block: the rest is not visited and the list is freed.
  Visit v = runWith(kBase, self, other, [](CInstance*, CInstance*) { return false; });
  EXPECT_EQ(v.selves, Ids{100006});
  EXPECT_EQ(v.selfAfter, self);
  EXPECT_EQ(v.otherAfter, other);

  // An inner statement sees the outer block's self as its other and gives it back.
  std::vector<Ids> inner;
  v = runWith(kChild, self, other, [&](CInstance* s, CInstance* o) {
    EXPECT_EQ(o, self);
    Visit in = runWith(-2, s, o);
    EXPECT_EQ(in.selves, Ids{100003});
    EXPECT_EQ(in.others, Ids{s->id});
    in = runWith(kGrand, s, o);
    EXPECT_EQ(in.selfAfter, s);
    EXPECT_EQ(in.otherAfter, o);
    inner.push_back(in.others);
    return true;
  });
  EXPECT_EQ(v.selves, (Ids{100006, 100004, 100002}));
  EXPECT_EQ(inner, (std::vector<Ids>{{100006}, {100004}, {100002}}));
  EXPECT_EQ(v.selfAfter, self);
  EXPECT_EQ(v.otherAfter, other);
}

TEST_F(WithTest, PendingObjectChangesComeFirst) {
  usePendingList();
  // Queued in this order: 100003 into the child, 100001 into the lone object, 100005 into the child.
  I(100003)->ChangeObject(kChild);
  I(100001)->ChangeObject(kLone);
  I(100005)->ChangeObject(kChild);
  ASSERT_EQ(gPending.size(), 3u);
  CInstance* self = I(100002);
  // Pending changes into the object, last to first, then the object's list from its tail.
  EXPECT_EQ(runWith(kChild, self, self).selves, (Ids{100005, 100003, 100006, 100004, 100002}));
  // Only an exact object match counts among the pending changes; the lists still hold every
  // instance where it was before its change.
  EXPECT_EQ(runWith(kBase, self, self).selves, (Ids{100006, 100005, 100004, 100002, 100001}));
  EXPECT_EQ(runWith(kLone, self, self).selves, (Ids{100001, 100003}));
  // A pending instance that is destroyed or deactivated is skipped like any other.
  Instance_MarkDestroyed(I(100005));
  Instance_SetDeactivated(I(100003), true);
  EXPECT_EQ(runWith(kChild, self, self).selves, (Ids{100006, 100004, 100002}));
  // An object whose own list is empty is still visited through its pending changes.
  I(100004)->ChangeObject(kEmpty);
  EXPECT_EQ(runWith(kEmpty, self, self).selves, (Ids{100004}));
  // The room's active list alone decides all.
  EXPECT_EQ(runWith(-3, self, self).selves, (Ids{100004, 100001, 100006, 100002}));
}

TEST_F(WithTest, AllWithoutARoomVisitsNothing) {
  Room_SetCurrent(-1, nullptr);
  CInstance* self = I(100003);
  EXPECT_EQ(runWith(-3, self, self).count, 0);
  // Object lists and ids do not depend on the current room.
  EXPECT_EQ(runWith(kGrand, self, self).selves, Ids{100004});
  EXPECT_EQ(runWith(100001, self, self).selves, Ids{100001});
}

}  // namespace
