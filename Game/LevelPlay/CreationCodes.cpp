// The instance creation codes of the rooms: robots that start facing left, clock sensors with more
// outputs, moving speed bonuses, the two view mock-ups of r_mock, and the level controller's type.
#include "Game/LevelPlay/LevelPlay_Internal.h"

using namespace lp;
using gm::Get;
using gm::Set;

namespace {

// Gives single placed instances the settings that differ from what their object's Create event
// left, by plain variable writes. GameMaker runs an instance's creation code after its Create
// event, so a value written here wins over the object's default. Facing, clock outputs and motion
// go through three small helpers, while the two r_mock functions write their coordinates directly
// and also publish their own id in a global. No function here reads what another one wrote, so
// their order in the file carries no meaning.
const gm::Var vhspeed{"hspeed"};
const gm::Var vvspeed{"vspeed"};

// Both writes belong together: imx = -1 is the direction and image_index 1 the picture for it. A
// robot given imx alone would turn but go on showing the frame it had.
void faceLeft(CInstance* self) {
  Set(self, V::imx, Val(-1));
  Set(self, vimage_index, Val(1));
}
// T is stored as a real, so the counts 2 and 3 passed below go in as 2.0 and 3.0.
void clockOutputs(CInstance* self, double outputs) { Set(self, V::T, Val(outputs)); }
// One helper serves both axes, because the caller passes the variable to write. In GameMaker
// hspeed grows to the right and vspeed grows downwards, so the sign of speed picks the way along
// the axis. The other component is left alone, so an instance at rest starts straight along one
// axis.
void moving(CInstance* self, const gm::Var& axis, double speed) { Set(self, axis, Val(speed)); }

}  // namespace

// Spans a box from the instance's own position: placed at (40, 24) it gets x1 = 40, y1 = 24, x2 =
// 48 and y2 = 176. The bottom is a fixed room coordinate, so placing the instance lower makes the
// box shorter, whereas the width stays 8.
void ksc_RoomCC_r_mock_501_Create(CInstance* self, CInstance*) {
  Set(self, V::n, Val(0));
  // The global keeps a numeric id and not a pointer; idOf would give -4 for a null self.
  gm::SetGlobal(G::m1, idOf(self));
  Set(self, V::m, Val(1));
  Set(self, V::x1, Get(self, vx));
  Set(self, V::y1, Get(self, vy));
  Set(self, V::x2, Get(self, vx) + Val(8));
  Set(self, V::y2, Val(176));
}

// Here the instance's position is the second point, and the first has a fixed x of 496. Both y
// values are the instance's own, so the points lie on one horizontal line: placed at (600, 200) it
// gives (496, 200) and (600, 200).
void ksc_RoomCC_r_mock_502_Create(CInstance* self, CInstance*) {
  Set(self, V::n, Val(1));
  gm::SetGlobal(G::m2, idOf(self));
  Set(self, V::m, Val(2));
  Set(self, V::x2, Get(self, vx));
  Set(self, V::y2, Get(self, vy));
  Set(self, V::x1, Val(496));
  Set(self, V::y1, Get(self, vy));
}

// The robot of ept_1 turns left but keeps the frame its Create gave it; the first run reset shows the
// left-facing frame.
void ksc_RoomCC_ept_1_572_Create(CInstance* self, CInstance*) { Set(self, V::imx, Val(-1)); }

