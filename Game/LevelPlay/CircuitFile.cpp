// The circuit file of a level: the level controller's save (user event 0), its load (user event 1) and
// the re-link of the loaded gates' pins (alarm 11). The load builds only what CircuitPlan_Read accepts.
#include <cstdint>
#include <string>

#include "engine/core/Files/FileAccess.h"
#include "Game/LevelPlay/LevelPlay_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace lp;
using gm::Get;
using gm::GetOf;
using gm::Set;
using gm::SetOf;
using gm::Truth;

namespace {

// Saves the circuit on the board as an ini document and rebuilds it from one. Links are written as
// pin numbers, since instance ids do not outlive the room. Loading takes two stages: user event 1
// creates the gates and parks the saved numbers on them, then alarm 11 turns the numbers into
// instances, when pins of later gates can be found too. A link is held at both ends, one pin's w
// against the other's o, so relinking sets both. Both stages get the document through the same
// function, which chooses between pasted text and file.
const gm::BuiltIn max_{"max"};

// Ties a control box to its key in the MAIN section and to the controller's variable where the
// load parks the saved pin number.
struct BoxKey {
  int32_t object;
  const char* key;
  V slot;
};
// The order matters: the load fills its array of saved numbers as left, right, jet, up, down and
// pairs it with this table by index.
constexpr BoxKey kBoxes[] = {{obj::cleft, "cleft", V::wleft},
                             {obj::cright, "cright", V::wright},
                             {obj::cjet, "cjet", V::wjet},
                             {obj::cnup, "cup", V::wup},
                             {obj::cndown, "cdown", V::wdown}};

// Writes into whichever ini document is open, so it must be called between the open and the close
// in the save.
void write(CInstance* self, CInstance* other, const Val& section, const char* key, const Val& value) {
  ini_write_string(self, other, {section, Val(key), string(self, other, {value})});
}

// The pin number a gate pin's link is saved as: the linked instance's ID when it is a pin, else -4.
Val savedLink(CInstance* self, CInstance* other, const Val& pin, V link) {
  if (!exists(self, other, pin)) return Val(kNoone);
  Val target = GetOf(pin, link);
  // A link that leads to something other than a pin, such as the gate that owns the pin, is left
  // out here; the relink recognises that side by the gate's id.
  if (!exists(self, other, target) || !gm::Eq(GetOf(target, vobject_index), obj::inp)) return Val(kNoone);
  return GetOf(target, V::ID);
}

// The text of the circuit document the load and the re-link read: the pasted text, or the level's
// file (from the save area, else the game folder). False when there is no file.
bool sourceText(CInstance* self, std::string* text) {
  if (Truth(Get(self, V::b64))) {
    *text = Get(self, V::zenc).Text();
    return true;
  }
  std::string name = Get(self, V::ofname).Text();
  int32_t size = 0;
  void* bytes = LoadSave_ReadSaveFile(name.c_str(), &size);
  if (!bytes) bytes = LoadSave_ReadBundleFile(name.c_str(), &size);
  if (!bytes) return false;
  text->assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
  // The reader hands over the buffer, so it is released here once the text has its own copy.
  MEM_FREE(bytes);
  return true;
}

// Links a box's input pin back to the pin the saved number names.
void relinkBox(CInstance* self, CInstance* other, const BoxKey& box) {
  Val saved = Get(self, box.slot);
  // The number is -4 when the document has no key for this box; its pin is then left as it is.
  if (!gm::Ne(saved, kNoone)) return;
  Val p1 = GetOf(box.object, V::p1);
  Val pin = gm::CallScript(ksc_Script_getIDP, self, other, {saved});
  SetOf(p1, V::w, pin);
  if (Truth(pin)) SetOf(pin, V::o, p1);
}

}  // namespace

std::string lp::circuitFileName(CInstance* self, CInstance* other) {
  return "test" + string(self, other, {gm::Global(G::ntest)}).Text() + ".s";
}

