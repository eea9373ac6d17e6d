// The kinds the script calls of compiled codes took: tests of the ways a call finds and enters its callee.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Interpreter_Internal.h"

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

}  // namespace bytecodetest
