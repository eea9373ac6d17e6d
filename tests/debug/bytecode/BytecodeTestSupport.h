// The fixture of the bytecode tests: the tree-executor fixture's small world, run on the bytecode
// interpreter, with execution errors caught by a hook instead of ending the process; a disassembler
// that prints words as "name.t1.t2 operand" lines; and helpers that build bytecode by hand.
#pragma once
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Generator.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/Script.h"
#include "debug/treeexec/TreeExecTestSupport.h"
#include "support/CaptureConsole.h"

namespace bytecodetest {

inline std::string gVMErrors;

// Runs run with the call trace on and the console caught; gives what the console was given meanwhile.
inline std::string CallTraceOf(const std::function<void()>& run) {
  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &console;
  Runner_Settings().callTrace = 1;
  run();
  Runner_Settings().callTrace = 0;
  DebugConsole = saved;
  return console.text;
}

inline void CatchError(const char* message) { gVMErrors += message; }

// The debugger's side for the tests: a running server whose wait records where it stopped.
inline std::vector<int32_t> gStops;
inline bool serverRunning() { return true; }
inline void waitWhilePaused(VMExecContext* context) { gStops.push_back(context->pc); }

inline const char* TypeLetter(uint32_t t) {
  static const char* const letters[16] = {"d", "f", "i", "l", "b", "v", "s", "7", "8", "9", "10", "11", "12", "13", "14", "e"};
  return letters[t & 15];
}

inline const char* OpcodeName(uint32_t op) {
  switch (op) {
    case VM_CONV: return "conv";
    case VM_MUL: return "mul";
    case VM_DIV: return "div";
    case VM_REM: return "rem";
    case VM_MOD: return "mod";
    case VM_ADD: return "add";
    case VM_SUB: return "sub";
    case VM_AND: return "and";
    case VM_OR: return "or";
    case VM_XOR: return "xor";
    case VM_NEG: return "neg";
    case VM_NOT: return "not";
    case VM_SHL: return "shl";
    case VM_SHR: return "shr";
    case VM_SLT: return "slt";
    case VM_SLE: return "sle";
    case VM_SEQ: return "seq";
    case VM_SNE: return "sne";
    case VM_SGE: return "sge";
    case VM_SGT: return "sgt";
    case VM_POP: return "pop";
    case VM_DUP: return "dup";
    case VM_RET: return "ret";
    case VM_EXIT: return "exit";
    case VM_POPZ: return "popz";
    case VM_B: return "b";
    case VM_BT: return "bt";
    case VM_BF: return "bf";
    case VM_PUSHENV: return "pushenv";
    case VM_POPENV: return "popenv";
    case VM_PUSH: return "push";
    case VM_CALL: return "call";
    case VM_BREAK: return "break";
    default: return "unknown";
  }
}

inline std::string VariableText(uint32_t word, uint32_t reference) {
  std::string out;
  if (reference & VM_VAR_FIELD_TARGET) {
    int32_t target = VM_Field(word) + ((reference & VM_VAR_INSTANCE) ? 100000 : 0);
    out += std::to_string(target) + ".";
  } else {
    out += "[stack].";
  }
  out += Code_Variable_GetName(static_cast<int32_t>(reference & VM_VAR_ID_MASK));
  if (!(reference & VM_VAR_NO_INDEX)) out += "[]";
  return out;
}

// One line per instruction, joined by "; ".
inline std::string Disassemble(const VMBuffer* buffer) {
  std::string out;
  if (!buffer) return out;
  int32_t words = buffer->size / 4;
  for (int32_t at = 0; at < words;) {
    uint32_t w = buffer->data[at];
    uint32_t op = VM_OpcodeOf(w), t1 = VM_Type1(w), t2 = VM_Type2(w);
    std::string line = OpcodeName(op);
    const uint32_t* operand = buffer->data + at + 1;
    switch (op) {
      case VM_B: case VM_BT: case VM_BF: case VM_PUSHENV: case VM_POPENV:
        if (op == VM_POPENV && ((w >> 16) & 0xFF) == VM_POPENV_BREAK_TYPES) line += " break";
        else line += " " + std::to_string(VM_Distance(w));
        break;
      case VM_DUP: case VM_RET: case VM_POPZ: case VM_EXIT: case VM_NEG: case VM_NOT:
        line += std::string(".") + TypeLetter(t1);
        if (op == VM_DUP) line += " " + std::to_string(w & 0xFFFF);
        break;
      case VM_PUSH:
        line += std::string(".") + TypeLetter(t1);
        if (t1 == VM_TYPE_NONE) line += " " + std::to_string(VM_Field(w));
        else if (t1 == VM_TYPE_INT || t1 == VM_TYPE_BOOL) line += " " + std::to_string(static_cast<int32_t>(operand[0]));
        else if (t1 == VM_TYPE_LONG) { int64_t l; std::memcpy(&l, operand, 8); line += " " + std::to_string(l); }
        else if (t1 == VM_TYPE_DOUBLE) { double d; std::memcpy(&d, operand, 8); char b[32]; std::snprintf(b, sizeof b, " %g", d); line += b; }
        else if (t1 == VM_TYPE_STRING) line += std::string(" \"") + (buffer->strings && operand[0] < static_cast<uint32_t>(buffer->stringCount) && buffer->strings[operand[0]] ? buffer->strings[operand[0]] : "") + "\"";
        else if (t1 == VM_TYPE_VARIABLE) line += " " + VariableText(w, operand[0]);
        break;
      case VM_POP:
        line += std::string(".") + TypeLetter(t1) + "." + TypeLetter(t2) + " " + VariableText(w, operand[0]);
        break;
      case VM_CALL:
        line += std::string(".") + TypeLetter(t1) + " " + std::to_string(static_cast<int32_t>(operand[0])) + "(" + std::to_string(w & 0xFFFF) + ")";
        break;
      default:
        line += std::string(".") + TypeLetter(t1) + "." + TypeLetter(t2);
        break;
    }
    out += (out.empty() ? "" : "; ") + line;
    at += 1 + (VM_HasOperand(w) ? VM_OperandSize(t1) / 4 : 0);
  }
  return out;
}

class BytecodeTest : public treeexectest::TreeExecTest {
 protected:
  void SetUp() override {
    TreeExecTest::SetUp();
    Runner_Settings().runtimeCodeOnBytecode = 1;
    gVMErrors.clear();
    previousHook = VM_SetErrorHook(CatchError);
  }
  void TearDown() override {
    VM_SetErrorHook(previousHook);
    TreeExecTest::TearDown();
  }