void ksc_Object_cnt_Other_10(CInstance* self, CInstance* other) {
  gm::CallScript(ksc_Script_RStart, self, other);
  gm::CallScript(ksc_Script_ReloadID, self, other);
  // The document is built from nothing in memory and replaces the old file whole at the end, so a crash
  // while saving leaves the old circuit.
  std::string name = circuitFileName(self, other);
  ini_open_from_string(self, other, {Val("")});
  write(self, other, Val("MAIN"), "gates", instance_number(self, other, {obj::GATE_P}));
  Val links[5];
  for (int k = 0; k < 5; ++k) {
    links[k] = Val(kNoone);
    if (!exists(self, other, kBoxes[k].object)) continue;
    Val w = GetOf(GetOf(kBoxes[k].object, V::p1), V::w);
    if (exists(self, other, w)) links[k] = GetOf(w, V::ID);
  }
  // Unlinked boxes get no key, which the reader turns back into -4.
  for (int k = 0; k < 5; ++k)
    if (gm::Ne(links[k], kNoone)) write(self, other, Val("MAIN"), kBoxes[k].key, links[k]);
  Set(self, V::slo, 0);
  gm::With(obj::GATE_P, self, other, [&] {
    Val section = Val("GATE") + string(self, other, {Get(self, V::ID)});
    // Inside the loop self is the gate and other the controller, so the highest gate ID gathers on
    // the controller. It becomes maxgid, where the reader's loop ends: gates 3 and 7 give 7, and
    // the reader passes over the numbers without a section.
    Set(other, V::slo, max_(self, other, {Get(other, V::slo), Get(self, V::ID)}));
    Val object = Get(self, vobject_index);
    write(self, other, section, "object", object);
    write(self, other, section, "x", Get(self, vx));
    write(self, other, section, "y", Get(self, vy));
    write(self, other, section, "ID", Get(self, V::ID));
    write(self, other, section, "objname", object_get_name(self, other, {object}));
    const V pins[3] = {V::p1, V::p2, V::out};
    const char* keys[6] = {"p1o", "p1w", "p2o", "p2w", "outo", "outw"};
    for (int k = 0; k < 3; ++k) {
      Val pin = Get(self, pins[k]);
      Val o = savedLink(self, other, pin, V::o), w = savedLink(self, other, pin, V::w);
      // Keys come in pairs per pin: k = 1 uses keys[2] "p2o" and keys[3] "p2w".
      if (gm::Ne(o, kNoone)) write(self, other, section, keys[2 * k], o);
      if (gm::Ne(w, kNoone)) write(self, other, section, keys[2 * k + 1], w);
    }
  });
  write(self, other, Val("MAIN"), "maxgid", Get(self, V::slo));
  Set(self, V::zid, 0);
  gm::With(obj::inp, self, other, [&] {
    Set(self, V::S, Get(self, V::s));
    // Only pins that are on are listed: pins 2 and 5 give ID2, ID5 and a maxnum of 5. With none
    // on, maxnum stays 0 and the reader looks up no pins.
    if (!Truth(Get(self, V::S))) return;
    write(self, other, Val("ON"), ("ID" + string(self, other, {Get(self, V::ID)}).Text()).c_str(), Get(self, V::S));
    Set(other, V::zid, max_(self, other, {Get(other, V::zid), Get(self, V::ID)}));
  });
  write(self, other, Val("ON"), "maxnum", Get(self, V::zid));
  // For a document opened from a string, closing returns its text, which is then written in a
  // single call.
  std::string text = ini_close(self, other).Text();
  LoadSave_WriteFile(name.c_str(), text.data(), text.size());
}

