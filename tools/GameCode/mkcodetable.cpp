// mkcodetable DESCRIPTION.json OUT.cpp: writes the game's compiled-code table from its data description
// (code mode "index"). Entry i of the table is the code index i: scripts are named ksc_Script_<script>,
// object events ksc_Object_<object>_<Event>_<number>, room and instance creation code
// ksc_RoomCC_<room>_<index>_Create. Each entry's function is declared weak and defined as doing nothing,
// so that the game's native code replaces it by defining the same name. Every index from 0 to the
// highest must be used exactly once.
#include <json-c/json.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One slot of the generated table. source() uses the script flag to pick both the stub's signature
// and the table helper, so the two agree.
struct Entry {
  std::string name;
  bool script = false;
};

// The position in this array is the event type number, so eventType()'s result indexes it
// directly. It must keep the same order and length as kEventKeys: "collision" is found at 4 there
// and gives "Collision" here.
const char* const kEventNames[] = {"Create", "Destroy", "Alarm", "Step",     "Collision", "Keyboard",
                                   "Mouse",  "Other",   "Draw",  "KeyPress", "KeyRelease", "Trigger"};
const char* const kEventKeys[] = {"create", "destroy", "alarm", "step",     "collision", "keyboard",
                                  "mouse",  "other",   "draw",  "keypress", "keyrelease", "trigger"};

// Keyed by code index. The ordering matters: source() walks the map from the lowest key up, which
// puts each entry at its own index once main has ruled out gaps.
std::map<int, Entry> gEntries;
std::string gError;

// Gives an empty string when the key is missing or its value is not a string. The pointer belongs
// to the JSON object, so callers copy it into a std::string before the tree is released.
const char* text(json_object* o, const char* key) {
  json_object* v = nullptr;
  return json_object_object_get_ex(o, key, &v) && json_object_is_type(v, json_type_string) ? json_object_get_string(v)
                                                                                           : "";
}

