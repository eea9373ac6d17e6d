// Breakpoints, single stepping and the in-memory error console. A breakpoint is kept by the buffer
// it belongs to and the byte offset of its instruction, never by a bare address: it is checked
// against the buffer's decoded instructions when it is added, each word is compared with what is
// expected before it is written, and a buffer that goes away takes its breakpoints with it. While
// armed, the code word holds the break word (what the debugger and data files see) and the decoded
// instruction is the breakpoint stop.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/code/Code.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kSlots = 256;
constexpr int32_t kUsableSlots = 255;

struct Breakpoint {
  const VMBuffer* buffer;  // null: a free slot
  int32_t offset;
  uint32_t savedWord;
  bool opPatched;
  VMOp savedOp;
};

struct StepState {
  int32_t kind = VM_STEP_NONE;
  int32_t originLine = -1;
  const char* originText = nullptr;
  int32_t originDepth = 0;
};

struct DebugState {
  Breakpoint slots[kSlots];
  int32_t held = 0;  // slots with a buffer: while none has, freeing a buffer need not look at them
  StepState step;
};
DebugState gDebug;

// A step pending or a breakpoint held, mirrored in the word of the run's watchers.
void noteWatching() { Runner_Settings().debuggerWatching = gDebug.held > 0 || gDebug.step.kind >= 0; }

uint32_t* wordOf(const Breakpoint& b) { return b.buffer->data + b.offset / 4; }

bool inside(const Breakpoint& b) {
  return b.buffer && b.buffer->data && b.offset >= 0 && b.offset % 4 == 0 && b.offset < b.buffer->size;
}

VMOp* decodedOp(const Breakpoint& b) {
  VMProgram* program = b.buffer->program;
  if (!program || program->refused) return nullptr;
  int32_t index = program->opAtWord[b.offset / 4];
  return index >= 0 ? &program->ops[index] : nullptr;
}

void arm(Breakpoint& b) {
  if (!inside(b)) return;
  uint32_t* word = wordOf(b);
  if (*word != b.savedWord && *word != VM_BREAK_WORD) return;  // the code changed underneath
  *word = VM_BREAK_WORD;
  VMOp* op = decodedOp(b);
  if (op && !b.opPatched && op->kind != K_BREAKPOINT) {
    VM_Unfuse(b.buffer->program);
    b.savedOp = *op;
    op->kind = K_BREAKPOINT;
    b.opPatched = true;
  }
}

void disarm(Breakpoint& b) {
  if (!inside(b)) return;
  uint32_t* word = wordOf(b);
  if (*word == VM_BREAK_WORD) *word = b.savedWord;
  VMOp* op = decodedOp(b);
  if (op && b.opPatched) *op = b.savedOp;
  b.opPatched = false;
}

int32_t find(const VMBuffer* buffer, int32_t offset) {
  for (int32_t i = 0; i < kUsableSlots; ++i)
    if (gDebug.slots[i].buffer == buffer && gDebug.slots[i].offset == offset) return i;
  return -1;
}

}  // namespace

bool VM_AddBreakpoint(const CCode* code, int32_t offset) {
  if (!code || !code->bytecode) return false;
  VMBuffer* buffer = code->bytecode;
  if (find(buffer, offset) >= 0) return true;
  VMProgram* program = VM_Decode(buffer, nullptr);
  if (!program || offset < 0 || offset % 4 != 0 || offset >= buffer->size || program->opAtWord[offset / 4] < 0)
    return false;
  for (int32_t i = 0; i < kUsableSlots; ++i) {
    Breakpoint& b = gDebug.slots[i];
    if (b.buffer) continue;
    b = Breakpoint{buffer, offset, buffer->data[offset / 4], false, VMOp{}};
    ++gDebug.held;
    noteWatching();
    return true;
  }
  return false;
}

void VM_RemoveBreakpoint(const CCode* code, int32_t offset) {
  if (!code || !code->bytecode) return;
  int32_t i = find(code->bytecode, offset);
  if (i < 0) return;
  disarm(gDebug.slots[i]);
  gDebug.slots[i] = Breakpoint{};
  --gDebug.held;
  noteWatching();
}

