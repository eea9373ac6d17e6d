// The kinds the script calls of compiled codes took: tests of the ways a call finds and enters its callee.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace bytecodetest {

// The kinds the script calls of a compiled code took, in order, after it ran.
inline std::vector<int> ScriptCallKinds(const CCode* code) {
  std::vector<int> kinds;
  const VMProgram* program = code->bytecode ? code->bytecode->program : nullptr;
  for (int32_t i = 0; program && i < program->count; ++i) {
    int kind = program->ops[i].kind;
    if (kind == K_CALL_SCRIPT || kind == K_CALL_IN_PLACE || kind == K_CALL_FORM || kind == K_CALL_OF_REALS ||
        kind == K_CALL_LENT_TEXT)
      kinds.push_back(kind);
  }
  return kinds;
}

// Compiles source run twice in a row (the first run of a call finds its callee, the second takes the kind
// found), expects printed from each run through printedBy (which runs the code), and gives the kind the last
// script call took, -1 if there is none.
template <class PrintedBy>
int KindAfterTwoRuns(const char* source, const std::string& printed, PrintedBy printedBy) {
  std::string twice = std::string("repeat (2) { ") + source + " }";
  CCode* code = CCode::ConstructFromText(twice.c_str(), false);
  EXPECT_TRUE(code->Compile("Object.obj.Step.0"));
  EXPECT_EQ(printedBy(code), printed + printed);
  std::vector<int> kinds = ScriptCallKinds(code);
  delete code;
  return kinds.empty() ? -1 : kinds.back();
}

// The branches counted and the message turns taken by one run with the callee fused ([0]) and by one with a
// breakpoint armed at its first instruction ([1]), which runs it as its own instructions: each from a fresh
// interpreter after a first run that finds the callee. run runs the code and checks what it gives; before
// is called ahead of each counted run (to clear what the debugger hooks collect); pumps counts the turns.
struct FusedAndStopped {
  uint32_t branches[2] = {};
  int pumped[2] = {};
};
template <class Run, class Before>
FusedAndStopped RunFusedThenStopped(const CCode* callee, int& pumps, Run run, Before before) {
  FusedAndStopped counted;
  for (int stopped = 0; stopped < 2; ++stopped) {
    VM_Init();
    if (stopped) {
      EXPECT_TRUE(VM_AddBreakpoint(callee, 0));
      VM_ArmBreakpoints();
    }
    run();
    pumps = 0;
    before();
    uint32_t from = vmloop::gVM.branches;
    run();
    counted.branches[stopped] = vmloop::gVM.branches - from;
    counted.pumped[stopped] = pumps;
  }
  VM_ClearBreakpoints();
  return counted;
}

}  // namespace bytecodetest
