// Circuit text: the level controller's copy (user event 11) and paste (user event 12, the answers of
// its dialogs, and alarm 0, which takes a pasted text after the room restart and then loads the
// circuit), and the board menu's two modal entries (user events 5 and 6).
#include <cstdint>
#include <string>

#include "engine/core/Files/FileAccess.h"
#include "Game/LevelPlay/LevelPlay_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::Truth;

namespace {

// Carries a circuit out of and into the game as text. Copying saves the circuit, adds the level's
// type code to the file and shows the file encoded. Pasting has to survive a room restart, so the
// answer waits in the global Z64; alarm 0 then decodes it into zenc and sets b64, which makes the
// load in user event 1 read the pasted text instead of the file.
const gm::BuiltIn get_string_async{"get_string_async"};
const gm::BuiltIn get_string{"get_string"};
const gm::BuiltIn show_question_async{"show_question_async"};
const gm::BuiltIn show_message_async{"show_message_async"};
const gm::BuiltIn ds_map_find_value{"ds_map_find_value"};
const gm::Var vasync_load{"async_load"};
const gm::Var vos_type{"os_type"};

constexpr double kOsAndroid = 4;

// The circuit file's text as the text-file reader finds it (save area first, then the game folder).
std::string fileText(const std::string& name) {
  int32_t size = 0;
  void* bytes = LoadSave_ReadSaveFile(name.c_str(), &size);
  if (!bytes) bytes = LoadSave_ReadBundleFile(name.c_str(), &size);
  if (!bytes) return std::string();
  std::string text(static_cast<const char*>(bytes), static_cast<size_t>(size));
  MEM_FREE(bytes);
  return text;
}

// A pasted circuit waits in Z64 as a non-empty text; any other value means none.
bool pendingText(const Val& z64) { return z64.IsString() && !z64.Text().empty(); }

}  // namespace

void ksc_Object_cnt_Other_21(CInstance* self, CInstance* other) {
  // The save replaces the whole file, so the type code has to be added after it, and the file is
  // read for encoding only once the ini is closed.
  event_user(self, other, {0});
  std::string name = circuitFileName(self, other);
  Val code = gm::CallScript(ksc_Script_getTpc, self, other);
  ini_open(self, other, {Val(name)});
  ini_write_string(self, other, {Val("MAIN"), Val("tpc"), string(self, other, {code})});
  ini_close(self, other);
  Set(self, V::z64, Val(CircuitText_Encode(fileText(name))));
  Set(self, V::pasta, Get(self, V::z64));
  bool android = gm::Eq(Get(self, vos_type), kOsAndroid);
  Val prompt(android ? "Copy this text:" : "Copy this text (Ctrl-A, Ctrl-C).");
  get_string_async(self, other, {prompt, Get(self, V::pasta)});
}

void ksc_Object_cnt_Other_22(CInstance* self, CInstance* other) {
  // msg[0] is the id of this text dialog; msg[1] is the id of the overwrite question.
  Set(self, V::msg, get_string_async(self, other, {Val("Enter circuit text:"), Val("")}), 0);
}

void ksc_Object_cnt_Other_63(CInstance* self, CInstance* other) {
  Val map = Get(self, vasync_load);
  Val id = ds_map_find_value(self, other, {map, Val("id")});
  if (gm::Eq(id, Get(self, V::msg, 0)) && Truth(ds_map_find_value(self, other, {map, Val("status")}))) {
    Val answer = ds_map_find_value(self, other, {map, Val("result")});
    if (pendingText(answer)) {
      // Held apart from Z64 until the player agrees, so declining the question leaves no paste
      // pending. A board without gates has nothing to lose and restarts at once.
      Set(self, V::__Z64, answer);
      if (instance_number(self, other, {obj::GATE_P}).Real() <= 0) {
        gm::SetGlobal(G::Z64, Get(self, V::__Z64));
        room_restart(self, other);
      } else {
        Val question("The previous circuit will be overwritten. Proceed?");
        Set(self, V::msg, show_question_async(self, other, {question}), 1);
      }
    }
  }
  if (gm::Eq(id, Get(self, V::msg, 1)) && Truth(ds_map_find_value(self, other, {map, Val("status")}))) {
    gm::SetGlobal(G::Z64, Get(self, V::__Z64));
    room_restart(self, other);
  }
}

void ksc_Object_cnt_Alarm_0(CInstance* self, CInstance* other) {
  Val end = GetOf(o::bgr_end, vx);
  // With an end at 1000 and a view 800 wide, shift becomes 216; a board that fits the view leaves
  // it unchanged.
  if (gm::Gt(end, Get(self, V::view_w))) Set(self, V::shift, end - Get(self, V::view_w) + Val(16));
  Val z64 = gm::Global(G::Z64);
  if (pendingText(z64)) {
    std::string text = CircuitText_Decode(z64.Text());
    Set(self, V::zenc, Val(text));
    Set(self, V::b64, Val(1));
    Set(self, V::tpc, gm::CallScript(ksc_Script_getTpc, self, other));
    CircuitPlan plan;
    CircuitPlan_Read(text.c_str(), &plan);
    // A text without the code reads as -1 and is compared like any other.
    if (!gm::Eq(Val(plan.tpc), Get(self, V::tpc))) {
      show_message_async(self, other, {Val("Level type unsupported!")});
      // With b64 back at 0, the load below falls back to the level's own file.
      Set(self, V::b64, Val(0));
      gm::SetGlobal(G::Z64, Val(""));
    }
  }
  event_user(self, other, {1});
}

void ksc_Object_cnt_Other_15(CInstance* self, CInstance* other) {
  event_user(self, other, {0});
  Val sw = gm::Global(G::sw);
  get_string(self, other, {Val("Scheme"), sw.IsString() ? sw : Val("")});
}

void ksc_Object_cnt_Other_16(CInstance* self, CInstance* other) {
  // This dialog is modal, unlike the one in user event 12, so the answer is already in ps when
  // alarm 6 is set.
  Set(self, V::ps, get_string(self, other, {Val("Paste scheme:"), Val("")}));
  setAlarm(self, 6, 1);
}
