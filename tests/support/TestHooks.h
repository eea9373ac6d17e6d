#pragma once
// The hooks start-up installs (Runner_InstallHooks), gathered for a test program by the test support of
// the libraries it links: TestHooks_<library> fills in, after the libraries below it, the entries that its
// library's own functions answer, and installs the tables of its library and those below. Entries that a
// library above would answer stay unset, so each call there does its plain thing. Each test's end frees
// what the libraries keep on purpose between tests (freeKept, first to last).
#include <cstdint>

#include "engine/code/Code_Constant.h"
#include "engine/code/Code_Error.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Buffer/Buffer_Table.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/render/Graphics_API/RenderHooks.h"
#include "engine/run/FrameLoop/Run_Hooks.h"
#include "engine/world/Object/WorldHooks.h"

// The kinds of resource an identifier may name, in the order they are looked up.
enum ETestResourceKind {
  kFindObject,
  kFindSprite,
  kFindSound,
  kFindAudio,
  kFindBackground,
  kFindPath,
  kFindFont,
  kFindTimeLine,
  kFindScript,
  kFindRoom,
  kFindKinds
};
// What each test's end frees, in this order.
enum ETestKept { kKeptError, kKeptGame, kKeptBuiltIns, kKeptPads, kKeptKinds };

struct STestHooks {
  SCoreHooks core{};
  SBufferTableHooks buffers{};
  SVariableHooks variables{};  // installed only whole (with the run library): its entries have no plain default
  SErrorHooks errors{};
  SWorldHooks world{};
  SRenderHooks render{};
  SRunHooks run{};
  CodeResourceKind kinds[kFindKinds]{};     // by kind; unset while its count is null
  CodeResourceKind kindList[kFindKinds]{};  // the set ones, in order, as installed
  void (*freeKept[kKeptKinds])(){};
};

void TestHooks_core(STestHooks* h);
void TestHooks_code(STestHooks* h);
void TestHooks_world(STestHooks* h);
void TestHooks_render(STestHooks* h);
void TestHooks_assets(STestHooks* h);
void TestHooks_input(STestHooks* h);
void TestHooks_audio(STestHooks* h);
void TestHooks_physics(STestHooks* h);
void TestHooks_net(STestHooks* h);
void TestHooks_run(STestHooks* h);
void TestHooks_debug(STestHooks* h);
void TestHooks_builtins(STestHooks* h);
void TestHooks_app(STestHooks* h);

// Install the tables that the code (the core's, the resource kinds and the error report's), world,
// render and run libraries own, each with those of the libraries below it.
void TestHooks_InstallCode(STestHooks* h);
void TestHooks_InstallWorld(STestHooks* h);
void TestHooks_InstallRender(STestHooks* h);
void TestHooks_InstallRun(STestHooks* h);
