// Names in code text as a room's placed instances meet them: each instance has creation code of its own,
// compiled and run as it is placed, its identifiers naming resources, constants, built-ins and its own
// variables (the Lua twin loads each chunk with an environment of its own over a table of the same names).
#include <vector>

#include "bench/libmark/Libmark.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Timeline/TimeLine.h"

namespace {

constexpr int kObjects = 100;

// The game's resources: objects, paths, time lines and rooms beside the script game's scripts.
void addResources() {
  static bool added = false;
  if (added) return;
  added = true;
  for (int i = 0; i < kObjects; ++i) Object_Add();
  for (int i = 0; i < 50; ++i) {
    Path_Add();
    TimeLine_Add();
    Room_Add();
  }
}

std::string creationCode(long i) {
  return "hp = " + std::to_string(100 + i % 97) + "; maxhp = hp * 2; dir = " + std::to_string(i % 360) +
         "; sx = lengthdir_x(4, dir); sy = lengthdir_y(4, dir); tint = c_white; tag = \"enemy\"; kind = __newobject" +
         std::to_string(i % kObjects) + "; if (hp > 150) { maxhp += vk_left; }";
}

// Compiles and runs n creation codes, each on an instance of its own (kept, as placed instances are).
double compileAndRun(long n) {
  if (!Scriptmark_Load()) return -1;
  addResources();
  Runner_Settings().runtimeCodeOnBytecode = 1;
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) texts.push_back(creationCode(i));
  std::vector<CCode*> codes;
  std::vector<CInstance*> instances;
  codes.reserve(texts.size());
  instances.reserve(texts.size());
  double seconds = Scriptmark_Seconds([&] {
    for (const std::string& text : texts) {
      CCode* code = CCode::ConstructFromText(text.c_str(), false);
      codes.push_back(code);
      if (!code->Compile("Creation")) return false;
      CInstance* self = Instance_CreateTemporary();
      instances.push_back(self);
      SValue result{};
      bool ok = Code_Execute(self, self, code, &result);
      Value_Free(&result);
      if (!ok) return false;
    }
    return true;
  });
  for (CInstance* self : instances) Instance_DestroyTemporary(self);
  for (CCode* code : codes) delete code;
  return seconds;
}

void creationCodes(BenchReport& r) { Libmark_Report(r, "creation_code", 5000, compileAndRun); }

}  // namespace

BENCH_CASE("names: creation code of placed instances compiled and run", creationCodes);
