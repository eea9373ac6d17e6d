// Drives random sequences of physics built-ins with random arguments over a room with a world and four
// instances, stepping the world between calls and taking bodies away as instance clean-up does. Whatever
// the input, no call may reach an assertion of the physics library (which aborts), hang, or draw a
// sanitizer report.
//
// Input: a sequence of records. Each record's first byte picks an operation (a built-in of the family in
// registration order, a world step, or a body's removal); its second byte picks self and other; then
// one byte per argument picks a value from a palette of numbers that matter to the physics calls (ids,
// pixel sizes, zero, negatives, huge, NaN and infinities).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/physics/Physics_Internal.h"
#include "engine/physics/Physics_Object.h"
#include "engine/physics/Physics_Services.h"
#include "engine/physics/Physics_Step.h"
#include "engine/physics/Physics_World.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Host/Dialogs/Dialogs.h"

namespace {

class QuietConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char*, ...) override {}
};

QuietConsole gQuiet;
CRoom* gRoom = nullptr;
std::vector<CInstance*> gInstances;
int32_t gFirstBuiltIn = 0;
int32_t gBuiltInCount = 0;

bool noDialog(const char*, bool) { return false; }

double value(uint8_t b) {
  static const double kPalette[] = {0,     1,      -1,    2,      0.5,   -0.5,  3,      8,      16,     -16,
                                    100,   -100,   1e9,   -1e9,   1e30,  1e-6,  90,     -45,    45,     360,
                                    0.1,   4,      5,     7,      100001, 100002, 100003, 100004, 123456, -3,
                                    -2,    64,     255,   1e5,    -1e5,  0.001};
  constexpr size_t n = sizeof kPalette / sizeof kPalette[0];
  if (b < n) return kPalette[b];
  switch (b) {
    case 250: return std::numeric_limits<double>::quiet_NaN();
    case 251: return std::numeric_limits<double>::infinity();
    case 252: return -std::numeric_limits<double>::infinity();
    case 253: return std::numeric_limits<double>::max();
    case 254: return std::numeric_limits<double>::denorm_min();
    default: return static_cast<double>(b) - 128.0;  // small ids, indices and sizes
  }
}

void buildWorld() {
  Object_Init();
  for (int i = 0; i < 2; ++i) Object_Add();
  Room_Init();
  Room_Add();
  Run_InitGlobals();
  Room_SetLastInstanceId(100000);
  Run_SetRoomObjectCount(1);
  gRoom = new CRoom();
  gRoom->CreateFromResource(Room_Get(0), true);
  Run_SetRoomObject(0, gRoom);
  Room_SetCurrent(0, gRoom);
  for (int i = 0; i < 4; ++i) gInstances.push_back(gRoom->CreateInstance(10.0f * i, 20.0f * i, i % 2));
  gFirstBuiltIn = Code_Function_Count();
  InitPhysicsFunctions();
  gBuiltInCount = Code_Function_Count() - gFirstBuiltIn;
}

// A fresh world and no templates or joints left from the previous input.
void resetPhysics() {
  PhysicsWorld_Destroy(gRoom->physicsWorld);
  gRoom->physicsWorld = PhysicsWorld_Create(0.1f, 30);
  PhysicsWorld_SetGravity(gRoom->physicsWorld, 0.0f, 10.0f);
  Physics_Shutdown();
}

void callBuiltIn(int32_t which, CInstance* self, CInstance* other, const uint8_t*& data, const uint8_t* end) {
  const SBuiltInFunction* f = Code_Function_Get(gFirstBuiltIn + which);
  std::vector<SValue> args(static_cast<size_t>(f->argc));
  for (SValue& a : args) Value_SetReal(&a, data < end ? value(*data++) : 0.0);
  SValue result{};
  f->fn(result, self, other, f->argc, args.data());
  Value_Free(&result);
  for (SValue& a : args) Value_Free(&a);
  Error_FreeState();
  Run_SetRoomChange(kRoomChangeNone);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Dialogs_SetHeadless(true);
  Error_SetDialogHandler(noDialog);
  DebugConsole = &gQuiet;
  LogConsole = &gQuiet;
  buildWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetPhysics();
  const uint8_t* end = data + size;
  // A budget of library work per input (sub-steps times iterations) keeps each run short.
  int64_t budget = 200000;
  // At most 64 records per input, so that bodies never carry more fixtures than a run can step quickly.
  for (int records = 0; records < 64 && end - data >= 2; ++records) {
    uint8_t op = *data++;
    uint8_t who = *data++;
    CInstance* self = gInstances[who & 3];
    CInstance* other = gInstances[(who >> 2) & 3];
    int32_t which = op % (gBuiltInCount + 2);
    if (which < gBuiltInCount) {
      callBuiltIn(which, self, other, data, end);
    } else if (which == gBuiltInCount) {
      CPhysicsWorld* w = gRoom->physicsWorld;
      int32_t roomSpeed = 1 + (who >> 4);
      int64_t subSteps = w->updateSpeed > 0 ? (w->updateSpeed + roomSpeed - 1) / roomSpeed : 0;
      budget -= subSteps * (w->iterations > 1 ? w->iterations : 1) + 1;
      if (budget > 0) PhysicsWorld_Step(w, roomSpeed, (who & 8) != 0);
    } else if (self->PhysicsBody()) {
      PhysicsObject_Destroy(self->PhysicsBody());
      self->SetPhysicsBody(nullptr);
    }
  }
  return 0;
}
