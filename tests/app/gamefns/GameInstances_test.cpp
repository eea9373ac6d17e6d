// Instance built-ins of the "Game.." family: creating, finding, counting, testing, copying, and
// deactivating and activating instances.
#include "app/gamefns/GameTestSupport.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Access.h"

#include <functional>
#include <optional>

namespace {

using gametest::GameFnTest;
using gametest::kBox;
using gametest::kChild;
using gametest::kDot;
using gametest::kWall;
using gametest::Real;
using gametest::Text;

class GameInstancesTest : public GameFnTest {
 protected:
  void SetUp() override {
    GameFnTest::SetUp();
    ASSERT_TRUE(StartWorld());
  }
  // What the built-in's form for real arguments gives for the reals, as the interpreter calls it; nothing
  // where the form leaves them to the whole call.
  static std::optional<double> Formed(const char* name, std::vector<double> reals) {
    BuiltInRealsForm form = Code_Function_RealsForm(builtintest::IndexOf(name));
    EXPECT_NE(form, nullptr) << name;
    std::vector<SValue> args(reals.size());
    for (size_t k = 0; k < reals.size(); ++k) args[k] = Real(reals[k]);
    double out = 0;
    if (!form || !form(&out, static_cast<int32_t>(args.size()), args.data())) return std::nullopt;
    return out;
  }
};

TEST_F(GameInstancesTest, InstanceCreateRefusesTextArgumentsAndMissingObjects) {
  EXPECT_EQ(Call("instance_create", {Text("a"), Real(0), Real(0)}), -1);
  EXPECT_NE(TakeError().find("instance_create( ) error: Illegal type"), std::string::npos);
  EXPECT_EQ(Call("instance_create", {Real(0), Real(0), Text("0")}), -1);
  EXPECT_NE(TakeError().find("instance_create( ) error: Illegal type"), std::string::npos);
  EXPECT_EQ(Command_InstanceNumber(COMMAND_TARGET_ALL), 0);
  EXPECT_EQ(Call("instance_create", {Real(0), Real(0), Real(42)}), -1);
  EXPECT_NE(TakeError().find("Creating instance for non-existing object: 42"), std::string::npos);
  // The object index is truncated, the position taken in single precision.
  double id = Call("instance_create", {Real(12.5), Real(7.25), Real(1.9)});
  EXPECT_EQ(TakeError(), "");
  CInstance* made = Instance_Get(static_cast<int32_t>(id));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->object_index, kWall);
  EXPECT_EQ(made->x, 12.5f);
  EXPECT_EQ(made->y, 7.25f);
  EXPECT_EQ(made->sprite_index, 0) << "the create event ran";
}

TEST_F(GameInstancesTest, InstanceFindCountsLiveInstancesOnly) {
  CInstance* a = Make(kBox, 0, 0);
  CInstance* b = Make(kChild, 0, 0);
  CInstance* c = Make(kBox, 0, 0);
  CInstance* d = Make(kDot, 0, 0);
  auto find = [&](double target, double n) { return Call("instance_find", {Real(target), Real(n)}); };
  EXPECT_EQ(find(COMMAND_TARGET_ALL, 0), a->id);
  EXPECT_EQ(find(COMMAND_TARGET_ALL, 3), d->id);
  EXPECT_EQ(find(COMMAND_TARGET_ALL, 4), -4);
  EXPECT_EQ(find(kBox, 1), b->id) << "a child counts for its parent";
  EXPECT_EQ(find(kBox, 2.9), c->id) << "n truncated";
  EXPECT_EQ(find(c->id, 0), c->id);
  EXPECT_EQ(find(c->id, 1), -4);
  EXPECT_EQ(find(99, 0), -4);
  EXPECT_EQ(find(-1, 0), -4);
  EXPECT_EQ(find(kBox, -1), -4);
  Instance_MarkDestroyed(a);
  Instance_SetDeactivated(b, true);
  EXPECT_EQ(find(COMMAND_TARGET_ALL, 0), c->id);
  EXPECT_EQ(find(kBox, 0), c->id);
  EXPECT_EQ(find(b->id, 0), -4);
  Instance_MarkDestroyed(c);
  Instance_MarkDestroyed(d);
  EXPECT_EQ(find(COMMAND_TARGET_ALL, 0), -4);
}