void ksc_Object_cnt_Other_11(CInstance* self, CInstance* other) {
  if (!Truth(Get(self, V::b64))) {
    Val name(circuitFileName(self, other));
    // Kept on the controller because alarm 11 reads the document again by this name.
    Set(self, V::ofname, name);
    if (!Truth(file_exists(self, other, {name}))) return;
  }
  std::string text;
  if (!sourceText(self, &text)) return;
  if (Truth(gm::Global(G::is_fps))) Set(self, V::val, Get(self, vcurrent_time));
  CircuitPlan plan;
  CircuitPlan_Read(text.c_str(), &plan);
  const double saved[5] = {plan.wleft, plan.wright, plan.wjet, plan.wup, plan.wdown};
  for (int k = 0; k < 5; ++k) Set(self, kBoxes[k].slot, saved[k]);
  size_t next = 0;
  for (int32_t i = 0; i <= plan.maxgid; ++i) {
    // The reader appends gates in rising number order, so one cursor is enough: with gates 0 and
    // 3, passes 1 and 2 find no match and create nothing.
    bool named = next < plan.gates.size() && plan.gates[next].number == i;
    if (!named) continue;
    const CircuitGate& g = plan.gates[next++];
    Val gate = instance_create(self, other, {g.x, g.y, g.object});
    SetOf(gate, V::ID, gm::Global(G::IDP));
    gm::SetGlobal(G::IDP, gm::Global(G::IDP) + Val(1));
    // These are still saved pin numbers, not instances; alarm 11 resolves them.
    SetOf(gate, V::p1o, g.p1o);
    SetOf(gate, V::p1w, g.p1w);
    SetOf(gate, V::p2o, g.p2o);
    SetOf(gate, V::p2w, g.p2w);
    SetOf(gate, V::outo, g.outo);
    SetOf(gate, V::outw, g.outw);
  }
  // A section that named no gate object creates nothing but still takes its gate number.
  gm::SetGlobal(G::IDP, gm::Global(G::IDP) + Val(plan.refused));
  setAlarm(self, 11, 1);
}

void ksc_Object_cnt_Alarm_11(CInstance* self, CInstance* other) {
  gm::CallScript(ksc_Script_ReloadID, self, other);
  gm::With(o::Go, self, other, [&] {
    gm::Set(self, vimage_alpha, Val(1));
    gm::Set(self, vvisible, Val(1));
  });
  for (const BoxKey& box : kBoxes) relinkBox(self, other, box);
  const V pins[3] = {V::p1, V::p2, V::out};
  const V savedO[3] = {V::p1o, V::p2o, V::outo};
  const V savedW[3] = {V::p1w, V::p2w, V::outw};
  gm::With(obj::GATE_P, self, other, [&] {
    Val gateId = idOf(self);
    for (int k = 0; k < 3; ++k) {
      Val pin = Get(self, pins[k]);
      if (!Truth(pin)) continue;
      // One side of a pin may hold its own gate. That side is skipped, because resolving a saved
      // number there would overwrite the link to the gate.
      if (!gm::Eq(GetOf(pin, V::o), gateId)) {
        Val target = gm::CallScript(ksc_Script_getIDP, self, other, {Get(self, savedO[k])});
        SetOf(pin, V::o, target);
        if (Truth(target)) SetOf(target, V::w, pin);
      }
      if (!gm::Eq(GetOf(pin, V::w), gateId)) {
        Val source = gm::CallScript(ksc_Script_getIDP, self, other, {Get(self, savedW[k])});
        SetOf(pin, V::w, source);
        if (Truth(source)) SetOf(source, V::o, pin);
      }
    }
  });
  // The plan was local to the load, so the document is parsed a second time, now for the pins that
  // were on.
  std::string text;
  if (sourceText(self, &text)) {
    CircuitPlan plan;
    CircuitPlan_Read(text.c_str(), &plan);
    for (int32_t number : plan.high) {
      Val pin = gm::CallScript(ksc_Script_getIDP, self, other, {Val(number)});
      if (!Truth(pin)) continue;
      SetOf(pin, V::s, Val(1));
      SetOf(pin, V::S, Val(1));
    }
  }
  // The paste is used up; left in place, it would be taken again the next time alarm 0 runs.
  gm::SetGlobal(G::Z64, Val(""));
  userEvent(obj::inp, 1, self, other);
  if (Truth(gm::Global(G::is_fps))) {
    Set(self, V::istime, Val(60));
    // Milliseconds since the load stored its start time in val.
    Set(self, V::isval, Get(self, vcurrent_time) - Get(self, V::val));
  }
}