void VM_ClearBreakpoints() {
  // Armed ones put their code back first, or the code would stop at a breakpoint nobody holds.
  VM_DisarmBreakpoints();
  for (Breakpoint& b : gDebug.slots) b = Breakpoint{};
  gDebug.held = 0;
  noteWatching();
}

void VM_ArmBreakpoints() {
  for (int32_t i = 0; i < kUsableSlots; ++i)
    if (gDebug.slots[i].buffer) arm(gDebug.slots[i]);
}

void VM_DisarmBreakpoints() {
  for (int32_t i = kUsableSlots - 1; i >= 0; --i)
    if (gDebug.slots[i].buffer) disarm(gDebug.slots[i]);
}

int32_t VM_BreakpointCount() { return gDebug.held; }

void VM_ForgetBreakpoints(const VMBuffer* buffer) {
  if (gDebug.held == 0) return;
  for (Breakpoint& b : gDebug.slots)
    if (b.buffer == buffer) {
      b = Breakpoint{};
      --gDebug.held;
    }
  noteWatching();
}

void VM_BreakpointStop(VMExecContext* context) {
  VM_ShowAliasedLocals(context);
  VM_DisarmBreakpoints();
  const VMDebugHooks& hooks = VM_DebugHooks();
  if (hooks.serverRunning && hooks.serverRunning() && hooks.waitWhilePaused) hooks.waitWhilePaused(context);
}

void VM_SetStep(int32_t kind, int32_t originLine, const char* originText, int32_t originDepth) {
  gDebug.step = StepState{kind, originLine, originText, originDepth};
  noteWatching();
}

void VM_StepFromContext(int32_t kind, const VMExecContext* context) {
  if (!context) {
    VM_SetStep(kind, -1, nullptr, 0);
    return;
  }
  VM_SetStep(kind, VM_LineOf(context->debugInfo, context->text, context->pc), context->text, context->depth);
}

int32_t VM_StepKind() { return gDebug.step.kind; }
const int32_t* VM_StepKindWord() { return &gDebug.step.kind; }
const int32_t* VM_BreakpointCountWord() { return &gDebug.held; }

bool VM_StepShouldStop(VMExecContext* context) {
  const StepState& step = gDebug.step;
  VM_FillNames(context);
  if (!context->text || !*context->text) return false;
  int32_t line = VM_LineOf(context->debugInfo, context->text, context->pc);
  if (context->text == step.originText && line == step.originLine) return false;
  bool stop = false;
  switch (step.kind) {
    case VM_STEP_INTO: stop = true; break;
    case VM_STEP_OUT: stop = context->depth <= step.originDepth && context->text != step.originText; break;
    default: stop = context->depth <= step.originDepth; break;
  }
  if (stop) {
    gDebug.step.kind = VM_STEP_NONE;
    noteWatching();
  }
  return stop;
}

int32_t VM_LineOf(const VMBuffer* debugInfo, const char* text, int32_t pc) {
  if (!debugInfo || !debugInfo->data || !text) return -1;
  const uint32_t* entry = nullptr;
  for (int32_t i = 0; i + 8 <= debugInfo->size; i += 8) {
    const uint32_t* e = debugInfo->data + i / 4;
    if (static_cast<int64_t>(e[0]) > pc) break;
    entry = e;
  }
  if (!entry) return -1;
  size_t length = std::strlen(text);
  size_t position = entry[1] < length ? entry[1] : length;
  int32_t line = 1;
  for (size_t i = 0; i < position; ++i) line += text[i] == '\n';
  return line;
}

namespace {
char gScratch[16384];
}  // namespace

TErrStreamConsole::TErrStreamConsole() : capacity(102400), text(static_cast<char*>(MEM_ALLOC(102400))) { text[0] = '\0'; }

TErrStreamConsole::~TErrStreamConsole() { MEM_FREE(text); }

void TErrStreamConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (format)
    std::vsnprintf(gScratch, sizeof gScratch, format, args);
  else
    gScratch[0] = '\0';
  va_end(args);
  size_t added = std::strlen(gScratch);
  size_t current = std::strlen(text);
  if (added + current + 2 >= static_cast<size_t>(capacity)) {
    capacity += static_cast<int32_t>(added) + 1024;
    MemoryManager::ResizeRef(text, static_cast<size_t>(capacity), __FILE__, __LINE__);
  }
  std::memcpy(text + current, gScratch, added + 1);
}