  // Writes and loads a data file of the game's scripts and readies them to be called; false when a step
  // fails.
  static bool LoadScripts(const GameDescription& game) {
    return LoadGame(game) && Script_Load(Loader_Chunk("SCPT")) && Script_Prepare();
  }

  // Compiles a program and gives its disassembly ("compile error: ..." when it does not compile).
  std::string Words(const char* source, bool expression = false) {
    CCode* code = CCode::ConstructFromText(source, expression);
    std::string out = code->Compile("Object.obj.Step.0") ? Disassemble(code->bytecode) : "compile error: " + compilertest::LastError();
    delete code;
    return out;
  }

  // Runs a program on the bytecode interpreter: what print printed, then "vm error: " and the
  // execution error when there was one.
  std::string RunBytecode(const char* source) {
    gVMErrors.clear();
    std::string out = Run(source);
    if (!gVMErrors.empty()) out += "vm error: " + gVMErrors;
    return out;
  }

  // Runs a compiled code for self and other on a fresh print log: what it printed.
  std::string Printed(CCode* code) {
    treeexectest::gPrinted.clear();
    SValue result{};
    Code_Execute(AsInstance(self), AsInstance(other), code, &result);
    Value_Free(&result);
    return treeexectest::gPrinted;
  }

  // Runs a compiled code for self and other, which must succeed: the real it returns, -1 for anything else.
  double RealOf(CCode* code) {
    SValue result{};
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), code, &result));
    double value = Value_Kind(&result) == KIND_REAL ? result.value.real : -1;
    Value_Free(&result);
    return value;
  }

  // Runs hand-made words for self and other; the result's text form, or "vm error: ...".
  std::string RunWords(const std::vector<uint32_t>& words, std::vector<const char*> strings = {}) {
    gVMErrors.clear();
    VMBuffer* buffer = MakeBuffer(words, strings);
    SValue result{};
    VM_Exec("Words", AsInstance(self), AsInstance(other), buffer, &result, nullptr, nullptr);
    std::string out;
    if (!gVMErrors.empty()) {
      out = "vm error: " + gVMErrors;
    } else {
      char* text = Value_ToText(&result);
      const char* kinds[] = {"real", "string", "array", "int64", "int32", "undefined", "ptr"};
      uint32_t kind = Value_Kind(&result);
      out = std::string(kind < 7 ? kinds[kind] : "?") + " " + (text ? text : "");
      MEM_FREE(text);
    }
    Value_Free(&result);
    delete buffer;
    return out;
  }

  static VMBuffer* MakeBuffer(const std::vector<uint32_t>& words, const std::vector<const char*>& strings = {}) {
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : words) buffer->Emit(w);
    for (const char* s : strings) buffer->AddString(s);
    buffer->size = buffer->position;
    return buffer;
  }

  static std::string Listing(const std::vector<uint32_t>& words) {
    VMBuffer* buffer = MakeBuffer(words);
    std::string out = Disassemble(buffer);
    delete buffer;
    return out;
  }

  VMErrorHook previousHook = nullptr;
};

// Word builders.
inline uint32_t W(uint32_t op, uint32_t t1, uint32_t t2 = 0, uint32_t field = 0) { return VM_Word(op, t1, t2, field); }
inline std::vector<uint32_t> PushD(double d) {
  uint32_t w[2];
  std::memcpy(w, &d, 8);
  return {W(VM_PUSH, VM_TYPE_DOUBLE), w[0], w[1]};
}
inline std::vector<uint32_t> PushL(int64_t l) {
  uint32_t w[2];
  std::memcpy(w, &l, 8);
  return {W(VM_PUSH, VM_TYPE_LONG), w[0], w[1]};
}
inline std::vector<uint32_t> PushI(int32_t i) { return {W(VM_PUSH, VM_TYPE_INT), static_cast<uint32_t>(i)}; }
inline std::vector<uint32_t> PushB(int32_t b) { return {W(VM_PUSH, VM_TYPE_BOOL), static_cast<uint32_t>(b)}; }
inline std::vector<uint32_t> PushS(uint32_t index) { return {W(VM_PUSH, VM_TYPE_STRING), index}; }
inline std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace bytecodetest