// A loop over instance_find walks on from its last answer; every change of the list or of an instance's
// life between two calls is seen by the next one, and by instance_number.
TEST_F(GameInstancesTest, InstanceFindAndNumberFollowChangesBetweenCalls) {
  std::vector<CInstance*> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(Make(kBox, 0, 0));
  auto find = [&](double n) { return Call("instance_find", {Real(kBox), Real(n)}); };
  auto number = [&] { return Call("instance_number", {Real(kBox)}); };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(find(i), boxes[i]->id) << i;
  EXPECT_EQ(find(5), -4);
  EXPECT_EQ(find(4), boxes[4]->id) << "the last answer asked for again";
  EXPECT_EQ(number(), 5);
  EXPECT_EQ(find(1), boxes[1]->id) << "back before the last answer";
  Instance_MarkDestroyed(boxes[2]);
  EXPECT_EQ(find(2), boxes[3]->id) << "a destroyed instance before the next is skipped";
  EXPECT_EQ(number(), 4);
  Instance_MarkDestroyed(boxes[3]);
  EXPECT_EQ(find(2), boxes[4]->id) << "the last answer itself destroyed";
  CInstance* added = Make(kChild, 0, 0);
  EXPECT_EQ(find(3), added->id);
  EXPECT_EQ(number(), 4);
  Call("instance_deactivate_object", {Real(kChild)});
  EXPECT_EQ(number(), 3) << "a deactivation counts before the frame applies it";
  EXPECT_EQ(find(3), -4);
  Run_ProcessDeferred();
  EXPECT_EQ(number(), 3);
  Call("instance_activate_object", {Real(kChild)});
  EXPECT_EQ(find(3), -4) << "out of its object's lists until the frame applies the activation";
  EXPECT_EQ(number(), 3);
  Run_ProcessDeferred();
  EXPECT_EQ(find(3), added->id);
  EXPECT_EQ(number(), 4);
}

// Finds at any place (ahead, behind, past the end) and counts between random changes of the object's
// instances give what a walk over its list gives at that moment.
TEST_F(GameInstancesTest, InstanceFindAndNumberAgreeWithAWalkThroughRandomChanges) {
  auto walk = [](int32_t n) {
    int32_t seen = -1;
    for (auto* node = Object_Get(kBox)->instancesRecursive.GetFirst(); node; node = node->next)
      if (!node->value->destroyed && !node->value->deactivated && ++seen == n) return node->value->id;
    return -4;
  };
  auto live = [&] {
    int32_t count = 0;
    while (walk(count) != -4) ++count;
    return count;
  };
  std::vector<CInstance*> made;
  for (int i = 0; i < 12; ++i) made.push_back(Make(i % 3 ? kBox : kChild, 0, 0));
  uint32_t seed = 7;
  auto next = [&](uint32_t range) { return (seed = seed * 1103515245u + 12345u) / 65536u % range; };
  for (int step = 0; step < 400; ++step) {
    switch (next(8)) {
      case 0: made.push_back(Make(next(2) ? kBox : kChild, 0, 0)); break;
      case 1: Instance_MarkDestroyed(made[next(static_cast<uint32_t>(made.size()))]); break;
      case 2: Call("instance_deactivate_object", {Real(kChild)}); break;
      case 3: Call("instance_activate_object", {Real(kChild)}); break;
      case 4: Run_ProcessDeferred(); break;
      default: break;
    }
    for (int k = 0; k < 3; ++k) {
      int32_t n = static_cast<int32_t>(next(static_cast<uint32_t>(made.size()) + 2)) - 1;
      ASSERT_EQ(Call("instance_find", {Real(kBox), Real(n)}), walk(n)) << "step " << step << " at " << n;
      ASSERT_EQ(Formed("instance_find", {kBox, static_cast<double>(n)}), walk(n)) << "step " << step << " at " << n;
    }
    ASSERT_EQ(Call("instance_number", {Real(kBox)}), live()) << "step " << step;
    ASSERT_EQ(Formed("instance_number", {kBox}), live()) << "step " << step;
  }
}