// Unlike the robot of ept_1, these get direction and frame together and so look left before any
// reset.
void ksc_RoomCC_ep1_3_503_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep1_4_504_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep1_6_505_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep2_4_510_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep3_2_511_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep4_2_517_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep5_2_521_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep6_1_522_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep6_1_523_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep6_2_525_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep6_2_526_Create(CInstance* self, CInstance*) { faceLeft(self); }
void ksc_RoomCC_ep6_2_527_Create(CInstance* self, CInstance*) { faceLeft(self); }
// The one instance here with three outputs; the four after it get two.
void ksc_RoomCC_ep3_6_514_Create(CInstance* self, CInstance*) { clockOutputs(self, 3); }
void ksc_RoomCC_ep3_4_513_Create(CInstance* self, CInstance*) { clockOutputs(self, 2); }
void ksc_RoomCC_ep5_1_520_Create(CInstance* self, CInstance*) { clockOutputs(self, 2); }
void ksc_RoomCC_ep6_2_524_Create(CInstance* self, CInstance*) { clockOutputs(self, 2); }
void ksc_RoomCC_ep6_3_528_Create(CInstance* self, CInstance*) { clockOutputs(self, 2); }
// The 2 is a start signal more than a pace. For a speed bonus, the alarm that its Create set for
// one step later finds a speed above zero and replaces it with 3.2, keeping the direction. What
// counts here is therefore the axis and the sign; with 0 the bonus would stay in place and bob.
void ksc_RoomCC_ep10_3_543_Create(CInstance* self, CInstance*) { moving(self, vhspeed, 2); }
void ksc_RoomCC_ep10_3_535_Create(CInstance* self, CInstance*) { moving(self, vhspeed, 2); }
void ksc_RoomCC_ep10_3_536_Create(CInstance* self, CInstance*) { moving(self, vhspeed, 2); }
void ksc_RoomCC_ep10_3_539_Create(CInstance* self, CInstance*) { moving(self, vhspeed, 2); }
void ksc_RoomCC_ep10_3_532_Create(CInstance* self, CInstance*) { moving(self, vhspeed, 2); }
void ksc_RoomCC_ep10_3_542_Create(CInstance* self, CInstance*) { moving(self, vhspeed, 2); }
// Negative hspeed sends these six to the left, against the six above.
void ksc_RoomCC_ep10_3_537_Create(CInstance* self, CInstance*) { moving(self, vhspeed, -2); }
void ksc_RoomCC_ep10_3_529_Create(CInstance* self, CInstance*) { moving(self, vhspeed, -2); }
void ksc_RoomCC_ep10_3_531_Create(CInstance* self, CInstance*) { moving(self, vhspeed, -2); }
void ksc_RoomCC_ep10_3_530_Create(CInstance* self, CInstance*) { moving(self, vhspeed, -2); }
void ksc_RoomCC_ep10_3_540_Create(CInstance* self, CInstance*) { moving(self, vhspeed, -2); }
void ksc_RoomCC_ep10_3_538_Create(CInstance* self, CInstance*) { moving(self, vhspeed, -2); }
// The two vertical movers of ep10_3 start in opposite ways: this one down, the next one up.
void ksc_RoomCC_ep10_3_533_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep10_3_534_Create(CInstance* self, CInstance*) { moving(self, vvspeed, -2); }
// The movers of ep14_1 all start downwards with the same value, so their paths differ by where the
// room places them and what they hit.
void ksc_RoomCC_ep14_1_544_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_545_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_546_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_547_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_548_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_549_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_550_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_551_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_552_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_553_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_554_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_555_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_556_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_557_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_558_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_559_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_560_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_561_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_562_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_563_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_564_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_565_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_566_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_567_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
void ksc_RoomCC_ep14_1_568_Create(CInstance* self, CInstance*) { moving(self, vvspeed, 2); }
// The controller's Create event has already run when this is written, so the scripts called from
// it do not see the 1 yet. Code that depends on type has to read it later, for example in an
// alarm.
void ksc_RoomCC_ep2_1_506_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep2_2_507_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep2_3_508_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep2_4_509_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep4_1_515_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep4_2_516_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep4_3_518_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ep4_4_519_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_epRS1_569_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_epRS2_570_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_epRS3_571_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
void ksc_RoomCC_ept_2_573_Create(CInstance* self, CInstance*) { Set(self, V::type, Val(1)); }
// With an empty body the instance keeps exactly what its Create event gave it.
void ksc_RoomCC_ep3_4_512_Create(CInstance*, CInstance*) {}
void ksc_RoomCC_ep10_3_541_Create(CInstance*, CInstance*) {}
