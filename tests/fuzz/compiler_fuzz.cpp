// Compiles arbitrary text as a program and as an expression: no crash, no hang, every failure recorded
// as a compile error, and the tracked memory back where it was afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

BUILTIN(noOp) {}

// A few functions and constants, so that calls and constant scopes resolve.
void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Code_Function_Register("f", noOp, -1);
  Code_Function_Register("g", noOp, 2);
  Code_Function_Register("h", noOp, 0);
  Code_Constant_AddReal("global", -5);
  Code_Constant_AddReal("other", -2);
  Code_Constant_AddReal("obj", 3);
}

void compileOnce(const char* text, bool expression) {
  CCode* code = CCode::ConstructFromText(text, expression);
  bool ok = code->Compile("fuzz");
  if (ok != code->compiled) __builtin_trap();
  if (!ok && (!Error_Flag() || !Error_LastText())) __builtin_trap();
  delete code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = 0;

  int64_t bytes = MemoryManager::TotalBytes();
  int64_t blocks = MemoryManager::TotalBlocks();
  compileOnce(text.get(), false);
  compileOnce(text.get(), true);
  // A globalvar declaration takes effect as it compiles: the globals and their flags go with the names.
  Variable_Free();
  Error_FreeState();
  if (MemoryManager::TotalBytes() != bytes || MemoryManager::TotalBlocks() != blocks) __builtin_trap();
  return 0;
}