TEST_F(GameInstancesTest, InstanceExistsSeesAnActivationBeforeTheFrameAppliesIt) {
  CInstance* wall = Make(kWall, 0, 0);
  CInstance* box = Make(kBox, 50, 50);
  // The form for a real takes every target but self, other and all, which it leaves to the whole call.
  auto exists = [&](double target, CInstance* self = nullptr, CInstance* other = nullptr) {
    double whole = Call("instance_exists", self, other, {Real(target)});
    EXPECT_EQ(Formed("instance_exists", {target}), target >= 0 ? std::optional<double>(whole) : std::nullopt)
        << target;
    return whole;
  };
  EXPECT_EQ(exists(kWall), 1);
  EXPECT_EQ(exists(wall->id), 1);
  EXPECT_EQ(exists(-1, box), 1);
  EXPECT_EQ(exists(-2, nullptr, box), 1);
  EXPECT_EQ(exists(-1), 0);
  EXPECT_EQ(exists(-5, box), 0);
  EXPECT_EQ(exists(7), 0);
  Call("instance_deactivate_object", {Real(kWall)});
  EXPECT_EQ(exists(kWall), 0) << "the mark counts at once";
  EXPECT_EQ(exists(wall->id), 0);
  Run_ProcessDeferred();
  EXPECT_EQ(frametest::FrameTest::InactiveIds(Room_GetCurrent()), std::vector<int32_t>({wall->id}));
  Call("instance_activate_object", {Real(kWall)});
  // Still in the inactive list and out of its object's lists, but activated in this step.
  EXPECT_EQ(frametest::FrameTest::InactiveIds(Room_GetCurrent()), std::vector<int32_t>({wall->id}));
  EXPECT_EQ(exists(kWall), 1);
  Run_ProcessDeferred();
  EXPECT_EQ(exists(kWall), 1);
  EXPECT_EQ(exists(COMMAND_TARGET_ALL), 1);
  Instance_MarkDestroyed(box);
  Instance_SetDeactivated(wall, true);
  EXPECT_EQ(exists(COMMAND_TARGET_ALL), 0);
  EXPECT_EQ(exists(kBox), 0);
}

TEST_F(GameInstancesTest, InstanceNumberCountsSelfAndOtherWhenLive) {
  CInstance* a = Make(kBox, 0, 0);
  Make(kChild, 0, 0);
  EXPECT_EQ(Call("instance_number", a, nullptr, {Real(-1)}), 1);
  EXPECT_EQ(Call("instance_number", a, nullptr, {Real(-2)}), 0);
  EXPECT_EQ(Call("instance_number", nullptr, a, {Real(-2)}), 1);
  EXPECT_EQ(Call("instance_number", {Real(kBox)}), 2);
  EXPECT_EQ(Call("instance_number", {Real(0.4)}), 2) << "rounded";
  // The form for a real counts an object's whole index only, and leaves the rest to the whole call.
  EXPECT_EQ(Formed("instance_number", {kBox}), 2);
  EXPECT_EQ(Formed("instance_number", {0.4}), std::nullopt);
  EXPECT_EQ(Formed("instance_number", {-1}), std::nullopt);
  Instance_SetDeactivated(a, true);
  EXPECT_EQ(Call("instance_number", a, nullptr, {Real(-1)}), 0);
}