json_object* member(json_object* o, const char* key) {
  json_object* v = nullptr;
  return json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// A code field holding an index; -1 for none or null.
int codeIndex(json_object* v) {
  if (!v || !json_object_is_type(v, json_type_int)) return -1;
  return json_object_get_int(v);
}

void add(int index, const std::string& name, bool script) {
  if (index < 0) return;
  // The first owner of an index keeps it, and the first duplicate is the one reported; later ones
  // leave the message alone.
  if (gEntries.count(index)) {
    if (gError.empty()) gError = "code index " + std::to_string(index) + " is used twice";
    return;
  }
  gEntries[index] = {name, script};
}

// An object's collision may name the other object; the table uses its index.
int objectNumber(json_object* number, const std::map<std::string, int>& objects) {
  if (json_object_is_type(number, json_type_string)) {
    auto it = objects.find(json_object_get_string(number));
    return it == objects.end() ? -1 : it->second;
  }
  return json_object_get_int(number);
}

// Takes the type as a number, returned as it stands, or as a lower-case key looked up in
// kEventKeys. A key not listed gives -1, which collect() turns into an error.
int eventType(json_object* type) {
  if (json_object_is_type(type, json_type_int)) return json_object_get_int(type);
  std::string t = json_object_get_string(type);
  for (int i = 0; i < 12; ++i)
    if (t == kEventKeys[i]) return i;
  return -1;
}

void collect(json_object* root) {
  json_object* scripts = member(root, "scripts");
  for (size_t i = 0; scripts && i < json_object_array_length(scripts); ++i) {
    json_object* s = json_object_array_get_idx(scripts, i);
    add(codeIndex(member(s, "code")), std::string("ksc_Script_") + text(s, "name"), true);
  }
  // Names are indexed in a pass of their own because a collision event may refer to an object
  // listed later. Null slots get no name but still count, so after one null slot the object man
  // has index 1.
  std::map<std::string, int> objectIndex;
  json_object* objects = member(root, "objects");
  for (size_t i = 0; objects && i < json_object_array_length(objects); ++i) {
    json_object* o = json_object_array_get_idx(objects, i);
    if (o) objectIndex[text(o, "name")] = static_cast<int>(i);
  }
  for (size_t i = 0; objects && i < json_object_array_length(objects); ++i) {
    json_object* o = json_object_array_get_idx(objects, i);
    json_object* events = o ? member(o, "events") : nullptr;
    for (size_t k = 0; events && k < json_object_array_length(events); ++k) {
      json_object* e = json_object_array_get_idx(events, k);
      int type = eventType(member(e, "type"));
      json_object* numberField = member(e, "number");
      // A missing number counts as 0, so a step event of man without one becomes
      // ksc_Object_man_Step_0.
      int number = numberField ? objectNumber(numberField, objectIndex) : 0;
      if (type < 0) {
        gError = std::string("an event of ") + text(o, "name") + " has an unknown type";
        return;
      }
      add(codeIndex(member(e, "code")),
          std::string("ksc_Object_") + text(o, "name") + "_" + kEventNames[type] + "_" + std::to_string(number), false);
    }
  }
  json_object* rooms = member(root, "rooms");
  for (size_t i = 0; rooms && i < json_object_array_length(rooms); ++i) {
    json_object* r = json_object_array_get_idx(rooms, i);
    if (!r) continue;
    std::string room = text(r, "name");
    // The code index is part of the name, which keeps a room's own code and that of its instances
    // apart: index 7 in room r1 gives ksc_RoomCC_r1_7_Create.
    int own = codeIndex(member(r, "creationCode"));
    if (own >= 0) add(own, "ksc_RoomCC_" + room + "_" + std::to_string(own) + "_Create", false);
    json_object* instances = member(r, "instances");
    for (size_t k = 0; instances && k < json_object_array_length(instances); ++k) {
      int c = codeIndex(member(json_object_array_get_idx(instances, k), "creationCode"));
      if (c >= 0) add(c, "ksc_RoomCC_" + room + "_" + std::to_string(c) + "_Create", false);
    }
  }
}

std::string source() {
  std::ostringstream out;
  out << "// Generated at build time by mkcodetable from the game's data description; not kept in the sources.\n"
         "#include \"Game/Native/GameCode.h\"\n\n";
  // The definitions come first because the table below refers to each function by name. A script
  // stub hands back the result pointer it received.
  for (const auto& [index, e] : gEntries) {
    if (e.script)
      out << "__attribute__((weak)) SValue* " << e.name
          << "(CInstance*, CInstance*, SValue* result, int, SValue**) { return result; }\n";
    else
      out << "__attribute__((weak)) void " << e.name << "(CInstance*, CInstance*) {}\n";
  }
  out << "\nconst SCompiledCode* GameCode_Table() {\n  static const SCompiledCode kTable[" << gEntries.size()
      << "] = {\n";
  for (const auto& [index, e] : gEntries)
    out << "      " << (e.script ? "Code_ScriptEntry" : "Code_EventEntry") << "(\"" << e.name << "\", " << e.name
        << "),\n";
  out << "  };\n  return kTable;\n}\n\nint32_t GameCode_Count() { return " << gEntries.size() << "; }\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkcodetable DESCRIPTION.json OUT.cpp\n");
    return 2;
  }
  json_object* root = json_object_from_file(argv[1]);
  if (!root) {
    std::fprintf(stderr, "mkcodetable: cannot read %s\n", argv[1]);
    return 1;
  }
  collect(root);
  // The tree can go now, since gEntries holds its own copies of the names.
  json_object_put(root);
  // Keys are unique and add() rejects negative ones, so the indices are complete exactly when the
  // highest equals the count minus one. With 0, 1 and 3 there are 3 entries, but the highest is 3
  // rather than 2, so a gap is reported.
  if (gError.empty() && !gEntries.empty() && gEntries.rbegin()->first != static_cast<int>(gEntries.size()) - 1)
    gError = "the code indices leave gaps below " + std::to_string(gEntries.rbegin()->first);
  if (!gError.empty()) {
    std::fprintf(stderr, "mkcodetable: %s\n", gError.c_str());
    return 1;
  }
  std::string text = source();
  std::ofstream f(argv[2], std::ios::binary);
  f << text;
  if (!f.good()) {
    std::fprintf(stderr, "mkcodetable: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("mkcodetable: %zu code entries\n", gEntries.size());
  return 0;
}
