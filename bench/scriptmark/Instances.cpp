// 100,000 instances each running a short Step script (bouncing motion: six statements, nothing drawn),
// ten frames; the figure is the cost of one instance's step.
#include "bench/scriptmark/Scriptmark.h"

namespace {

constexpr int kInstances = 100000;
constexpr int kFrames = 10;

// global.k rises before it is read, so the first instance gets k = 1: x = 1, y = 7, vx = -3. vx
// stays within -4 to 4.
const char* const kCreate =
    "global.k += 1; x = global.k mod 800; y = (global.k * 7) mod 600; vx = (global.k mod 9) - 4; vy = 0;";
// Each bounce also puts the position back on the edge. The first instance moves from x = 1 to -2,
// then gets x = 0 and vx = 3.
const char* const kStep =
    "x += vx; y += vy; vy += 0.5; if (y > 600) { vy *= -0.85; y = 600; } "
    "if (x > 800) { vx = -vx; x = 800; } else if (x < 0) { vx = -vx; x = 0; }";

void instanceSteps(BenchReport& r) {
  if (!Scriptmark_Load()) {
    r.note("the script game did not load");
    return;
  }
  Runner_Settings().runtimeCodeOnBytecode = 1;
  CCode* create = CCode::ConstructFromText(kCreate, false);
  CCode* step = CCode::ConstructFromText(kStep, false);
  CCode* reset = CCode::ConstructFromText("global.k = 0;", false);
  if (!create->Compile("Create") || !step->Compile("Step") || !reset->Compile("Reset")) {
    r.note("compile failed");
  } else {
    std::vector<CInstance*> bunnies;
    SValue result{};
    for (int i = 0; i < kInstances; ++i) {
      bunnies.push_back(Instance_CreateTemporary());
      // The reset needs an instance to run on, and must come before the first create script counts
      // global.k up.
      if (i == 0) Code_Execute(bunnies[0], bunnies[0], reset, &result);
      Code_Execute(bunnies.back(), bunnies.back(), create, &result);
    }
    // The runs continue from where the last one left the instances. One run is 1,000,000 steps, so
    // the scale is 1 and its seconds read as microseconds per step.
    Scriptmark_Report(
        r, "instance_steps",
        [&] {
          return Scriptmark_Seconds([&] {
            // A failed step doesn't stop the loop, but makes the whole run count as failed.
            bool ok = true;
            for (int f = 0; f < kFrames; ++f)
              for (CInstance* b : bunnies) ok = Code_Execute(b, b, step, &result) && ok;
            return ok;
          });
        },
        1e6 / (double(kInstances) * kFrames), "us");
    Value_Free(&result);
    for (CInstance* b : bunnies) Instance_DestroyTemporary(b);
  }
  delete create;
  delete step;
  delete reset;
}

}  // namespace

BENCH_CASE("instances: 100k Step scripts of bouncing motion, per instance step", instanceSteps);