// Asked with an id, instance_exists, instance_number and instance_find answer as the flags of the
// instance the id names, through every change of those flags and of which instance an id names: marks,
// deactivations and activations, the sweep, ids handed out again, ids far past the others or below the
// first, and copies of a destroyed or deactivated caller.
TEST_F(GameInstancesTest, QueriesByIdFollowTheInstanceTheIdNames) {
  CRoom* room = Room_GetCurrent();
  std::vector<int32_t> ids = {COMMAND_FIRST_INSTANCE_ID - 1, COMMAND_FIRST_INSTANCE_ID + 1};
  auto make = [&] {
    CInstance* i = Make(kBox, 0, 0);
    ids.push_back(i->id);
    return i;
  };
  auto check = [&](const char* step) {
    for (int32_t id : ids) {
      const CInstance* named = Instance_Get(id);
      bool live = named && !named->destroyed && !named->deactivated;
      EXPECT_EQ(Call("instance_exists", {Real(id)}), live ? 1 : 0) << step << ": " << id;
      EXPECT_EQ(Call("instance_exists", {Real(id + 0.75)}), live ? 1 : 0) << step << ": " << id << " truncated";
      EXPECT_EQ(Call("instance_number", {Real(id)}), live ? 1 : 0) << step << ": " << id;
      EXPECT_EQ(Call("instance_find", {Real(id), Real(0)}), live ? id : -4) << step << ": " << id;
    }
  };
  std::vector<CInstance*> made;
  Room_SetLastInstanceId(Room_GetLastInstanceId() + 100);
  for (int k = 0; k < 8; ++k) made.push_back(make());
  int32_t last = Room_GetLastInstanceId();
  Instance_MarkDestroyed(made[1]);
  Instance_SetDeactivated(made[2], true);
  check("marked");
  // Two ids far past the others (outside the table's window), then one below the first.
  Room_SetLastInstanceId(last + 50000);
  CInstance* far = make();
  Instance_MarkDestroyed(make());
  Room_SetLastInstanceId(COMMAND_FIRST_INSTANCE_ID - 1);
  CInstance* below = make();
  check("far and below");
  // Enough ids after the first that the window may grow over the far ones, then the id after them:
  // the window takes their flags from the table's entries.
  Room_SetLastInstanceId(last);
  for (int k = 0; k < 8000; ++k) made.push_back(Make(kBox, 0, 0));
  ids.push_back(made.back()->id);
  Room_SetLastInstanceId(far->id + 1);
  make();
  check("window grown");
  Instance_MarkDestroyed(below);
  Instance_SetDeactivated(made[2], false);
  check("changed again");
  // An id handed out again: the first holder keeps naming it until the sweep takes it away.
  Room_SetLastInstanceId(made[3]->id - 1);
  CInstance* again = make();
  Instance_MarkDestroyed(made[3]);
  Instance_SetDeactivated(again, true);
  check("id given twice");
  room->DestroyMarkedInstances();
  ASSERT_EQ(Instance_Get(again->id), again);
  check("swept: the second holder, deactivated");
  Instance_SetDeactivated(again, false);
  check("second holder activated");
  // Copies of a destroyed and of a deactivated caller take its flags under their own (new) ids.
  Room_SetLastInstanceId(far->id + 100);
  CInstance* source = made[5];
  Instance_MarkDestroyed(source);
  ids.push_back(static_cast<int32_t>(Call("instance_copy", source, nullptr, {Real(0)})));
  Instance_SetDeactivated(made[6], true);
  ids.push_back(static_cast<int32_t>(Call("instance_copy", made[6], nullptr, {Real(0)})));
  check("copies");
}

