// The bytecode interpreter: the state of one execution, the call frame a script call keeps, the
// running execution, the entry points, execution errors, the locals pool, breakpoints and single
// stepping for the debugger, and the console that collects an error report in memory.
//
// A buffer's words are checked once, at its first run (or when the loader binds them), and refused
// when anything in them could make the interpreter read or write outside what they own; a refused
// buffer never runs, its execution reports "Bytecode of <name> refused: <reason>".
#pragma once
#include <cstdint>

#include "engine/code/Code_Arguments.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"

class CCode;
class CInstance;
class CVariableList;
class VMBuffer;

// What a script call saves. A frame whose bytecode is null belongs to no script call: the call-stack
// walkers stop there.
struct VMCallFrame {
  int32_t pc;             // the caller's next instruction
  int32_t frameOffset;    // the caller's frame, as its distance from the end of the frame region
  CInstance* self;
  CInstance* other;
  VMBuffer* bytecode;
  VMBuffer* debugInfo;
  const char* text;
  const char* name;
  CVariableList* locals;
  // The caller's arguments and their count. A caller that is itself a script call keeps its own
  // arguments here while it runs (they are Code_ArgumentsInUse() then); the outermost code's are
  // copied here when the frame's names are filled (VM_FillNames).
  SArgumentSlots arguments;
  // Nonzero for the call of a script that a built-in runs by index (script_execute) entered as a frame:
  // what the callee shows of the call stack (an error report, the debugger) ends at it, as a nested
  // execution's does. Its names may be filled later than its caller's (VM_FillNames fills them).
  int32_t enteredByIndex;
};

// The state of one bytecode execution. The frames of its script calls lie in the region from
// stackBase, stackSize bytes long; frame is the innermost one (the region's end - 16 at depth 0).
// pc is the byte offset of the instruction being run, kept up to date wherever an error can be
// reported or the debugger can look; code and codeSize follow bytecode when VM_CurrentContext hands
// the context out. Script calls record only the code they run: bytecode, debugInfo, text and name,
// and the same four with pc and frameOffset in the frames, hold for depth namedDepth and the frames up
// to it, and are filled for the rest when VM_CurrentContext hands the context out or the debugger
// stops.
struct VMExecContext {
  uint8_t* stackBase;
  CVariableList* locals;  // the running code's locals (scope -7); null until written in code that has none
  CInstance* self;
  CInstance* other;
  uint32_t* code;         // the running bytecode's words
  uint8_t* frame;
  VMBuffer* bytecode;
  const char* name;
  VMBuffer* debugInfo;
  const char* text;
  int32_t stackSize;
  int32_t pc;
  int32_t depth;          // script frames above the code VM_Exec started
  int32_t codeSize;
  int32_t namedDepth;     // at most depth
  SArgumentSlots* arguments;  // the outermost code's argument slots (its script calls' are Code_ArgumentsInUse())
};

// The execution running now, or null.
VMExecContext* VM_CurrentContext();
void VM_SetCurrentContext(VMExecContext* context);

// Runs bytecode to its end; a value left on top of the stack becomes the result (released first).
void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, SValue* result,
             VMBuffer* debugInfo, const char* text);
// Runs a code's bytecode as Code_Execute does: the error flag cleared, the run a profiled item while the
// profiler is on; always true (the interpreter reports its own errors). A null result drops the value.
bool VM_ExecCode(CInstance* self, CInstance* other, const CCode* code, SValue* result);
// Tells the interpreter that looking id up in the world in use gives instance now, and that it is not
// destroyed: reads and writes through that id take it without the lookup while the world's id changes and
// destroy marks stay (a world without those words keeps nothing).
void VM_NoteInstanceOfId(int32_t id, CInstance* instance);
// Runs a context that the caller filled (name, self, other, bytecode, debugInfo, text; the rest is
// set here), as the debugger's watch evaluation does.
void VM_Interpret(VMExecContext* context, SValue* result);

// Checks a buffer's words now (the loader calls it when it binds code of the data file); false with
// the reason when they are refused.
bool VM_CheckBytecode(VMBuffer* buffer, const char** why);
// Drops everything the interpreter keeps for a buffer that is going away (its decoded form and its
// breakpoints).
void VM_ForgetBuffer(VMBuffer* buffer);

// The locals pool: the next list (cleared), and giving the newest one back.
CVariableList* VM_NewLocals();
void VM_ReleaseLocals();

// An execution error of an instruction: the fatal report, then the process ends with code -1. While
// the debugger evaluates an expression it only sets the error flag; with a hook installed the text
// goes to the hook. In both cases the execution ends at once, its frames unwound.
void VM_Error(VMExecContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
using VMErrorHook = void (*)(const char* message);
// Installs a hook (null removes it); returns the previous one.
VMErrorHook VM_SetErrorHook(VMErrorHook hook);

// The start-up step "VM Init": clears the breakpoint table and the counters.
void VM_Init();

// Replaces the message pump (null puts ProcessMessages back); for tests.
void VM_SetMessagePump(void (*pump)());
// Ends the running executions at their next pump of the messages (every 4096th branch), unwinding
// their frames as an execution error does.
void VM_RequestStop();

// Breakpoints, addressed by code object and byte offset of an instruction. At most 255 exist at a
// time; adding one twice, removing one that is not set and going beyond 255 do nothing. Adding
// checks that the offset is an instruction of the code's bytecode; arming and disarming check each
// word against what they expect before writing it, so code that changed underneath is left alone.
bool VM_AddBreakpoint(const CCode* code, int32_t offset);
void VM_RemoveBreakpoint(const CCode* code, int32_t offset);
void VM_ClearBreakpoints();
void VM_ArmBreakpoints();
void VM_DisarmBreakpoints();
int32_t VM_BreakpointCount();

// The debugger's side: whether its server runs, its wait while paused (it returns when the user
// resumes or sets a step) and its poll. Null entries do nothing; a stop without a running server
// only runs the instruction under the breakpoint.
struct VMDebugHooks {
  bool (*serverRunning)();
  void (*waitWhilePaused)(VMExecContext* context);
  void (*update)();
};
void VM_SetDebugHooks(const VMDebugHooks* hooks);

// Single stepping: kind -1 none, 0 into, 1 over, 2 out. The step begins at the running context's
// current line (or, without one, at line -1 of no text at depth 0).
enum VMStepKind : int32_t { VM_STEP_NONE = -1, VM_STEP_INTO = 0, VM_STEP_OVER = 1, VM_STEP_OUT = 2 };
void VM_SetStep(int32_t kind, int32_t originLine, const char* originText, int32_t originDepth);
void VM_StepFromContext(int32_t kind, const VMExecContext* context);
int32_t VM_StepKind();
// The source line of a code position: the last debug entry at or below pc, then its line in text;
// -1 without debug words or text.
int32_t VM_LineOf(const VMBuffer* debugInfo, const char* text, int32_t pc);

// Collects console output in memory (the text of one error report). Starts with 102,400 bytes and
// grows by what it needs plus 1024.
class TErrStreamConsole final : public tagIConsole {
 public:
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
  bool Init() override { return true; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  int32_t capacity;
  char* text;
};
