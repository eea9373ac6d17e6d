// The bytecode interpreter as code execution and error reporting see it: the state of one execution,
// the call frame a script call keeps on the value stack, the running execution, and the entry point.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"

class CInstance;
class CVariableList;
class VMBuffer;

// What a script call saves on the value stack. A frame whose bytecode is null belongs to no script
// call: the call-stack walkers stop there.
struct VMCallFrame {
  int32_t pc;             // the caller's next instruction
  int32_t argumentCount;  // the caller's argument count
  int32_t frameOffset;    // the caller's frame, as its distance from the end of the stack region
  CInstance* self;
  CInstance* other;
  VMBuffer* bytecode;
  VMBuffer* debugInfo;
  const char* text;
  const char* name;
  CVariableList* locals;
  SValue savedArguments[16];
};

// The state of one bytecode execution.
struct VMExecContext {
  uint8_t* stackBase;     // lowest address of the current stack region
  CVariableList* locals;  // the running code's locals (scope -7)
  CInstance* self;
  CInstance* other;
  uint32_t* code;         // the running bytecode's words
  uint8_t* frame;         // the current VMCallFrame, or the stack top at depth 0
  VMBuffer* bytecode;
  const char* name;
  VMBuffer* debugInfo;
  const char* text;
  int32_t stackSize;      // bytes in the current region
  int32_t pc;             // byte offset of the next instruction
  int32_t depth;          // script frames above the code VM_Exec started
  int32_t codeSize;
};

// The execution running now, or null.
VMExecContext* VM_CurrentContext();
void VM_SetCurrentContext(VMExecContext* context);

// Runs bytecode to its end; a value left on top of the stack becomes the result.
void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, SValue* result,
             VMBuffer* debugInfo, const char* text);