TEST_F(GameInstancesTest, InstanceCopyTakesANewIdAndRunsTheCreateEventWhenAsked) {
  CInstance* a = Make(kBox, 30, 40);
  a->SetSpeed(3);
  a->SetSpriteIndex(1);
  frametest::gCalls.clear();
  double first = Call("instance_copy", a, nullptr, {Real(0)});
  CInstance* copy = Instance_Get(static_cast<int32_t>(first));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy->x, 30.0f);
  EXPECT_EQ(copy->speed, 3.0f);
  EXPECT_EQ(copy->sprite_index, 1);
  EXPECT_TRUE(frametest::gCalls.empty());
  EXPECT_EQ(Command_InstanceNumber(kBox), 2);
  double second = Call("instance_copy", a, nullptr, {Real(1)});
  EXPECT_EQ(second, first + 1);
  CInstance* copy2 = Instance_Get(static_cast<int32_t>(second));
  ASSERT_EQ(frametest::gCalls.size(), 1u);
  EXPECT_EQ(frametest::gCalls[0].self, copy2->id);
  EXPECT_TRUE(copy2->created);
  EXPECT_EQ(copy2->sprite_index, 0) << "the create event set sprite 0";
}

TEST_F(GameInstancesTest, DeactivatingAParentTakesItsChildrenAndListsEachInstanceOnce) {
  CInstance* box = Make(kBox, 0, 0);
  CInstance* child = Make(kChild, 0, 0);
  CInstance* wall = Make(kWall, 0, 0);
  Call("instance_deactivate_object", {Real(kBox)});
  Call("instance_deactivate_object", {Real(kBox)});
  Call("instance_deactivate_object", {Real(child->id)});
  EXPECT_TRUE(box->deactivated);
  EXPECT_TRUE(child->deactivated);
  EXPECT_FALSE(wall->deactivated);
  EXPECT_EQ(Run_ActivationCount(), 2);
  Run_ProcessDeferred();
  EXPECT_EQ(RoomIds(), std::vector<int32_t>({wall->id}));
  // Activating by id, then all.
  Call("instance_activate_object", {Real(child->id)});
  EXPECT_FALSE(child->deactivated);
  EXPECT_TRUE(box->deactivated);
  Call("instance_activate_all", {});
  EXPECT_FALSE(box->deactivated);
  Run_ProcessDeferred();
  EXPECT_EQ(RoomIds().size(), 3u);
  // A missing object deactivates nothing.
  Call("instance_deactivate_object", {Real(77)});
  EXPECT_EQ(Run_ActivationCount(), 0);
}

// A deactivation dropped with the frame's deferred lists (unapplied: its instance stays listed) is seen by
// the next collection of the object's live instances, though nothing waits any more.
TEST_F(GameInstancesTest, DeactivationsDroppedUnappliedStillKeepTheirInstancesFromCollections) {
  CInstance* a = Make(kBox, 0, 0);
  CInstance* b = Make(kBox, 10, 0);
  CInstance* room[4];
  SInstanceCollection into{room, 0, 4, [](SInstanceCollection*) {}};
  into.settled = true;
  Object_CollectLiveInstances(Object_Get(kBox), &into);
  EXPECT_EQ(into.count, 2);
  Call("instance_deactivate_object", {Real(kBox)});
  Run_ClearDeferredLists();
  EXPECT_EQ(Run_ActivationCount(), 0);
  EXPECT_TRUE(a->deactivated && b->deactivated);
  into.count = 0;
  Object_CollectLiveInstances(Object_Get(kBox), &into);
  EXPECT_EQ(into.count, 0);
}

// The object's copy of its live instances is extended while its list only gains instances at its end:
// after each step, a collection gives exactly the live instances of the list, in list order, whether the
// step appended, marked destroyed (in a with's order, from the last back, as the copy counts them, or
// not), swept, deactivated or activated.
TEST_F(GameInstancesTest, CollectionsFollowEveryChangeOfTheListInOrder) {
  std::vector<CInstance*> made;
  auto make = [&](int32_t object) { made.push_back(Make(object, 0, static_cast<float>(made.size()))); };
  auto sweep = [&] {
    std::erase_if(made, [](CInstance* i) { return i->destroyed; });
    Room_GetCurrent()->DestroyMarkedInstances();
  };
  auto live = [] {
    std::vector<CInstance*> out;
    Object_ForEachInstance(
        Object_Get(kBox),
        [](CInstance* i, void* into) {
          if (!i->destroyed && !i->deactivated) static_cast<std::vector<CInstance*>*>(into)->push_back(i);
          return true;
        },
        &out);
    return out;
  };
  // What a collection of the object's live instances gives (its copy made or brought up to date).
  auto collect = [] {
    CInstance* slots[32];
    SInstanceCollection into{slots, 0, 32, [](SInstanceCollection*) {}};
    into.settled = Run_ActivationCount() == 0;
    Object_CollectLiveInstances(Object_Get(kBox), &into);
    return std::vector<CInstance*>(slots, slots + into.count);
  };
  // Marks the live instances from the last back, as a with destroying each one it visits does; `stride`
  // 2 leaves every other one.
  auto markFromTheLast = [&](size_t how, size_t stride) {
    std::vector<CInstance*> now = live();
    for (size_t k = 0; k < how && k * stride < now.size(); ++k)
      Instance_MarkDestroyed(now[now.size() - 1 - k * stride]);
  };
  const struct {
    const char* step;
    std::function<void()> apply;
  } kSteps[] = {
      {"three made", [&] { make(kBox), make(kBox), make(kBox); }},
      {"two more appended", [&] { make(kBox), make(kBox); }},
      {"one marked destroyed", [&] { Instance_MarkDestroyed(made[1]); }},
      {"destroyed in a wave and a wave made", [&] {
         for (int k = 0; k < 5; ++k) Instance_MarkDestroyed(made[k]);
         make(kBox), make(kBox);
       }},
      {"the destroyed swept", sweep},
      {"a child appended", [&] { make(kChild); }},
      {"one deactivated", [&] {
         Call("instance_deactivate_object", {Real(made[0]->id)});
         Run_ProcessDeferred();
       }},
      {"one deactivated, not yet applied", [&] { Call("instance_deactivate_object", {Real(made[2]->id)}); }},
      {"both activated again", [&] {
         Run_ProcessDeferred();
         Call("instance_activate_all", {});
         Run_ProcessDeferred();
       }},
      {"the last two marked from the last back, the last twice, and one appended", [&] {
         std::vector<CInstance*> now = live();
         Instance_MarkDestroyed(now.back());
         Instance_MarkDestroyed(now.back());
         Instance_MarkDestroyed(now[now.size() - 2]);
         make(kBox);
       }},
      {"a wave marked from the last back, a child last among them, and a wave made", [&] {
         make(kBox), make(kChild);
         collect();
         markFromTheLast(99, 1);
         make(kBox), make(kChild), make(kBox), make(kBox), make(kBox);
       }},
      {"every other one marked from the last back", [&] { markFromTheLast(3, 2); }},
      {"the last three marked from the last back, then the last revived by a copy over it", [&] {
         make(kBox), make(kBox), make(kBox), make(kBox);
         collect();
         CInstance* last = live().back();
         markFromTheLast(3, 1);
         int32_t id = last->id;  // as instance_copy keeps it
         last->CopyFrom(live().front(), true);
         last->id = id;
       }},
      {"all destroyed and swept, two made", [&] {
         for (CInstance* i : made) Instance_MarkDestroyed(i);
         sweep();
         make(kChild), make(kBox);
       }},
  };
  for (const auto& s : kSteps) {
    s.apply();
    std::vector<CInstance*> expected = live();
    EXPECT_EQ(collect(), expected) << s.step;
  }
}

TEST_F(GameInstancesTest, DeactivateAllCanKeepTheCaller) {
  CInstance* a = Make(kBox, 0, 0);
  CInstance* b = Make(kWall, 0, 0);
  Call("instance_deactivate_all", a, nullptr, {Real(1)});
  EXPECT_FALSE(a->deactivated);
  EXPECT_TRUE(b->deactivated);
  Call("instance_activate_all", {});
  Call("instance_deactivate_all", a, nullptr, {Real(0.4)});
  EXPECT_TRUE(a->deactivated);
  EXPECT_TRUE(b->deactivated);
}

TEST_F(GameInstancesTest, RegionsDeactivateTheInstancesThatTouchThemAndKeepTheCaller) {
  CInstance* caller = Make(kBox, 10, 10);
  CInstance* touching = Make(kBox, 100, 100);  // box 100 .. 115: touches the square's corner
  CInstance* beside = Make(kWall, 101, 0);      // box 101 .. 116: just right of it
  CInstance* dotIn = Make(kDot, 50, 50);        // no sprite: its position
  CInstance* dotOut = Make(kDot, 150, 50);
  Call("instance_deactivate_region", caller, nullptr, {Real(0), Real(0), Real(100), Real(100), Real(1), Real(1)});
  EXPECT_FALSE(caller->deactivated);
  EXPECT_TRUE(touching->deactivated);
  EXPECT_FALSE(beside->deactivated);
  EXPECT_TRUE(dotIn->deactivated);
  EXPECT_FALSE(dotOut->deactivated);
  Run_ProcessDeferred();
  // Activating the instances outside the square leaves those inside it deactivated.
  Call("instance_activate_region", {Real(0), Real(0), Real(100), Real(100), Real(0)});
  EXPECT_TRUE(touching->deactivated);
  EXPECT_TRUE(dotIn->deactivated);
  Call("instance_activate_region", {Real(0), Real(0), Real(100), Real(100), Real(1)});
  EXPECT_FALSE(touching->deactivated);
  EXPECT_FALSE(dotIn->deactivated);
  // Outside the square: everything else, the caller included when notme is off.
  Call("instance_deactivate_region", caller, nullptr, {Real(0), Real(0), Real(100), Real(100), Real(0), Real(0)});
  EXPECT_FALSE(caller->deactivated);
  EXPECT_TRUE(beside->deactivated);
  EXPECT_TRUE(dotOut->deactivated);
  EXPECT_FALSE(touching->deactivated);
}

TEST_F(GameInstancesTest, PositionQueriesAndChanges) {
  CInstance* box = Make(kBox, 100, 100);
  EXPECT_EQ(Call("position_empty", {Real(105), Real(105)}), 0);
  EXPECT_EQ(Call("position_empty", {Real(95), Real(105)}), 1);
  EXPECT_EQ(Call("position_meeting", box, nullptr, {Real(105), Real(105), Real(-1)}), 1);
  EXPECT_EQ(Call("position_meeting", nullptr, box, {Real(105), Real(105), Real(-2)}), 1);
  EXPECT_EQ(Call("position_meeting", {Real(105), Real(105), Real(kWall)}), 0);
  EXPECT_EQ(Call("instance_position", {Real(105), Real(105), Real(COMMAND_TARGET_ALL)}), box->id);
  EXPECT_EQ(Call("instance_nearest", {Real(0), Real(0), Real(kBox)}), box->id);
  EXPECT_EQ(Call("instance_furthest", {Real(0), Real(0), Real(kWall)}), -4);
  EXPECT_EQ(Call("instance_place", box, nullptr, {Real(100), Real(100), Real(kWall)}), -4);
  // With its events the changed instance takes sprite 0 again in the wall's create event.
  Call("position_change", {Real(105), Real(105), Real(kWall), Real(1)});
  EXPECT_EQ(box->object_index, kWall);
  EXPECT_EQ(box->sprite_index, 0);
  Call("position_destroy", {Real(105), Real(105)});
  EXPECT_TRUE(box->destroyed);
}

}  // namespace
