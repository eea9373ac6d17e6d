// The interpreter's entry points and its dispatch loop. Each buffer is checked and decoded once
// (Code_Decode.cpp); the loop then runs the decoded instructions with one indirect jump each, values
// unboxed in 16-byte slots, locals reached through a per-call cache of their list nodes, and script
// calls made without leaving the loop. Frames of script calls lie in a region of their own in the
// layout the error reports walk.
#include "engine/code/Code_Interpreter.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/VM_Entry.h"
#include "engine/code/Extension.h"
#include "engine/code/Script.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Profiler/Profiler.h"

namespace {

// A built-in call while the call trace is on or a debugger profiles (out of the dispatch loop): traced,
// and timed as a profiled item.
[[gnu::noinline]] void callApart(SBuiltInFunction* entry, int32_t id, SValue& value, VMExecContext* cx, int32_t n,
                                 SValue* args, bool trace) {
  if (trace) DebugConsole->Output("func call = %s\n", entry->name);
  if (!ProfilerActive()) {
    entry->fn(value, cx->self, cx->other, n, args);
    return;
  }
  CProfiler::Enter(kProfileBuiltIn, id);
  entry->fn(value, cx->self, cx->other, n, args);
  if (ProfilerActive()) CProfiler::Leave();
}

constexpr int32_t kFrameTail = 16;                    // the region's end - 16 is the frame of depth 0
constexpr size_t kMaxStackBytes = 16u << 20;          // value stack or frame region beyond this overflows
constexpr int32_t kMaxNestedExecutions = 256;         // executions started from built-ins inside executions

// What the loop keeps per script call, beside what the error reports read.
struct Frame {
  VMCallFrame call;         // its names, pc and frameOffset are filled on demand (see VMExecContext)
  CCode* code;              // the code the call runs
  VMProgram* program;       // the caller's
  const VMOp* resume;       // the caller's next op (its call op is the one before)
  VMSlot* result;           // the caller's result slot (moved with the value stack when it grows)
  VMSlot* base;             // the caller's stack base, where its local cache lies (the same)
  int32_t savedHigh;        // the argument slots in use at the call: only those were saved
};

// Copies a value's bytes field by field. Handlers store a payload and a kind apart; reading them back
// with loads of the same sizes lets the processor forward a value that was just stored instead of
// waiting for the stores to reach the cache, which one wide load of the whole value makes it do.
[[gnu::always_inline]] inline void copyFields(SValue* to, const SValue* from) {
  uint64_t bits;
  uint32_t extra, kind;
  std::memcpy(&bits, &from->value, 8);
  extra = from->extra;
  kind = from->kind;
  asm("" : "+r"(bits), "+r"(extra), "+r"(kind));  // kept as three moves, not merged into one
  std::memcpy(&to->value, &bits, 8);
  to->extra = extra;
  to->kind = kind;
}

// Gives the argument slots back as they were at a call: the callee's slots in use are released, the
// caller's saved ones put back and the rest cleared to zero bytes.
[[gnu::always_inline]] inline void restoreArguments(SArgumentSlots* arguments, const Frame* f) {
  SValue* slots = arguments->slots;
  int32_t high = arguments->high;
  if (high <= 1 && f->savedHigh <= 1) {
    // At most one slot in use on either side: the common call of a script with one argument or none.
    // The call saved slot 0 whatever its use, and a slot out of use holds zero bytes, which need no
    // release and come back as they were.
    uint32_t kind = slots[0].kind & VALUE_KIND_MASK;
    if (kind == KIND_STRING || kind == KIND_ARRAY) Value_Free(&slots[0]);
    slots[0] = f->call.savedArguments[0];  // whole: it was saved whole
    arguments->high = f->savedHigh;
    arguments->count = f->call.argumentCount;
    return;
  }
  for (int32_t i = 0; i < high; ++i) {
    uint32_t kind = slots[i].kind & VALUE_KIND_MASK;
    if (kind == KIND_STRING || kind == KIND_ARRAY) Value_Free(&slots[i]);
  }
  for (int32_t i = 0; i < f->savedHigh; ++i) copyFields(&slots[i], &f->call.savedArguments[i]);
  for (int32_t i = f->savedHigh; i < high; ++i) slots[i] = SValue{};
  arguments->high = f->savedHigh;
  arguments->count = f->call.argumentCount;
}

// A growable block that keeps its contents at its upper end, so offsets from the end survive growth.
struct Region {
  uint8_t* base = nullptr;
  size_t size = 0;
  uint8_t* end() const { return base + size; }
  // Grows to at least need bytes (doubling); false when that would pass the limit. *shift: how far
  // the contents moved, in bytes.
  bool grow(size_t need, uintptr_t* shift = nullptr) {
    size_t newSize = size ? size : 16384;
    while (newSize < need) newSize *= 2;
    if (newSize > kMaxStackBytes) return false;
    if (newSize == size) return true;
    auto* block = static_cast<uint8_t*>(std::malloc(newSize));
    if (!block) return false;
    if (base) std::memcpy(block + newSize - size, base, size);
    if (shift) *shift = reinterpret_cast<uintptr_t>(block + newSize) - reinterpret_cast<uintptr_t>(base + size);
    std::free(base);
    base = block;
    size = newSize;
    return true;
  }
};

// The two regions of one execution level, reused by the next execution at that level.
struct Level {
  Region values;
  Region frames;
};

struct LocalsPool {
  CVariableList** lists = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

struct InterpreterState {
  VMExecContext* running = nullptr;
  VMErrorHook errorHook = nullptr;
  void (*pump)() = nullptr;
  uint32_t branches = 0;
  bool stopRequested = false;
  Level levels[kMaxNestedExecutions];
  int32_t nesting = 0;
  LocalsPool locals;
  VMDebugHooks debug{};
  uint64_t generation = 1;  // buffers forgotten, plus one: what a script call found holds while it stays
  // The variable list last asked of the world, and for which instance, while the lists' change count
  // stays: every access of one code run mostly asks for the same instance's list.
  CInstance* listOwner = nullptr;
  CVariableList* ownerList = nullptr;
  uint64_t listChanges = 0;
};
InterpreterState gVM;

// The words every run of a code reads, found once: none of them ever moves.
struct EntryWords {
  bool* errorFlag;
  const bool* profiling;
  const uint8_t* callTrace;
  const int32_t* stepKind;
  SArgumentSlots* arguments;
  SBuiltInFunction* const* builtIns;  // the built-in table's address
  BuiltInRealForm* const* realForms;  // and that of the real forms beside it
  int32_t* currentBuiltIn;
};
inline const EntryWords& entryWords() {
  static const EntryWords words{Error_FlagWord(),      Profiler_ActiveWord(),     &Runner_Settings().callTrace,
                                VM_StepKindWord(),     Code_ArgumentsInUse(),     Code_Function_TableWord(),
                                Code_Function_RealFormsWord(), VM_CurrentBuiltInWord()};
  return words;
}
inline bool stepPending() { return *entryWords().stepKind >= 0; }

// VM_NewLocals and VM_ReleaseLocals for a script call, without a call while the pool's next list is
// there and empty.
inline CVariableList* newLocals() {
  LocalsPool& pool = gVM.locals;
  CVariableList* list = pool.count < pool.capacity ? pool.lists[pool.count] : nullptr;
  if (!list || list->count > 0) return VM_NewLocals();
  ++pool.count;
  return list;
}
inline void releaseLocals() {
  LocalsPool& pool = gVM.locals;
  if (pool.count == 0) return;
  CVariableList* list = pool.lists[--pool.count];
  if (list->count > 0) list->ClearLocals();
}

// The return from the call of frame f, whose names were filled: the caller's come back.
inline void leaveNames(VMExecContext* cx, const Frame* f) {
  cx->bytecode = f->call.bytecode;
  cx->debugInfo = f->call.debugInfo;
  cx->text = f->call.text;
  cx->name = f->call.name;
  --cx->namedDepth;
}

// The call trace's line for a script call.
[[gnu::noinline]] void traceCall(const CCode* code) {
  DebugConsole->Output("script call = %s\n", code->name ? code->name : "");
}

void pumpMessages() {
  if (gVM.pump) gVM.pump();
  else ProcessMessages();
  if (gVM.debug.update && gVM.debug.serverRunning && gVM.debug.serverRunning()) gVM.debug.update();
}

// Releases the slots of a cleanup record from base downwards; skip drops that many entries from the
// record's top (values already moved away).
void releaseRecord(const VMProgram* program, int32_t record, VMSlot* base, int32_t skip) {
  if (record < 0 || !program->cleanups || program->cleanups[record] == 0xFF) return;
  const uint8_t* types = program->cleanups + record;
  int32_t n = 0;
  while (types[n] != 0xFF) ++n;
  n -= skip;
  VMSlot* slot = base;
  for (int32_t k = 0; k < n; ++k) {
    uint8_t t = types[k];
    if (t == VM_TYPE_ENV) {
      slot -= 2;
      MEM_FREE(slot[0].pair.first);  // the collected list of the list form
    } else {
      slot -= 1;
      VM_ReleaseSlot(t, slot);
    }
  }
}

}  // namespace

void VM_FillNames(VMExecContext* cx) {
  if (!cx || cx->namedDepth >= cx->depth) return;
  uint8_t* framesEnd = cx->stackBase + cx->stackSize;
  for (int32_t depth = cx->namedDepth + 1; depth <= cx->depth; ++depth) {
    auto* f = reinterpret_cast<Frame*>(framesEnd - kFrameTail - static_cast<size_t>(depth) * sizeof(Frame));
    f->call.pc = f->resume->pc;
    f->call.frameOffset = kFrameTail + (depth - 1) * static_cast<int32_t>(sizeof(Frame));  // frames lie next to each other
    f->call.bytecode = cx->bytecode;
    f->call.debugInfo = cx->debugInfo;
    f->call.text = cx->text;
    f->call.name = cx->name;
    cx->bytecode = f->code->bytecode;
    cx->debugInfo = f->code->debugInfo;
    cx->text = f->code->text;
    cx->name = f->code->name;
  }
  cx->namedDepth = cx->depth;
}

VMExecContext* VM_CurrentContext() {
  // A script call switches only the code; the names, words and size are taken from it here.
  VMExecContext* cx = gVM.running;
  VM_FillNames(cx);
  if (cx && cx->bytecode) {
    cx->code = cx->bytecode->data;
    cx->codeSize = cx->bytecode->size;
  }
  return cx;
}
void VM_SetCurrentContext(VMExecContext* context) { gVM.running = context; }
void VM_SetMessagePump(void (*pump)()) { gVM.pump = pump; }
void VM_RequestStop() { gVM.stopRequested = true; }
void VM_SetDebugHooks(const VMDebugHooks* hooks) { gVM.debug = hooks ? *hooks : VMDebugHooks{}; }
const VMDebugHooks& VM_DebugHooks() { return gVM.debug; }

VMErrorHook VM_SetErrorHook(VMErrorHook hook) {
  VMErrorHook old = gVM.errorHook;
  gVM.errorHook = hook;
  return old;
}

void VM_Error(VMExecContext* context, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  if (format)
    std::vsnprintf(message, sizeof message, format, args);
  else
    message[0] = '\0';
  va_end(args);
  if (context) gVM.running = context;
  if (Error_DebuggerEvaluating()) {
    Error_SetFlag();
    return;
  }
  if (gVM.errorHook) {
    Error_SetFlag();
    gVM.errorHook(message);
    return;
  }
  Error_ShowRuntime(message, true);
  std::exit(-1);
}

CVariableList* VM_NewLocals() {
  LocalsPool& pool = gVM.locals;
  if (pool.count == pool.capacity) {
    int32_t capacity = pool.capacity ? pool.capacity * 2 : 16;
    auto* grown = static_cast<CVariableList**>(std::calloc(static_cast<size_t>(capacity), sizeof(CVariableList*)));
    if (pool.lists) std::memcpy(grown, pool.lists, sizeof(CVariableList*) * static_cast<size_t>(pool.capacity));
    std::free(pool.lists);
    pool.lists = grown;
    pool.capacity = capacity;
  }
  CVariableList*& list = pool.lists[pool.count++];
  // The pool's lists live until shut-down, outside the tracked totals of any one run.
  if (!list) {
    list = ::new (std::malloc(sizeof(CVariableList))) CVariableList();
    list->KeepOutsideTotals();
  } else if (list->count > 0) list->ClearLocals();
  return list;
}

void VM_ReleaseLocals() {
  LocalsPool& pool = gVM.locals;
  if (pool.count == 0) return;
  CVariableList* list = pool.lists[--pool.count];
  if (list->count > 0) list->ClearLocals();
}

void VM_Init() {
  VM_ClearBreakpoints();
  gVM.branches = 0;
}

VMProgram* VM_Decode(VMBuffer* buffer, const char** why) {
  if (!buffer) return nullptr;
  if (!buffer->program) {
    // The words are decoded as the code's own: armed breakpoints are taken out for the moment.
    bool armed = VM_BreakpointCount() > 0;
    if (armed) VM_DisarmBreakpoints();
    buffer->program = VM_DecodeWords(buffer, why);
    if (armed) VM_ArmBreakpoints();
  }
  if (why) *why = buffer->program->why;
  return buffer->program->refused ? nullptr : buffer->program;
}

bool VM_CheckBytecode(VMBuffer* buffer, const char** why) { return VM_Decode(buffer, why) != nullptr; }

void VM_ForgetBuffer(VMBuffer* buffer) {
  // Whatever a script call found may have been this buffer's code: every call looks again.
  ++gVM.generation;
  VM_ForgetBreakpoints(buffer);
  VM_FreeProgram(buffer->program);
  buffer->program = nullptr;
}

namespace {

// One run of the loop over a context whose code, self, other and names are set.
class Machine {
 public:
  Machine(VMExecContext* context, Level* level)
      : m_context(context), m_level(level), m_arguments(entryWords().arguments) {}
  Machine(VMExecContext* context, Level* level, SArgumentSlots* arguments)
      : m_context(context), m_level(level), m_arguments(arguments) {}
  void Run(SValue* result);
  // Runs a program already decoded from the context's bytecode.
  void Run(SValue* result, VMProgram* program);

 private:
  VMSlot* valuesEnd() const { return m_valuesEnd; }
  uint8_t* framesEnd() const { return m_framesEnd; }
  // Takes the regions' bounds again after either moved.
  void regionsMoved() {
    m_valuesBase = reinterpret_cast<VMSlot*>(m_level->values.base);
    m_valuesEnd = reinterpret_cast<VMSlot*>(m_level->values.end());
    m_framesBase = m_level->frames.base;
    m_framesEnd = m_level->frames.end();
  }
  Frame* frameAt(int32_t depth) const {
    return reinterpret_cast<Frame*>(framesEnd() - kFrameTail - static_cast<size_t>(depth) * sizeof(Frame));
  }
  // Makes room for slotsBelow slots below sp (and 8 more); the frames up to depth follow the stack
  // when it moves.
  bool ensureValues(VMSlot*& sp, VMSlot*& base, int64_t slotsBelow, int32_t depth);
  bool ensureFrames(int32_t depth);
  // Grows the regions for a run of program at depth 0; false when they would pass the limit.
  [[gnu::noinline]] bool makeRoom(const VMProgram* program);
  [[gnu::noinline]] void Loop(SValue* result, VMProgram* program, VMSlot* sp, VMSlot* base,
                              int32_t savedArgumentCount);
  void unwind(VMProgram* program, const VMOp* op, VMSlot* sp, VMSlot* base);
  // Looks up what a script call op runs after buffers were forgotten: 0 with target filled, 1 for a
  // script without code (nothing kept), -1 after a reported error.
  [[gnu::noinline]] int32_t findTarget(const VMOp* op, VMCallTarget* target);
  // Grows the regions for a script call op of callee; false after the overflow was shown.
  [[gnu::noinline]] bool roomForCall(VMSlot*& sp, VMSlot*& base, const VMProgram* callee, const VMOp* op);
  void stackOverflow();

  VMExecContext* m_context;
  Level* m_level;
  SArgumentSlots* m_arguments;
  VMSlot* m_valuesBase = nullptr;
  VMSlot* m_valuesEnd = nullptr;
  uint8_t* m_framesBase = nullptr;
  uint8_t* m_framesEnd = nullptr;
};

bool Machine::ensureValues(VMSlot*& sp, VMSlot*& base, int64_t slotsBelow, int32_t depth) {
  int64_t free = sp - reinterpret_cast<VMSlot*>(m_level->values.base);
  if (free >= slotsBelow + 8) return true;
  VMSlot* end = reinterpret_cast<VMSlot*>(m_level->values.end());
  int64_t spOff = end - sp, baseOff = end - base;
  size_t need = static_cast<size_t>(spOff + slotsBelow + 64) * sizeof(VMSlot);
  uintptr_t shift = 0;
  if (!m_level->values.grow(need, &shift)) return false;
  regionsMoved();
  // The region keeps its contents at its end: every slot kept its distance from the end.
  VMSlot* moved = valuesEnd();
  for (int32_t d = 1; d <= depth; ++d) {
    Frame* f = frameAt(d);
    f->result = reinterpret_cast<VMSlot*>(reinterpret_cast<uintptr_t>(f->result) + shift);
    f->base = reinterpret_cast<VMSlot*>(reinterpret_cast<uintptr_t>(f->base) + shift);
  }
  sp = moved - spOff;
  base = moved - baseOff;
  return true;
}

bool Machine::ensureFrames(int32_t depth) {
  size_t need = kFrameTail + static_cast<size_t>(depth + 1) * sizeof(Frame);
  if (m_level->frames.size >= need) return true;
  if (!m_level->frames.grow(need)) return false;
  regionsMoved();
  m_context->stackBase = m_level->frames.base;
  m_context->stackSize = static_cast<int32_t>(m_level->frames.size);
  m_context->frame = reinterpret_cast<uint8_t*>(m_context->depth > 0 ? frameAt(m_context->depth) : nullptr);
  if (m_context->depth == 0) m_context->frame = framesEnd() - kFrameTail;
  return true;
}

int32_t Machine::findTarget(const VMOp* op, VMCallTarget* target) {
  VMExecContext* cx = m_context;
  cx->pc = op->pc;
  CScript* script = Script_Get(op->a);
  if (!script) {
    VM_Error(cx, "call to non-existent script\n");
    return -1;
  }
  CCode* code = script->code;
  if (!code || !code->bytecode) return 1;
  const char* why = nullptr;
  VMProgram* callee = VM_Decode(code->bytecode, &why);
  if (!callee) {
    VM_Error(cx, "Bytecode of %s refused: %s", code->name ? code->name : "<null>", why ? why : "");
    return -1;
  }
  *target = VMCallTarget{gVM.generation, code, callee};
  return 0;
}

bool Machine::roomForCall(VMSlot*& sp, VMSlot*& base, const VMProgram* callee, const VMOp* op) {
  m_context->pc = op->pc;
  if (ensureFrames(m_context->depth + 1) && ensureValues(sp, base, callee->stackNeed - 8, m_context->depth)) return true;
  stackOverflow();
  return false;
}

void Machine::stackOverflow() {
  VM_FillNames(m_context);
  Dialogs_MessageBox(m_context->name ? m_context->name : "", "Stack overflow...");
}

}  // namespace

namespace {

bool isLive(const SVariableHooks& world, CInstance* instance) {
  return instance && !world.isDestroyed(instance) && !world.isDeactivated(instance);
}

struct Collected {
  CInstance* small[2];
  CInstance** items = small;
  int32_t count = 0;
  int32_t capacity = 2;
  int32_t objectIndex = -1;  // -1: every instance; otherwise only those of this object index
  const SVariableHooks* world = nullptr;
  ~Collected() {
    if (items != small) std::free(items);
  }
  static bool add(CInstance* instance, void* context) {
    auto* c = static_cast<Collected*>(context);
    if (!isLive(*c->world, instance)) return true;
    if (c->objectIndex >= 0 && c->world->objectIndex(instance) != c->objectIndex) return true;
    if (c->count == c->capacity) {
      c->capacity *= 2;
      auto* grown = static_cast<CInstance**>(std::malloc(sizeof(CInstance*) * static_cast<size_t>(c->capacity)));
      std::memcpy(grown, c->items, sizeof(CInstance*) * static_cast<size_t>(c->count));
      if (c->items != c->small) std::free(c->items);
      c->items = grown;
    }
    c->items[c->count++] = instance;
    return true;
  }
};

// Begins a `with`: pushes its record below sp and gives the new top; *skip is set when there is
// nothing to visit; false after an error.
bool beginWith(VMExecContext* cx, int32_t target, VMSlot*& sp, bool* skip) {
  if (target == SCOPE_LOCAL || target == SCOPE_GLOBAL) {
    VM_Error(cx, target == SCOPE_LOCAL ? "Cannot use local in with statement" : "Cannot use global in with statement");
    return false;
  }
  CInstance* self = cx->self;
  CInstance* other = cx->other;
  sp -= 2;
  sp[1].pair.first = self;
  sp[1].pair.second = other;
  sp[0].pair.first = nullptr;
  sp[0].pair.second = nullptr;
  *skip = false;
  if (target == SCOPE_SELF || target == SCOPE_GLOBALVAR) {
    cx->other = self;
    return true;
  }
  if (target == SCOPE_OTHER) {
    cx->self = other;
    cx->other = self;
    return true;
  }
  const SVariableHooks& world = Variable_Hooks();
  if (target < 0 && target != SCOPE_ALL) {
    *skip = true;
    return true;
  }
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* instance = world.findInstance(target);
    if (!isLive(world, instance)) {
      *skip = true;
      return true;
    }
    cx->other = self;
    cx->self = instance;
    return true;
  }
  Collected c;
  c.world = &world;
  if (target == SCOPE_ALL) {
    world.forEachActive(Collected::add, &c);
  } else if (CObject* object = world.findObject(target)) {
    world.forEachOfObject(object, Collected::add, &c);
    c.objectIndex = target;
    world.forEachObjectChange(Collected::add, &c);
    world.forEachActivation(Collected::add, &c);
  }
  if (c.count == 0) {
    *skip = true;
    return true;
  }
  cx->other = self;
  if (c.count <= 2) {
    cx->self = c.items[0];
    sp[0].pair.second = c.count == 2 ? c.items[1] : nullptr;
    return true;
  }
  // The list form: null, then the first n-1 instances; the n-th is visited first.
  auto* list = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*) * static_cast<size_t>(c.count)));
  list[0] = nullptr;
  std::memcpy(list + 1, c.items, sizeof(CInstance*) * static_cast<size_t>(c.count - 1));
  sp[0].pair.first = list;
  sp[0].pair.second = list + c.count;
  cx->self = c.items[c.count - 1];
  return true;
}

// The next instance of a `with`: true with self set, or false after self and other were put back
// (the caller then drops the record's two slots).
bool nextWith(VMExecContext* cx, VMSlot* sp) {
  if (sp[0].pair.first) {
    auto** cursor = static_cast<CInstance**>(sp[0].pair.second) - 1;
    sp[0].pair.second = cursor;
    if (*cursor) {
      cx->self = *cursor;
      return true;
    }
    MEM_FREE(sp[0].pair.first);
  } else if (sp[0].pair.second) {
    cx->self = static_cast<CInstance*>(sp[0].pair.second);
    sp[0].pair.second = nullptr;
    return true;
  }
  cx->self = static_cast<CInstance*>(sp[1].pair.first);
  cx->other = static_cast<CInstance*>(sp[1].pair.second);
  return false;
}

// Ends a `with` at once; the caller drops its record's two slots.
void endWith(VMExecContext* cx, VMSlot* sp) {
  MEM_FREE(sp[0].pair.first);
  cx->self = static_cast<CInstance*>(sp[1].pair.first);
  cx->other = static_cast<CInstance*>(sp[1].pair.second);
}

// The cache of local nodes lies at the running code's stack base: the node of a local slot, or null
// until the local is first found.
[[gnu::always_inline]] inline SValue*& cached(VMSlot* base, int32_t slot) { return reinterpret_cast<SValue**>(base)[slot]; }

inline bool ownsNothing(uint32_t kind) { return kind != KIND_STRING && kind != KIND_ARRAY; }

// The variable list of the instance whose whole variable an access reaches directly: a variable of the
// lists (not a built-in one) of self, of other, or of self under the scope that means self unless the
// name is declared globalvar. Null for every other access, which goes the general way.
// The variable list of an instance (null for none), through the list last asked for.
inline CVariableList* listOf(CInstance* instance) {
  if (!instance) return nullptr;
  // A list is only ever taken from its instance by destroying it, which counts as a change.
  uint64_t changes = CVariableList::Changes();
  if (instance == gVM.listOwner && changes == gVM.listChanges) return gVM.ownerList;
  CVariableList* list = Variable_Hooks().variableList(instance);
  if (list) {
    gVM.listOwner = instance;
    gVM.ownerList = list;
    gVM.listChanges = changes;
  }
  return list;
}

inline CVariableList* instanceList(const VMExecContext* cx, int32_t target, int32_t id) {
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  if (target == SCOPE_SELF || (target == SCOPE_GLOBALVAR && !Variable_IsGlobalVar(id))) return listOf(cx->self);
  if (target == SCOPE_OTHER) return listOf(cx->other);
  return nullptr;
}

// The real an operand slot of a type holds: a d, or a v whose kind is real.
[[gnu::always_inline]] inline bool realOperand(uint32_t type, const VMSlot* slot, double* out) {
  if (type == VM_TYPE_DOUBLE) {
    *out = slot->d;
    return true;
  }
  if (type == VM_TYPE_VARIABLE && Value_Kind(&slot->v) == KIND_REAL) {
    *out = slot->v.value.real;
    return true;
  }
  return false;
}

// The list an element access reaches directly: the instance list of instanceList, or the global list for
// the global scope and for a globalvar name under the scope that means self. Null for every other access.
inline CVariableList* directList(const VMExecContext* cx, int32_t target, int32_t id) {
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  if (target == SCOPE_GLOBAL || (target == SCOPE_GLOBALVAR && Variable_IsGlobalVar(id))) return Variable_Globals();
  return instanceList(cx, target, id);
}

// The list of another instance than the last asked for, which becomes the last asked for.
[[gnu::noinline]] CVariableList* listOfAnother(CInstance* instance) { return listOf(instance); }

// directNode after its cache missed and the access must be resolved again.
[[gnu::noinline]] SVariableNode* directNodeMissed(const VMExecContext* cx, VMVarCache* cache, const void* owner,
                                                  uint64_t changes, int32_t target, int32_t id, bool add) {
  CVariableList* list = directList(cx, target, id);
  if (!list) return nullptr;
  int32_t position = cache->position;
  SVariableNode* node = add ? list->FindOrAddNear(id, &position) : list->FindNear(id, &position);
  if (node) *cache = VMVarCache{owner, node, changes, target, position, list == Variable_Globals()};
  return node;
}

// The node of the variable an access reaches directly (see directList), as the access's cache last found
// it while the same instance is asked for and no node can have moved since; else looked up (and added
// when `add`) and kept. Null when the access does not go directly or the variable is missing.
inline SVariableNode* directNode(const VMExecContext* cx, VMVarCache* cache, int32_t target, int32_t id, bool add) {
  const void* owner = target == SCOPE_OTHER ? static_cast<const void*>(cx->other)
                      : target == SCOPE_GLOBAL ? nullptr
                                               : static_cast<const void*>(cx->self);
  uint64_t changes = CVariableList::Changes();
  // Only a variable of the lists fills the cache with the change count (a built-in's entry keeps 0).
  if (cache->changes == changes && cache->target == target) {
    if (cache->owner == owner || cache->global) return cache->node;
    // Resolved as last time (nothing was declared globalvar since), for another instance: its list, most
    // often the one asked for last.
    auto* instance = static_cast<CInstance*>(const_cast<void*>(owner));
    CVariableList* list = instance == gVM.listOwner && changes == gVM.listChanges ? gVM.ownerList : listOfAnother(instance);
    if (!list) return nullptr;
    SVariableNode* node = add ? list->FindOrAddNear(id, &cache->position) : list->FindNear(id, &cache->position);
    if (node) {
      cache->owner = owner;
      cache->node = node;
    }
    return node;
  }
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  return directNodeMissed(cx, cache, owner, changes, target, id, add);
}

// The mark of an access's cache that holds a built-in variable's table entry (a target no access has).
constexpr int32_t kBuiltInEntry = INT32_MIN;

// The built-in variable entry a whole access of self or other reaches (with *instance the instance), or
// null for every other access, which goes the general way.
inline const SBuiltInVariable* builtInOf(const VMExecContext* cx, VMVarCache* cache, int32_t target, int32_t id,
                                         CInstance** instance) {
  if (id < 0 || id >= VARIABLE_LIST_MIN_ID) return nullptr;
  if (target == SCOPE_SELF || target == SCOPE_GLOBALVAR) *instance = cx->self;  // no built-in is a globalvar
  else if (target == SCOPE_OTHER) *instance = cx->other;
  else return nullptr;
  if (!*instance) return nullptr;
  // The table's entries never move: the entry found once stays the entry of this id, its functions read
  // when called.
  if (cache->target == kBuiltInEntry) return reinterpret_cast<const SBuiltInVariable*>(cache->node);
  const SBuiltInVariable* entry = Variable_GetBuiltIn(id);
  if (entry) *cache = VMVarCache{nullptr, reinterpret_cast<SVariableNode*>(const_cast<SBuiltInVariable*>(entry)), 0, kBuiltInEntry, 0, false};
  return entry;
}

// The element index row * stride + column of two reals, converted and wrapped as the instructions do.
inline int32_t index2d(const SValue* row, int32_t stride, const SValue* column) {
  auto r = static_cast<uint32_t>(Convert_RealToInt32(row->value.real));
  auto c = static_cast<uint32_t>(Convert_RealToInt32(column->value.real));
  return static_cast<int32_t>(r * static_cast<uint32_t>(stride) + c);
}

// The number a whole store of a built-in takes from the top slot of a type: a real value or a number of
// a typed slot; false for anything else (which the setter converts or refuses itself).
[[gnu::always_inline]] inline bool storedNumber(uint32_t type, const VMSlot* slot, double* out) {
  if (type == VM_TYPE_VARIABLE) {
    if (Value_Kind(&slot->v) != KIND_REAL) return false;
    *out = slot->v.value.real;
    return true;
  }
  return VM_SlotNumber(type, slot, out);
}

inline void releaseValue(SValue* v) {
  if (!ownsNothing(Value_Kind(v))) Value_Free(v);
}

// The element at index of an array value when it exists and owns nothing, so that a plain copy
// reads it; else null. As any read does, it makes the value the owner of a record that has none.
inline SValue* plainElement(SValue* holder, int32_t index) {
  if (Value_Kind(holder) != KIND_ARRAY || index < 0) return nullptr;
  SValueArray* record = holder->value.array;
  if (!record) return nullptr;
  int32_t row = index < VALUE_ARRAY_ROW_STRIDE ? 0 : index / VALUE_ARRAY_ROW_STRIDE;
  int32_t column = index - row * VALUE_ARRAY_ROW_STRIDE;
  if (row >= record->rowCount || column >= record->rows[row].length) return nullptr;
  SValue* element = &record->rows[row].elements[column];
  if (!ownsNothing(Value_Kind(element))) return nullptr;
  if (!record->owner) record->owner = holder;
  return element;
}

// The same for a write in place: only where the holder needs no copy of the record first.
inline SValue* plainElementForWrite(SValue* holder, int32_t index) {
  if (Value_Kind(holder) != KIND_ARRAY) return nullptr;
  SValueArray* record = holder->value.array;
  if (!record || (record->owner != holder && record->refCount != 1)) return nullptr;
  return plainElement(holder, index);
}

// The limit a counted loop's step tests its counter against: the constant its b holds, or for
// K_LOCAL_STEP_LOOP_LOCAL the real in the local whose slot the b holds (*local: that local, else null);
// false when that local holds no real.
[[gnu::always_inline]] inline bool stepLimit(VMSlot* base, const VMOp* step, double* limit, const SValue** local) {
  *local = nullptr;
  if (step->kind != K_LOCAL_STEP_LOOP_LOCAL) {
    *limit = step[4].x.d;
    return true;
  }
  const SValue* slot = cached(base, step[4].x.i);
  if (!slot || Value_Kind(slot) != KIND_REAL) return false;
  *local = slot;
  *limit = slot->value.real;
  return true;
}

// The element unless it owns something; out of line, so that the compiler keeps the real test before
// it apart instead of folding the two into the longer one.
[[gnu::noinline]] SValue* unlessOwning(SValue* element) { return ownsNothing(Value_Kind(element)) ? element : nullptr; }

// The element at a column of a record's first row when the row reaches it and the element owns nothing,
// else null. A record's rows block is null exactly while it has no row, so the block stands for the row
// count. A real element, the common one, is taken on a single test, which a caller's own test of the
// kind then repeats at no cost.
[[gnu::always_inline]] inline SValue* plainFirstRowElement(const SValueArray* record, int64_t column) {
  const SValueArrayRow* rows = record->rows;
  if (!rows || static_cast<int32_t>(column) >= rows->length) return nullptr;
  SValue* element = &rows->elements[column];
  if (Value_Kind(element) == KIND_REAL) [[likely]] return element;
  return unlessOwning(element);
}

// The column of a real index that falls in the first row, or -1. The processor's 64-bit truncating
// conversion gives the column without a sign extension; anything out of the first row, NaN included,
// fails the one unsigned test.
[[gnu::always_inline]] inline int64_t firstRowColumn(double index) {
  int64_t column = _mm_cvttsd_si64(_mm_set_sd(index));
  return static_cast<uint64_t>(column) < VALUE_ARRAY_ROW_STRIDE ? column : -1;
}

// An index outside the first row as the general lookup takes it: Convert_RealToInt32's truncation
// (INT32_MIN out of range).
inline int32_t realIndex(double index) { return _mm_cvttsd_si32(_mm_set_sd(index)); }

// The record of a holder whose whole kind word is KIND_ARRAY, else null. A holder carrying flag bits (a
// copy of a data structure's value) is left to the general way.
[[gnu::always_inline]] inline SValueArray* unflaggedRecord(const SValue* holder) {
  return holder->kind == KIND_ARRAY ? holder->value.array : nullptr;
}

// plainElement at an index given as a real: an index of the first row is reached without the row's
// division; any other goes the general way. The record's owner is claimed before the element is looked
// at: where no plain element is found, the general read that follows claims it all the same.
inline SValue* plainElementAtReal(SValue* holder, double index) {
  int64_t column = firstRowColumn(index);
  if (column < 0) [[unlikely]] return plainElement(holder, realIndex(index));
  SValueArray* record = unflaggedRecord(holder);
  if (!record) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = holder;
  return plainFirstRowElement(record, column);
}

// Whether a holder that is not its record's owner may still write in place: the only holder may, and it
// claims a record without owner (as the general write that follows a miss does).
[[gnu::noinline]] bool mayWriteAsOnlyHolder(SValueArray* record, SValue* holder) {
  if (record->refCount != 1) return false;
  if (!record->owner) record->owner = holder;
  return true;
}

// The same for a write in place, as plainElementForWrite.
inline SValue* plainElementForWriteAtReal(SValue* holder, double index) {
  int64_t column = firstRowColumn(index);
  if (column < 0) [[unlikely]] return plainElementForWrite(holder, realIndex(index));
  SValueArray* record = unflaggedRecord(holder);
  if (!record) return nullptr;
  if (__builtin_expect(record->owner != holder, 0) && !mayWriteAsOnlyHolder(record, holder)) return nullptr;
  return plainFirstRowElement(record, column);
}

// The slot at a column past the end of a holder's first row that the row's room already holds, where
// the holder writes in place; the row is lengthened to take it (the room between reads as real zeros).
// Null otherwise.
inline SValue* firstRowRoom(SValue* holder, int32_t column) {
  SValueArray* record = unflaggedRecord(holder);
  if (!record || (record->owner != holder && !mayWriteAsOnlyHolder(record, holder))) return nullptr;
  SValueArrayRow* row = record->rows;
  if (!row || column < row->length || column >= row->capacity) return nullptr;
  row->length = column + 1;
  return &row->elements[column];
}

// A value that owns nothing stored into a local's element of the first row where no plain slot takes it
// (an append, a new or shared array, an element that owns something): an append within the row's room
// at once, the rest as the general store does it; false, with nothing done, for an index outside the
// first row.
[[gnu::noinline]] bool writeElementApart(SValue* array, double index, const SValue* value) {
  if (!(index >= 0.0 && index < VALUE_ARRAY_ROW_STRIDE)) return false;
  int32_t column = static_cast<int32_t>(index);
  if (SValue* slot = firstRowRoom(array, column)) {
    slot->value = value->value;
    slot->kind = value->kind;
    return true;
  }
  SValue copy = *value;
  Value_WriteElement(array, &copy, column);
  return true;
}

// A local's value or element read the general way; false after a reported error.
bool readLocal(VMExecContext* cx, const VMOp* op, SValue* slot, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  Value_SetReal(value, 0.0);
  bool ok = slot ? Value_ReadElement(value, slot, index) : CVariableList::ReadMissing(value);
  if (ok) return true;
  Value_Free(value);
  cx->pc = op->pc;
  if (ArrayIndexError.failed)
    VM_Error(cx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
             ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
             SCOPE_LOCAL, Code_Variable_GetName(op->a), op->a, index);
  else
    VM_Error(cx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", SCOPE_LOCAL, Code_Variable_GetName(op->a),
             op->a, index);
  return false;
}

// A value stored into a local's element the general way (value is consumed); false after a
// reported error.
bool writeLocalElement(VMExecContext* cx, const VMOp* op, SValue* slot, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  Value_WriteElement(slot, value, index);
  Value_Free(value);
  if (!ArrayIndexError.failed) return true;
  cx->pc = op->pc;
  VM_Error(cx, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(op->a));
  return false;
}

// The sum of a text the stack owns (the left v) and a text (the right slot of a type), appended to the
// left one where it lies: the same new text the general add makes, without a block made and the left
// one freed. False, with nothing done, for any other operands.
[[gnu::noinline]] bool appendTextSum(uint32_t rightType, VMSlot* sp) {
  SValue* left = &sp[1].v;
  if (Value_Kind(left) != KIND_STRING || !left->value.text) return false;
  const char* more;
  if (rightType == VM_TYPE_STRING) more = sp[0].s;
  else if (rightType == VM_TYPE_VARIABLE && Value_Kind(&sp[0].v) == KIND_STRING) more = sp[0].v.value.text;
  else return false;
  VM_AppendText(left, more, more ? std::strlen(more) : 0);
  VM_ReleaseSlot(rightType, sp);
  left->kind = KIND_STRING;
  return true;
}

// A comparison of two reals by their difference, with the equality tolerance.
inline bool compareReal(uint32_t opcode, double diff) {
  double e = MathEpsilon;
  if (opcode == VM_SLT) return diff < -e;  // the loops' test, without the switch
  switch (opcode) {
    case VM_SLT: return diff < -e;
    case VM_SLE: return diff <= e;
    case VM_SEQ: return diff > -e && diff < e;
    case VM_SNE: return diff < -e || diff > e;
    case VM_SGE: return diff >= -e;
    default: return diff > e;
  }
}

// A typed value left as a code's result.
void takeResult(uint32_t type, VMSlot* slot, SValue* result) {
  if (!result) {
    VM_ReleaseSlot(type, slot);
    return;
  }
  Value_Free(result);
  VM_SlotToValue(type, slot, result);
}

int32_t cacheSlots(const VMProgram* program) { return program->cacheSlots; }

// x mod d for a real x and a non-zero d, as fmod gives it: a whole number within the exact range of a
// double divides as an integer, with the sign of the dividend (-0 included).
inline double realModInt(double x, int32_t d) {
  // The truncation gives INT32_MIN for a real out of range (and NaN), which the test then refuses: so
  // the narrower division never sees INT32_MIN % -1.
  int32_t whole = _mm_cvttsd_si32(_mm_set_sd(x));
  if (static_cast<double>(whole) == x && whole != INT32_MIN) {
    int32_t r = whole % d;  // the narrower division where it gives the same
    return r == 0 ? std::copysign(0.0, x) : static_cast<double>(r);
  }
  if (x >= -9007199254740992.0 && x <= 9007199254740992.0 && x == static_cast<double>(static_cast<int64_t>(x))) {
    int64_t r = static_cast<int64_t>(x) % d;
    return r == 0 ? std::copysign(0.0, x) : static_cast<double>(r);
  }
  return std::fmod(x, static_cast<double>(d));
}

}  // namespace

void Machine::unwind(VMProgram* program, const VMOp* op, VMSlot* sp, VMSlot* base) {
  (void)sp;
  VMExecContext* cx = m_context;
  releaseRecord(program, program->entryState[op - program->ops], base, 0);
  while (cx->depth > 0) {
    Frame* f = frameAt(cx->depth);
    int32_t callOp = static_cast<int32_t>(f->resume - 1 - f->program->ops);
    if (cx->locals) VM_ReleaseLocals();
    restoreArguments(m_arguments, f);
    cx->self = f->call.self;
    cx->other = f->call.other;
    cx->locals = f->call.locals;
    if (cx->namedDepth == cx->depth) leaveNames(cx, f);
    program = f->program;
    releaseRecord(program, program->entryState[callOp], f->base, f->resume[-1].b);
    --cx->depth;
  }
}

void Machine::Run(SValue* result) {
  VMExecContext* cx = m_context;
  const char* why = nullptr;
  VMProgram* program = VM_Decode(cx->bytecode, &why);
  if (!program) {
    VM_Error(cx, "Bytecode of %s refused: %s", cx->name ? cx->name : "<null>", why ? why : "");
    return;
  }
  Run(result, program);
}

inline void Machine::Run(SValue* result, VMProgram* program) {
  // A level's regions are made at its first run and only grow: most runs find room at once.
  size_t need = static_cast<size_t>(cacheSlots(program) + program->maxSlots + 8) * sizeof(VMSlot);
  if (m_level->values.size < need || m_level->frames.size < kFrameTail + sizeof(Frame)) [[unlikely]] {
    if (!makeRoom(program)) {
      stackOverflow();
      return;
    }
  }
  regionsMoved();
  VMSlot* sp = valuesEnd();
  // The loop's own copies: nothing takes their addresses, so they can stay in registers.
  Loop(result, program, sp, sp - cacheSlots(program), m_arguments->count);
}

bool Machine::makeRoom(const VMProgram* program) {
  if (!m_level->values.base) m_level->values.grow(16384);
  regionsMoved();
  VMSlot* sp = valuesEnd();
  VMSlot* base = sp - cacheSlots(program);
  bool framesFit = m_level->frames.size >= kFrameTail + sizeof(Frame);
  return ensureValues(sp, base, cacheSlots(program) + program->maxSlots, 0) && (framesFit || ensureFrames(0));
}

void Machine::Loop(SValue* result, VMProgram* program, VMSlot* sp, VMSlot* base,
                   int32_t savedArgumentCount) {
  VMExecContext* cx = m_context;
  if (program->cacheSlots > 0)
    std::memset(static_cast<void*>(base), 0, sizeof(VMSlot) * static_cast<size_t>(cacheSlots(program)));
  sp = base;
  cx->stackBase = m_level->frames.base;
  cx->stackSize = static_cast<int32_t>(m_level->frames.size);
  cx->frame = framesEnd() - kFrameTail;
  cx->depth = 0;
  cx->namedDepth = 0;
  cx->pc = 0;
  cx->locals = program->localCount ? VM_NewLocals() : nullptr;
  const VMOp* ops = program->ops;
  const VMOp* op = ops;
  // Below these a script call grows the regions: its frame and one more must fit below the caller's.
  const uint8_t* framesFloor = m_framesBase + 2 * sizeof(Frame);
  const VMSlot* valuesFloor = m_valuesBase;
  // The argument slots are reached through the member each time: a register held for them all through
  // the loop costs the other instructions more than the reloads cost the argument instructions.
  const EntryWords& words = entryWords();
  auto stepping = [&words] { return *words.stepKind >= 0; };
  bool trace = *words.callTrace != 0;
  bool rearm = false;
  bool failed = false;

  static const void* const normal[K_COUNT] = {
      &&L_PUSH_CONST, &&L_PUSH_STRING, &&L_PUSH_LOCAL, &&L_PUSH_GLOBAL, &&L_PUSH_VAR, &&L_POP_LOCAL,
      &&L_POP_VAR, &&L_POP_SWAP, &&L_DUP, &&L_CONV, &&L_CONV_V_B, &&L_BINARY, &&L_ADD_VV, &&L_ADD_IV,
      &&L_SUB_IV, &&L_ADD_II, &&L_COMPARE, &&L_CMP_IV, &&L_UNARY, &&L_CALL_BUILTIN, &&L_CALL_SCRIPT,
      &&L_RET, &&L_EXIT, &&L_POPZ, &&L_B, &&L_BT, &&L_BF, &&L_PUSHENV, &&L_POPENV, &&L_POPENV_BREAK,
      &&L_BREAKPOINT, &&L_INDEX_CHECK, &&L_NOP, &&L_ERROR, &&L_END, &&L_PUSH_LOCAL_TEXT, &&L_ADD_TEXT, &&L_CALL_EXTENSION, &&L_LOCAL_ADD_CONST, &&L_LOCAL_CMP_BRANCH,
      &&L_LOCAL_ADD_LOCAL, &&L_MUL_IV, &&L_MOD_IV, &&L_PUSH_ARGUMENT, &&L_CONV_V_I, &&L_CONV_I_V, &&L_LOAD_ELEMENT, &&L_STORE_ELEMENT, &&L_ARG_ADD_CONST, &&L_ARG_CMP_BRANCH, &&L_LOCAL_STEP_LOOP, &&L_LOCAL_ADD_ELEMENT, &&L_LOCAL_APPEND_TEXT, &&L_CONST_ADD, &&L_CONST_SUB, &&L_CONST_MUL, &&L_CONST_MOD, &&L_CONST_COMPARE, &&L_LOCAL_PLUS_CONST, &&L_LOCAL_TIMES_CONST, &&L_LOCAL_TO_ELEMENT,
      &&L_LOCAL_STEP_LOOP_LT, &&L_ARG_CMP_BRANCH_LT, &&L_LOOP_ADD_LOCAL, &&L_LOOP_TO_ELEMENT, &&L_LOOP_ADD_ELEMENT,
      &&L_CMP_VV, &&L_LOCAL_CMP_LOCAL_BRANCH, &&L_LOCAL_STEP_LOOP_LOCAL, &&L_REPEAT_STEP,
      &&L_CASE_BRANCH, &&L_CONST_CMP_BRANCH, &&L_LOAD_VAR_ELEMENT, &&L_STORE_VAR_ELEMENT,
      &&L_LOAD_ELEMENT_2D, &&L_STORE_ELEMENT_2D, &&L_LOCAL_LOCAL_ARITH, &&L_CONST_REAL,
      &&L_LOCAL_ARITH, &&L_ARG_ARITH, &&L_PUSH_FLOAT_FIELD, &&L_POP_FLOAT_FIELD,
      &&L_POP_POSITION, &&L_CALL_REAL};
  static const void* debugTable[K_COUNT];
  if (!debugTable[0])
    for (const void*& entry : debugTable) entry = &&L_DEBUG;
  const void* const* table = stepping() ? debugTable : normal;
  SValue returned{};
  double computed = 0;

#define DISPATCH() goto* table[op->kind]
#define NEXT() \
  do {         \
    ++op;      \
    DISPATCH(); \
  } while (0)
#define JUMP(index)         \
  do {                      \
    op = ops + (index);     \
    DISPATCH();             \
  } while (0)
#define COUNT_BRANCH()                                                 \
  do {                                                                 \
    if ((++gVM.branches & 4095u) == 0) {                               \
      cx->pc = op->pc;                                                 \
      pumpMessages();                                                  \
      gVM.running = cx;                                                \
      if (gVM.stopRequested) FAIL();                                   \
      table = (stepping() || rearm) ? debugTable : normal;             \
    }                                                                  \
  } while (0)
#define FAIL() goto abort
// Whether the next instruction returns the value this one leaves from a script call with nothing else
// to release, so that this one may store it in the caller's result slot and return (never while the
// debugger's table runs, which must see the return as an instruction of its own).
#define RETURNS_NEXT() ((op->flags & VM_FLAG_RETURNS) && cx->depth > 0 && table == normal)

  DISPATCH();

L_DEBUG:
  if (rearm) {
    rearm = false;
    VM_ArmBreakpoints();
  }
  if (stepping()) {
    cx->pc = op->pc;
    if (VM_StepShouldStop(cx)) {
      VM_BreakpointStop(cx);
      gVM.running = cx;
      rearm = true;
    }
  }
  table = (stepping() || rearm) ? debugTable : normal;
  // While stepping, fused forms run as their single instructions.
  goto* normal[VM_UnfusedKind(op)];

L_LOCAL_ADD_CONST: {
  SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL) goto L_PUSH_LOCAL;
  slot->value.real += op->x.d;
  op += 4;
  DISPATCH();
}

L_LOCAL_STEP_LOOP_LT: {
  SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL) goto L_PUSH_LOCAL;
  double value = slot->value.real + op->x.d;
  slot->value.real = value;
  uint32_t counted = gVM.branches + 2;
  if ((counted & 4095u) <= 1) goto stepLoopApart;
  gVM.branches = counted;
  // value - limit < -epsilon, as limit - value > epsilon (the two differences are exact negations).
  const VMOp* back = op + 4;
  if (back->x.d - value > MathEpsilon) JUMP(back->a + 4);
  JUMP(back->b);
}

stepLoopApart:
  // The messages are pumped at one of the two branches: they run one by one.
  {
    const VMOp* test = ops + op[4].a;
    op += 4;
    COUNT_BRANCH();
    op = test;
    DISPATCH();
  }

L_LOCAL_STEP_LOOP:
L_LOCAL_STEP_LOOP_LOCAL: {
  SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL) goto L_PUSH_LOCAL;
  slot->value.real += op->x.d;
  // The decoder copied the test into this op and its b: t2 the comparison, t1 the branch's sense, and
  // in the b the limit (see stepLimit) and b the branch's target. A limit in a local that holds no real
  // is left to the test's own form.
  const VMOp* back = op + 4;
  double limit;
  const SValue* limitLocal;
  uint32_t counted = gVM.branches + 2;
  if ((counted & 4095u) <= 1 || !stepLimit(base, op, &limit, &limitLocal)) goto stepLoopApart;
  gVM.branches = counted;
  bool truth = compareReal(op->t2, slot->value.real - limit);
  if (truth == (op->t1 != 0)) JUMP(back->b);
  JUMP(back->a + 4);
}

L_REPEAT_STEP: {
  // The count less the constant, its copy tested by the bt (pushed, as the bt pops it).
  int32_t count = static_cast<int32_t>(static_cast<uint32_t>(sp->i) - static_cast<uint32_t>(op->x.i));
  sp->i = count;
  --sp;
  sp->i = count != 0;
  op += 4;
  COUNT_BRANCH();
  ++sp;
  if (count != 0) JUMP(op->a);
  NEXT();
}

// The counted loops of one fused body (see K_LOOP_ADD_LOCAL): the body, then the step of the counter
// and its test against the limit, with the counter (and a sum) held in registers. They are written back
// at one place when the loop is left: at its end, when the messages are due (the step's own path then
// pumps them, c stepped and the two branches not yet counted) or when a turn's body needs the general
// way (its own fused form then runs it, and the step after it). Each turn counts the step's two branches
// as the step does.
enum LoopExit { kLoopDone, kLoopPump, kLoopGeneral };
#define LOOP_BEGIN(span, fallback)                                                                  \
  const VMOp* step = op + (span);                                                                   \
  SValue* counter = cached(base, step->b);                                                          \
  if (!counter || Value_Kind(counter) != KIND_REAL) goto fallback;                                  \
  /* A limit in a local is a real that is not the counter; each form checks it is none it writes. */ \
  double limit;                                                                                     \
  const SValue* limitLocal;                                                                         \
  if (!stepLimit(base, step, &limit, &limitLocal) || limitLocal == counter) goto fallback;          \
  double c = counter->value.real;                                                                   \
  const double increment = step->x.d, e = MathEpsilon;                                              \
  const uint32_t test = step->t2;                                                                   \
  const bool leaveOn = step->t1 != 0, lessThan = test == VM_SLT && !leaveOn;                        \
  uint32_t branches = gVM.branches;                                                                 \
  LoopExit leftBy
// The `<` test is written out for the loops of that test: through compareReal the element loops run
// measurably slower.
#define LOOP_STEP(leave)          \
  c += increment;                 \
  branches += 2;                  \
  if ((branches & 4095u) <= 1) {  \
    branches -= 2;                \
    leftBy = kLoopPump;             \
    goto leave;                   \
  }                               \
  if (lessThan ? !(limit - c > e) : compareReal(test, c - limit) == leaveOn) { \
    leftBy = kLoopDone;                                                       \
    goto leave;                                                               \
  }
#define LOOP_LEAVE(leave, store, fallback) \
  leave:                                   \
  store;                                   \
  counter->value.real = c;                 \
  gVM.branches = branches;                 \
  if (leftBy == kLoopDone) JUMP(step[4].b);  \
  if (leftBy == kLoopGeneral) goto fallback; \
  op = step;                               \
  goto stepLoopApart

L_LOOP_ADD_LOCAL: {
  SValue* sum = cached(base, op->b);
  const SValue* from = cached(base, op->x.i);
  if (!sum || !from || Value_Kind(sum) != KIND_REAL || Value_Kind(from) != KIND_REAL) goto L_LOCAL_ADD_LOCAL;
  {
    LOOP_BEGIN(4, L_LOCAL_ADD_LOCAL);
    if (sum == counter || from == sum || sum == limitLocal) goto L_LOCAL_ADD_LOCAL;
    double total = sum->value.real;
    if (from == counter) {
      for (;;) {
        total += c;
        LOOP_STEP(addLocalLeave);
      }
    }
    {
      // The local added is neither the sum nor the counter: nothing changes it in the loop.
      const double added = from->value.real;
      for (;;) {
        total += added;
        LOOP_STEP(addLocalLeave);
      }
    }
    LOOP_LEAVE(addLocalLeave, sum->value.real = total, L_LOCAL_ADD_LOCAL);
  }
}

L_LOOP_ADD_ELEMENT: {
  SValue* sum = cached(base, op->b);
  const SValue* index = cached(base, op[1].a);
  SValue* array = cached(base, op[1].b);
  if (!sum || !index || !array || Value_Kind(sum) != KIND_REAL || Value_Kind(index) != KIND_REAL)
    goto L_LOCAL_ADD_ELEMENT;
  {
    LOOP_BEGIN(7, L_LOCAL_ADD_ELEMENT);
    // The array is none of the reals; the index is the counter or, neither sum nor counter, unchanging.
    if (sum == counter || sum == index || array == sum || array == counter || array == index ||
        sum == limitLocal || array == limitLocal)
      goto L_LOCAL_ADD_ELEMENT;
    const bool byCounter = index == counter;
    const double fixedIndex = index->value.real;
    double total = sum->value.real;
    for (;;) {
      const SValue* element = plainElementAtReal(array, byCounter ? c : fixedIndex);
      if (!element || Value_Kind(element) != KIND_REAL) {
        leftBy = kLoopGeneral;
        goto addElementLeave;
      }
      total += element->value.real;
      LOOP_STEP(addElementLeave);
    }
    LOOP_LEAVE(addElementLeave, sum->value.real = total, L_LOCAL_ADD_ELEMENT);
  }
}

L_LOOP_TO_ELEMENT: {
  const SValue* value = cached(base, op->b);
  const VMOp* store = op + 1;
  const SValue* index = cached(base, store->a);
  SValue* array = cached(base, store->b);
  if (!value || !index || !array || !ownsNothing(Value_Kind(value)) || Value_Kind(index) != KIND_REAL)
    goto L_LOCAL_TO_ELEMENT;
  {
    LOOP_BEGIN(5, L_LOCAL_TO_ELEMENT);
    if (array == counter || array == value || array == index || array == limitLocal) goto L_LOCAL_TO_ELEMENT;
    // The value and the index are each the counter or, not being the array, unchanging.
    const bool indexByCounter = index == counter;
    const bool valueByCounter = value == counter;
    const double fixedIndex = index->value.real;
    SValue stored = *value;
    for (;;) {
      const double at = indexByCounter ? c : fixedIndex;
      if (valueByCounter) stored.value.real = c;
      SValue* element = plainElementForWriteAtReal(array, at);
      if (element) {
        element->value = stored.value;
        element->kind = stored.kind;
      } else if (!writeElementApart(array, at, &stored)) {
        leftBy = kLoopGeneral;
        goto toElementLeave;
      }
      LOOP_STEP(toElementLeave);
    }
    LOOP_LEAVE(toElementLeave, (void)0, L_LOCAL_TO_ELEMENT);
  }
}

#undef LOOP_BEGIN
#undef LOOP_STEP
#undef LOOP_LEAVE

L_LOCAL_CMP_BRANCH: {
  SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL) goto L_PUSH_LOCAL;
  double diff = slot->value.real - op->x.d;
  double e = MathEpsilon;
  int32_t truth;
  switch (op->t2) {
    case VM_SLT: truth = diff < -e; break;
    case VM_SLE: truth = diff <= e; break;
    case VM_SEQ: truth = diff > -e && diff < e; break;
    case VM_SNE: truth = diff < -e || diff > e; break;
    case VM_SGE: truth = diff >= -e; break;
    default: truth = diff > e; break;
  }
  bool jumpOnTrue = op->t1 != 0;
  op += 3;
  COUNT_BRANCH();
  if ((truth != 0) == jumpOnTrue) JUMP(op->a);
  NEXT();
}

L_LOCAL_CMP_LOCAL_BRANCH: {
  const SValue* left = cached(base, op->b);
  const SValue* right = cached(base, op->x.i);
  if (!left || !right || Value_Kind(left) != KIND_REAL || Value_Kind(right) != KIND_REAL) goto L_PUSH_LOCAL;
  bool truth = compareReal(op->t2, left->value.real - right->value.real);
  bool jumpOnTrue = op->t1 != 0;
  op += 3;
  COUNT_BRANCH();
  if (truth == jumpOnTrue) JUMP(op->a);
  NEXT();
}

L_LOCAL_ADD_LOCAL: {
  SValue* slot = cached(base, op->b);
  SValue* from = cached(base, op->x.i);
  if (!slot || !from || Value_Kind(slot) != KIND_REAL || Value_Kind(from) != KIND_REAL) {
    if (op->t1) goto L_PUSH_LOCAL_TEXT;  // the same four instructions also append texts
    goto L_PUSH_LOCAL;
  }
  slot->value.real += from->value.real;
  op += 4;
  DISPATCH();
}

L_LOAD_ELEMENT: {
  const SValue* index = cached(base, op->a);
  SValue* array = cached(base, op->b);
  if (!index || !array || Value_Kind(index) != KIND_REAL) goto L_PUSH_CONST;
  const SValue* element = plainElementAtReal(array, index->value.real);
  if (!element) goto L_PUSH_CONST;
  --sp;
  copyFields(&sp->v, element);
  op += 4;
  DISPATCH();
}

L_LOAD_VAR_ELEMENT: {
  const SValue* index = cached(base, op->a);
  if (!index || Value_Kind(index) != KIND_REAL) goto L_PUSH_CONST;
  const VMOp* access = op + 3;
  SVariableNode* node = directNode(cx, access->cache, op->x.i, access->a, false);
  SValue* element = node ? plainElementAtReal(&node->value, index->value.real) : nullptr;
  if (!element) goto L_PUSH_CONST;
  ArrayIndexError.failed = false;
  --sp;
  copyFields(&sp->v, element);
  op += 4;
  DISPATCH();
}

L_STORE_VAR_ELEMENT: {
  const SValue* index = cached(base, op->a);
  if (!index || Value_Kind(index) != KIND_REAL || !ownsNothing(Value_Kind(&sp->v))) goto L_PUSH_CONST;
  const VMOp* access = op + 3;
  SVariableNode* node = directNode(cx, access->cache, op->x.i, access->a, false);
  SValue* element = node ? plainElementForWriteAtReal(&node->value, index->value.real) : nullptr;
  if (!element) goto L_PUSH_CONST;
  ArrayIndexError.failed = false;
  element->value = sp->v.value;
  element->kind = sp->v.kind;
  ++sp;
  op += 4;
  DISPATCH();
}

L_LOCAL_LOCAL_ARITH: {
  const SValue* left = cached(base, op->b);
  const SValue* right = cached(base, op[1].b);
  if (!left || !right || Value_Kind(left) != KIND_REAL || Value_Kind(right) != KIND_REAL) goto L_PUSH_LOCAL;
  double x = left->value.real, y = right->value.real;
  double r = op[2].a == VM_ADD ? x + y : op[2].a == VM_SUB ? x - y : x * y;
  --sp;
  if (op[2].kind == K_ADD_VV) {
    // As the add of two v's leaves it: the left value's words with the sum.
    copyFields(&sp->v, left);
    sp->v.value.real = r;
  } else {
    Value_SetReal(&sp->v, r);
  }
  op += 3;
  // An int constant's arithmetic right after it takes the result as it is, not read back from the stack.
  if (op->kind == K_CONST_MOD) {
    computed = realModInt(r, op->x.i);
    goto constantDone;
  }
  if (op->kind == K_CONST_ADD || op->kind == K_CONST_SUB) {
    computed = op->kind == K_CONST_ADD ? r + op->x.i : r - op->x.i;
    goto constantDone;
  }
  if (op->kind == K_CONST_MUL) {
    computed = r * op->x.i;
    goto constantDone;
  }
  if (op->kind == K_ADD_TEXT && op->t1 == VM_TYPE_VARIABLE) {
    // local += the result, on a local holding a real (see L_ADD_TEXT).
    SValue* slot = cached(base, op->b);
    if (Value_Kind(&sp[1].v) == KIND_REAL && slot && ownsNothing(Value_Kind(slot)) && op[1].kind == K_POP_LOCAL &&
        table == normal) {
      slot->value.real = sp[1].v.value.real + r;
      slot->kind = sp[1].v.kind;
      sp += 2;
      op += 2;
      DISPATCH();
    }
  }
  DISPATCH();
}

L_LOAD_ELEMENT_2D: {
  const SValue* row = cached(base, op[1].b);
  const SValue* column = cached(base, op[5].b);
  SValue* array = cached(base, op[8].b);
  if (!row || !column || !array || Value_Kind(row) != KIND_REAL || Value_Kind(column) != KIND_REAL)
    goto L_PUSH_CONST;
  const SValue* element = plainElement(array, index2d(row, op[3].x.i, column));
  if (!element) goto L_PUSH_CONST;
  --sp;
  copyFields(&sp->v, element);
  op += 9;
  DISPATCH();
}

L_STORE_ELEMENT_2D: {
  const SValue* row = cached(base, op[1].b);
  const SValue* column = cached(base, op[5].b);
  SValue* array = cached(base, op[8].b);
  if (!row || !column || !array || Value_Kind(row) != KIND_REAL || Value_Kind(column) != KIND_REAL ||
      !ownsNothing(Value_Kind(&sp->v)))
    goto L_PUSH_CONST;
  SValue* element = plainElementForWrite(array, index2d(row, op[3].x.i, column));
  if (!element) goto L_PUSH_CONST;
  element->value = sp->v.value;
  element->kind = sp->v.kind;
  ++sp;
  op += 9;
  DISPATCH();
}

L_LOCAL_ADD_ELEMENT: {
  SValue* sum = cached(base, op->b);
  const SValue* index = cached(base, op[1].a);
  SValue* array = cached(base, op[1].b);
  if (!sum || !index || !array || Value_Kind(sum) != KIND_REAL || Value_Kind(index) != KIND_REAL) goto addElementApart;
  const SValue* element = plainElementAtReal(array, index->value.real);
  if (!element || Value_Kind(element) != KIND_REAL) goto addElementApart;
  sum->value.real += element->value.real;
  op += 7;
  DISPATCH();
}

addElementApart:
  if (op[5].kind == K_ADD_TEXT) goto L_PUSH_LOCAL_TEXT;
  goto L_PUSH_LOCAL;

L_STORE_ELEMENT: {
  const SValue* index = cached(base, op->a);
  SValue* array = cached(base, op->b);
  if (!index || !array || Value_Kind(index) != KIND_REAL || !ownsNothing(Value_Kind(&sp->v))) goto L_PUSH_CONST;
  SValue* element = plainElementForWriteAtReal(array, index->value.real);
  if (element) {
    element->value = sp->v.value;
    element->kind = sp->v.kind;
  } else if (!writeElementApart(array, index->value.real, &sp->v)) {
    goto L_PUSH_CONST;
  }
  ++sp;
  op += 4;
  DISPATCH();
}

L_LOCAL_TO_ELEMENT: {
  const SValue* value = cached(base, op->b);
  const VMOp* store = op + 1;
  const SValue* index = cached(base, store->a);
  SValue* array = cached(base, store->b);
  if (!value || !index || !array || !ownsNothing(Value_Kind(value)) || Value_Kind(index) != KIND_REAL) goto L_PUSH_LOCAL;
  SValue* element = plainElementForWriteAtReal(array, index->value.real);
  if (element) {
    element->value = value->value;
    element->kind = value->kind;
  } else if (!writeElementApart(array, index->value.real, value)) {
    goto L_PUSH_LOCAL;
  }
  op += 5;
  DISPATCH();
}

L_PUSH_CONST:
  --sp;
  sp->l = op->x.l;
  NEXT();

L_PUSH_STRING:
  --sp;
  sp->s = VM_DupString(op->x.s);
  NEXT();

L_PUSH_LOCAL:
  if (op->flags == 0) {
    const SValue* whole = cached(base, op->b);
    if (whole && ownsNothing(Value_Kind(whole))) {
      --sp;
      copyFields(&sp->v, whole);
      NEXT();
    }
  }
  {
  int32_t index = VALUE_WHOLE;
  VMSlot* at = sp;
  if (op->flags & VM_FLAG_INDEX) index = (at++)->i;
  if (op->flags & VM_FLAG_TARGET_SKIPPED) ++at;
  SValue* slot = cached(base, op->b);
  if (!slot) {
    SVariableNode* node = cx->locals->Find(op->a);
    if (node) slot = cached(base, op->b) = &node->value;
  }
  SValue value;
  if (slot && index == VALUE_WHOLE && ownsNothing(Value_Kind(slot))) {
    value = *slot;
  } else if (const SValue* element = slot && index != VALUE_WHOLE ? plainElement(slot, index) : nullptr) {
    value = *element;
  } else if (!readLocal(cx, op, slot, index, &value)) {
    FAIL();
  }
  sp = at - 1;
  sp->v = value;
  NEXT();
}

L_LOCAL_APPEND_TEXT: {
  SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_STRING) goto L_PUSH_LOCAL_TEXT;
  VM_AppendText(slot, op[1].x.s, static_cast<size_t>(op->x.l));
  op += 4;
  DISPATCH();
}

L_PUSH_LOCAL_TEXT: {
  // A text about to be appended to is not copied: a marker naming the variable takes its place.
  SValue* slot = cached(base, op->b);
  if (!slot) {
    SVariableNode* node = cx->locals->Find(op->a);
    if (node) slot = cached(base, op->b) = &node->value;
  }
  if (!slot || Value_Kind(slot) != KIND_STRING) {
    if (slot && op->flags == 0 && ownsNothing(Value_Kind(slot))) {
      // No text: the local's value is pushed as its plain push would push it.
      --sp;
      copyFields(&sp->v, slot);
      NEXT();
    }
    goto L_PUSH_LOCAL;
  }
  --sp;
  Value_SetPtr(&sp->v, slot);
  NEXT();
}

L_ADD_TEXT: {
  SValue* slot = cached(base, op->b);
  if (Value_Kind(&sp[1].v) != KIND_PTR || !slot || sp[1].v.value.ptr != slot) {
    if (op->t1 != VM_TYPE_VARIABLE) goto L_BINARY;
    // Two reals onto a local that holds no text or array: the sum goes straight into the local, as the
    // add and the pop after it would leave it (unless the pop is to be stopped at or stepped onto).
    if (Value_Kind(&sp[0].v) == KIND_REAL && Value_Kind(&sp[1].v) == KIND_REAL && slot &&
        ownsNothing(Value_Kind(slot)) && op[1].kind == K_POP_LOCAL && table == normal) {
      slot->value.real = sp[1].v.value.real + sp[0].v.value.real;
      slot->kind = sp[1].v.kind;
      sp += 2;
      op += 2;
      DISPATCH();
    }
    goto L_ADD_VV;
  }
  const char* more = nullptr;
  bool isText = true;
  if (op->t1 == VM_TYPE_STRING) more = sp[0].s;
  else if (op->t1 == VM_TYPE_VARIABLE && Value_Kind(&sp[0].v) == KIND_STRING) more = sp[0].v.value.text;
  else isText = false;
  if (isText && Value_Kind(slot) == KIND_STRING) {
    // The text moves to the stack for the pop that follows, which puts it back.
    VM_AppendText(slot, more, more ? std::strlen(more) : 0);
    VM_ReleaseSlot(op->t1, sp);
    ++sp;
    copyFields(&sp->v, slot);
    slot->value.bits = 0;
    slot->kind = KIND_REAL;
    NEXT();
  }
  // Not text after all: the add gets its copy of the variable.
  Value_SetReal(&sp[1].v, 0.0);
  Value_Copy(&sp[1].v, slot);
  goto L_BINARY;
}

L_PUSH_GLOBAL: {
  if (op->a >= VARIABLE_LIST_MIN_ID) {
    // A real global is copied as the list's read would copy it.
    const SVariableNode* node = directNode(cx, op->cache, SCOPE_GLOBAL, op->a, false);
    if (node && Value_Kind(&node->value) == KIND_REAL) {
      ArrayIndexError.failed = false;
      --sp;
      copyFields(&sp->v, &node->value);
      NEXT();
    }
  }
  SValue value;
  Value_SetReal(&value, 0.0);
  cx->pc = op->pc;
  if (!VM_ReadVariable(cx, SCOPE_GLOBAL, op->a, VALUE_WHOLE, &value)) FAIL();
  --sp;
  sp->v = value;
  NEXT();
}

L_PUSH_ARGUMENT: {
  const SValue* slot = &m_arguments->slots[op->x.i];
  if (!ownsNothing(Value_Kind(slot))) goto L_PUSH_VAR;
  if (RETURNS_NEXT()) {
    // `return argumentN`: the value goes straight to the caller's result slot.
    copyFields(&reinterpret_cast<Frame*>(cx->frame)->result->v, slot);
    goto leaveWithResult;
  }
  --sp;
  copyFields(&sp->v, slot);
  NEXT();
}

L_ARG_ARITH: {
  const SValue* slot = &m_arguments->slots[op->x.i];
  if (Value_Kind(slot) != KIND_REAL || Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_ARGUMENT;
  computed = slot->value.real;
  goto operandArithmetic;
}

L_LOCAL_ARITH: {
  const SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL || Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_LOCAL;
  computed = slot->value.real;
  goto operandArithmetic;
}

operandArithmetic: {
  // The operation after the push, on the v below (left) and the operand (right), as its own form
  // leaves it: an add keeps the left value's words, a sub or a mul makes a plain real. A run of argument
  // pushes and operations on the same value (argument0 + argument1 + argument2) goes on here with the
  // value held in a register. (Taking locals into the run too made the rest of the loop spill more.)
  double left = sp->v.value.real;
  for (;;) {
    const VMOp* arithmetic = op + 1;
    if (arithmetic->kind == K_ADD_VV) {
      left += computed;
      if ((arithmetic->flags & VM_FLAG_RETURNS) && cx->depth > 0 && table == normal) {
        SValue* to = &reinterpret_cast<Frame*>(cx->frame)->result->v;
        to->value.real = left;
        to->extra = sp->v.extra;
        to->kind = sp->v.kind;
        goto leaveWithResult;
      }
    } else {
      left = arithmetic->a == VM_SUB ? left - computed : left * computed;
      sp->v.kind = KIND_REAL;
    }
    op += 2;
    if (op->kind == K_ARG_ARITH) {
      const SValue* slot = &m_arguments->slots[op->x.i];
      if (Value_Kind(slot) != KIND_REAL) break;
      computed = slot->value.real;
    } else {
      break;
    }
  }
  sp->v.value.real = left;
  DISPATCH();
}

L_ARG_ADD_CONST: {
  const SValue* slot = &m_arguments->slots[op->x.i];
  if (Value_Kind(slot) != KIND_REAL) goto L_PUSH_ARGUMENT;
  double sum = op[2].kind == K_ADD_IV ? slot->value.real + op[1].x.i : slot->value.real - op[1].x.i;
  --sp;
  Value_SetReal(&sp->v, sum);
  op += 3;
  if (op->kind == K_CALL_SCRIPT) goto L_CALL_SCRIPT;  // an argument computed for a call, as in f(n - 1)
  DISPATCH();
}

L_ARG_CMP_BRANCH: {
  const SValue* slot = &m_arguments->slots[op->x.i];
  if (Value_Kind(slot) != KIND_REAL) goto L_PUSH_ARGUMENT;
  bool truth = compareReal(static_cast<uint32_t>(op[2].a), slot->value.real - op[1].x.i);
  op += 3;
  COUNT_BRANCH();
  if (truth == (op->kind == K_BT)) JUMP(op->a);
  NEXT();
}

L_ARG_CMP_BRANCH_LT: {
  const SValue* slot = &m_arguments->slots[op->x.i];
  if (Value_Kind(slot) != KIND_REAL) goto L_PUSH_ARGUMENT;
  // argument - constant < -epsilon, as constant - argument > epsilon.
  bool truth = op[1].x.i - slot->value.real > MathEpsilon;
  asm("" : "+r"(truth));  // decided here, not carried as a difference past the branch count
  op += 3;
  COUNT_BRANCH();
  if (!truth) JUMP(op->a);
  NEXT();
}

L_PUSH_FLOAT_FIELD: {
  // The float the getter would read, as the real it would give (as the built-in read of L_PUSH_VAR).
  CInstance* instance = op->b == SCOPE_OTHER ? cx->other : cx->self;
  if (!instance) goto L_PUSH_VAR;
  float field;
  std::memcpy(&field, reinterpret_cast<const char*>(instance) + op->x.i, sizeof field);
  ArrayIndexError.failed = false;
  --sp;
  Value_SetReal(&sp->v, field);
  NEXT();
}

L_POP_FLOAT_FIELD: {
  // The number stored as the setter stores it (as the built-in write of L_POP_VAR).
  CInstance* instance = op->b == SCOPE_OTHER ? cx->other : cx->self;
  double number;
  if (!instance || !storedNumber(op->t2, sp, &number)) goto L_POP_VAR;
  float field = Variable_ToSingle(number);
  std::memcpy(reinterpret_cast<char*>(instance) + op->x.i, &field, sizeof field);
  ArrayIndexError.failed = false;
  ++sp;
  NEXT();
}

L_POP_POSITION: {
  // A coordinate stored as the setter stores it: an unchanged position stays as it is, and a changed one
  // marks the box for recomputing.
  CInstance* instance = op->b == SCOPE_OTHER ? cx->other : cx->self;
  double number;
  const auto* entry = static_cast<const SBuiltInVariable*>(op->x.p);
  // The entry is read now: a table emptied since the decoding leaves the setter's way.
  if (!instance || entry->storeKind != BUILTIN_STORE_POSITION || !storedNumber(op->t2, sp, &number)) goto L_POP_VAR;
  char* bytes = reinterpret_cast<char*>(instance);
  float field = Variable_ToSingle(number), old, pair;
  std::memcpy(&old, bytes + entry->storeOffset, sizeof old);
  std::memcpy(&pair, bytes + entry->pairOffset, sizeof pair);
  if (field != old || pair != pair) {
    std::memcpy(bytes + entry->storeOffset, &field, sizeof field);
    bool boxDirty;
    std::memcpy(&boxDirty, bytes + entry->boxDirtyOffset, sizeof boxDirty);
    if (!boxDirty) entry->markBox(instance);
  }
  ArrayIndexError.failed = false;
  ++sp;
  NEXT();
}

L_PUSH_VAR: {
  if (op->flags == 0 && op->a >= VARIABLE_LIST_MIN_ID) {
    // A real instance variable is copied as the list's read would copy it.
    const SVariableNode* node = directNode(cx, op->cache, op->b, op->a, false);
    if (node && Value_Kind(&node->value) == KIND_REAL) {
      ArrayIndexError.failed = false;
      --sp;
      copyFields(&sp->v, &node->value);
      NEXT();
    }
  } else if (op->flags == 0) {
    // A built-in variable's getter, called as the general read calls it (which runs it again on failure).
    CInstance* instance = nullptr;
    const SBuiltInVariable* entry = builtInOf(cx, op->cache, op->b, op->a, &instance);
    if (entry && entry->readsFloat) {
      // The float the getter would read, as the real it would give.
      float field;
      std::memcpy(&field, reinterpret_cast<const char*>(instance) + entry->floatOffset, sizeof field);
      ArrayIndexError.failed = false;
      --sp;
      Value_SetReal(&sp->v, field);
      NEXT();
    }
    if (entry && entry->getter) {
      cx->pc = op->pc;
      ArrayIndexError.failed = false;
      --sp;  // the getter writes the new top itself
      Value_SetReal(&sp->v, 0.0);
      if (entry->getter(instance, VALUE_WHOLE, &sp->v)) NEXT();
      Value_Free(&sp->v);
      ++sp;
    }
  }
  VMSlot* at = sp;
  int32_t index = (op->flags & VM_FLAG_INDEX) ? (at++)->i : VALUE_WHOLE;
  int32_t target = (op->flags & VM_FLAG_TARGET_POPPED) ? (at++)->i : op->b;
  if (index != VALUE_WHOLE) {
    // An element that exists and owns nothing is copied as the list's read would copy it.
    SVariableNode* node = directNode(cx, op->cache, target, op->a, false);
    if (SValue* element = node ? plainElement(&node->value, index) : nullptr) {
      ArrayIndexError.failed = false;
      sp = at - 1;
      copyFields(&sp->v, element);
      NEXT();
    }
  }
  SValue value;
  cx->pc = op->pc;
  if (!VM_ReadVariable(cx, target, op->a, index, &value)) FAIL();
  sp = at - 1;
  sp->v = value;
  NEXT();
}

L_POP_LOCAL:
  if (op->flags == 0) {
    SValue* whole = cached(base, op->b);
    if (op->t2 == VM_TYPE_VARIABLE) {
      // The value moves into the variable.
      if (whole && ownsNothing(Value_Kind(whole)) && Value_Kind(&sp->v) != KIND_ARRAY) {
        whole->value = sp->v.value;
        whole->kind = sp->v.kind;
        ++sp;
        NEXT();
      }
    } else if (double number; whole && ownsNothing(Value_Kind(whole)) && VM_SlotNumber(op->t2, sp, &number)) {
      // A number of a typed slot (a constant, a comparison) stored as its real.
      Value_SetReal(whole, number);
      ++sp;
      NEXT();
    }
  }
  {
  VMSlot* at = sp;
  int32_t index = (op->flags & VM_FLAG_INDEX) ? (at++)->i : VALUE_WHOLE;
  if (op->flags & VM_FLAG_TARGET_SKIPPED) ++at;
  SValue* slot = cached(base, op->b);
  if (!slot) slot = cached(base, op->b) = &cx->locals->FindOrAdd(op->a)->value;
  SValue value;
  if (op->t2 == VM_TYPE_VARIABLE) value = at->v;
  else VM_SlotToValue(op->t2, at, &value);
  if (index == VALUE_WHOLE && Value_Kind(&value) != KIND_ARRAY && Value_Kind(slot) != KIND_ARRAY) {
    // The value moves into the variable.
    releaseValue(slot);
    slot->value = value.value;
    slot->kind = value.kind;
    sp = at + 1;
    NEXT();
  }
  if (SValue* element = ownsNothing(Value_Kind(&value)) ? plainElementForWrite(slot, index) : nullptr) {
    element->value = value.value;
    element->kind = value.kind;
    sp = at + 1;
    NEXT();
  }
  if (!writeLocalElement(cx, op, slot, index, &value)) {
    std::memset(static_cast<void*>(at), 0, sizeof(VMSlot));
    FAIL();
  }
  sp = at + 1;
  NEXT();
}

L_POP_VAR: {
  if (op->flags == 0 && op->t1 == VM_TYPE_VARIABLE && op->a >= VARIABLE_LIST_MIN_ID) {
    // A real stored over an instance variable that holds nothing to release: the list's write of it. A
    // number of a typed slot is stored as its real.
    double number = 0;
    bool real = op->t2 == VM_TYPE_VARIABLE ? Value_Kind(&sp->v) == KIND_REAL : VM_SlotNumber(op->t2, sp, &number);
    SVariableNode* node = real ? directNode(cx, op->cache, op->b, op->a, true) : nullptr;
    if (node && ownsNothing(Value_Kind(&node->value))) {
      ArrayIndexError.failed = false;
      if (op->t2 == VM_TYPE_VARIABLE) {
        node->value.value = sp->v.value;
        node->value.kind = sp->v.kind;
      } else {
        Value_SetReal(&node->value, number);
      }
      ++sp;
      NEXT();
    }
  }
  if (op->flags == 0 && op->a < VARIABLE_LIST_MIN_ID) {
    // A built-in variable's setter, called and checked as the general write calls and checks it.
    CInstance* instance = nullptr;
    const SBuiltInVariable* entry = builtInOf(cx, op->cache, op->b, op->a, &instance);
    if (entry && entry->setter) {
      SValue value;
      // Field by field: the slot was just written that way, and a whole copy would wait for the stores.
      if (op->t2 == VM_TYPE_VARIABLE) copyFields(&value, &sp->v);
      else VM_SlotToValue(op->t2, sp, &value);
      cx->pc = op->pc;
      ArrayIndexError.failed = false;
      bool ok = entry->setter(instance, VALUE_WHOLE, &value);
      if (!ownsNothing(Value_Kind(&value))) Value_Free(&value);
      if (!ok || ArrayIndexError.failed) {
        if (ArrayIndexError.failed)
          VM_Error(cx, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(op->a));
        else
          VM_Error(cx, "Pop :: Execution Error - Variable set failed %s - read only variable?", Code_Variable_GetName(op->a));
        std::memset(static_cast<void*>(sp), 0, sizeof(VMSlot));
        FAIL();
      }
      ++sp;
      NEXT();
    }
  }
  VMSlot* at = sp;
  VMSlot* valueSlot = nullptr;
  if (op->t1 == VM_TYPE_INT) valueSlot = at++;
  int32_t index = (op->flags & VM_FLAG_INDEX) ? (at++)->i : VALUE_WHOLE;
  int32_t target = (op->flags & VM_FLAG_TARGET_POPPED) ? (at++)->i : op->b;
  if (!valueSlot) valueSlot = at++;
  if (index != VALUE_WHOLE && op->t2 == VM_TYPE_VARIABLE && ownsNothing(Value_Kind(&valueSlot->v))) {
    // A value that owns nothing stored over an existing element of an array this holder owns: in place,
    // as the list's element write stores it.
    SVariableNode* node = directNode(cx, op->cache, target, op->a, false);
    if (SValue* element = node ? plainElementForWrite(&node->value, index) : nullptr) {
      ArrayIndexError.failed = false;
      element->value = valueSlot->v.value;
      element->kind = valueSlot->v.kind;
      sp = at;
      NEXT();
    }
  }
  SValue value;
  VM_SlotToValue(op->t2, valueSlot, &value);
  cx->pc = op->pc;
  bool ok = VM_WriteVariable(cx, target, op->a, index, &value);
  Value_Free(&value);
  if (!ok) {
    std::memset(static_cast<void*>(valueSlot), 0, sizeof(VMSlot));
    FAIL();
  }
  sp = at;
  NEXT();
}

L_POP_SWAP: {
  VMSlot top = sp[0];
  sp[0] = sp[1];
  sp[1] = top;
  NEXT();
}

L_DUP: {
  int32_t n = op->a;
  if (op->t1 == VM_TYPE_VARIABLE) {
    for (int32_t k = 0; k < n; ++k) {
      --sp;
      if (Value_Kind(&sp[1].v) == KIND_REAL) {
        copyFields(&sp->v, &sp[1].v);
        continue;
      }
      Value_SetReal(&sp->v, 0.0);
      Value_Copy(&sp->v, &sp[1].v);
    }
  } else if (op->t1 == VM_TYPE_STRING) {
    for (int32_t k = 0; k < n; ++k) {
      --sp;
      sp->s = VM_DupString(sp[1].s);
    }
  } else {
    std::memcpy(static_cast<void*>(sp - n), sp, sizeof(VMSlot) * static_cast<size_t>(n));
    sp -= n;
  }
  NEXT();
}

L_CONV:
  cx->pc = op->pc;
  VM_DoConv(op->t1, op->t2, sp, cx, &failed);
  if (failed) FAIL();
  NEXT();

L_CONV_V_B:
  if (Value_Kind(&sp->v) == KIND_REAL) {
    sp->i = sp->v.value.real > 0.5;
    NEXT();
  }
  goto L_CONV;

L_CONV_V_I:
  if (Value_Kind(&sp->v) == KIND_REAL) {
    int32_t i = Convert_RealToInt32(sp->v.value.real);
    sp->pair = {nullptr, nullptr};
    sp->i = i;
    NEXT();
  }
  goto L_CONV;

L_CONV_I_V: {
  int32_t i = sp->i;
  sp->pair = {nullptr, nullptr};
  Value_SetReal(&sp->v, i);
  NEXT();
}

L_CONST_REAL:
  // The push and the conversion after it.
  --sp;
  sp->pair = {nullptr, nullptr};
  Value_SetReal(&sp->v, op->x.i);
  op += 2;
  DISPATCH();

L_BINARY: {
  // Two reals (a v holding a real, or a d) added, taken, multiplied or divided inline, with the result
  // placed as the general operation places it.
  double left, right;
  if (realOperand(op->t2, &sp[1], &left) && realOperand(op->t1, &sp[0], &right)) {
    double r;
    switch (op->a) {
      case VM_ADD: r = left + right; break;
      case VM_SUB: r = left - right; break;
      case VM_MUL: r = left * right; break;
      case VM_DIV:
        if (std::fabs(right) < 1e-10) goto binaryGeneral;
        r = left / right;
        break;
      default: goto binaryGeneral;
    }
    ++sp;
    if (op->t1 == VM_TYPE_VARIABLE || op->t2 == VM_TYPE_VARIABLE) Value_SetReal(&sp->v, r);
    else sp->d = r;
    NEXT();
  }
  // Two ints (an element index being computed) wrap at 32 bits.
  if (op->t1 == VM_TYPE_INT && op->t2 == VM_TYPE_INT && (op->a == VM_ADD || op->a == VM_SUB || op->a == VM_MUL)) {
    auto x = static_cast<uint32_t>(sp[1].i), y = static_cast<uint32_t>(sp[0].i);
    uint32_t r = op->a == VM_ADD ? x + y : op->a == VM_SUB ? x - y : x * y;
    ++sp;
    sp->i = static_cast<int32_t>(r);
    NEXT();
  }
  // A text added to a text the stack owns is appended to it where it lies: the sum is the same new
  // text the general add would make, without a block made and the left one freed.
  if (op->a == VM_ADD && op->t2 == VM_TYPE_VARIABLE && appendTextSum(op->t1, sp)) {
    ++sp;
    NEXT();
  }
}
binaryGeneral:
  cx->pc = op->pc;
  sp = VM_DoBinary(static_cast<uint32_t>(op->a), op->t1, op->t2, sp, cx, &failed);
  if (failed) FAIL();
  NEXT();

L_ADD_VV:
  if (Value_Kind(&sp[0].v) == KIND_REAL && Value_Kind(&sp[1].v) == KIND_REAL) {
    if (RETURNS_NEXT()) {
      // The sum goes straight to the caller's result slot, as the return after it would move it.
      double sum = sp[1].v.value.real + sp[0].v.value.real;
      SValue* to = &reinterpret_cast<Frame*>(cx->frame)->result->v;
      to->value.real = sum;
      to->extra = sp[1].v.extra;
      to->kind = sp[1].v.kind;
      goto leaveWithResult;
    }
    sp[1].v.value.real += sp[0].v.value.real;
    ++sp;
    NEXT();
  }
  goto L_BINARY;

L_ADD_IV:
  if (Value_Kind(&sp[1].v) == KIND_REAL) {
    sp[1].v.value.real += sp[0].i;
    ++sp;
    NEXT();
  }
  goto L_BINARY;

L_SUB_IV:
  if (Value_Kind(&sp[1].v) == KIND_REAL) {
    sp[1].v.value.real -= sp[0].i;
    ++sp;
    NEXT();
  }
  goto L_BINARY;

L_MUL_IV:
  if (Value_Kind(&sp[1].v) == KIND_REAL) {
    sp[1].v.value.real *= sp[0].i;
    ++sp;
    NEXT();
  }
  goto L_BINARY;

L_MOD_IV:
  if (Value_Kind(&sp[1].v) == KIND_REAL && sp[0].i != 0) {
    sp[1].v.value.real = realModInt(sp[1].v.value.real, sp[0].i);
    ++sp;
    NEXT();
  }
  goto L_BINARY;

L_LOCAL_PLUS_CONST: {
  const SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL) goto L_PUSH_LOCAL;
  --sp;
  sp->v.value.real = slot->value.real + op->x.d;
  sp->v.extra = slot->extra;
  sp->v.kind = slot->kind;
  op += 3;
  DISPATCH();
}

L_LOCAL_TIMES_CONST: {
  const SValue* slot = cached(base, op->b);
  if (!slot || Value_Kind(slot) != KIND_REAL) goto L_PUSH_LOCAL;
  --sp;
  sp->v.value.real = slot->value.real * op->x.d;
  sp->v.extra = slot->extra;
  sp->v.kind = slot->kind;
  op += 3;
  DISPATCH();
}

L_CONST_ADD:
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  computed = sp->v.value.real + op->x.i;
  goto constantDone;

L_CONST_SUB:
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  computed = sp->v.value.real - op->x.i;
  goto constantDone;

L_CONST_MUL:
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  computed = sp->v.value.real * op->x.i;
  goto constantDone;

L_CONST_MOD:
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  computed = realModInt(sp->v.value.real, op->x.i);
  goto constantDone;

constantDone:
  if (op->flags) {
    if (op->flags & VM_FLAG_TESTED) {
      // A comparison with a constant takes the result and a branch takes that: the result is never
      // stored.
      if (op[2].kind == K_CONST_CMP_BRANCH) {
        op += 2;
        bool truth = compareReal(op->t2, computed - op->x.i);
        ++sp;
        op += 2;
        COUNT_BRANCH();
        if (truth == (op->kind == K_BT)) JUMP(op->a);
        NEXT();
      }
    } else if (SValue* whole = cached(base, op->b); whole && ownsNothing(Value_Kind(whole))) {
      // The pop into a local that follows stores the result, as its own fast form would.
      whole->value.real = computed;
      whole->kind = sp->v.kind;
      ++sp;
      op += 3;
      DISPATCH();
    }
  }
  sp->v.value.real = computed;
  op += 2;
  DISPATCH();

L_CONST_COMPARE: {
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  bool truth = compareReal(op->t2, sp->v.value.real - op->x.i);
  sp->i = truth;
  op += 2;
  DISPATCH();
}

L_ADD_II:
  sp[1].i = static_cast<int32_t>(static_cast<uint32_t>(sp[1].i) + static_cast<uint32_t>(sp[0].i));
  ++sp;
  NEXT();

L_COMPARE:
  cx->pc = op->pc;
  sp = VM_DoCompare(static_cast<uint32_t>(op->a), op->t1, op->t2, sp, cx, &failed);
  if (failed) FAIL();
  NEXT();

L_CMP_IV:
  if (Value_Kind(&sp[1].v) == KIND_REAL) {
    double diff = sp[1].v.value.real - sp[0].i;
    double e = MathEpsilon;
    int32_t truth;
    switch (op->a) {
      case VM_SLT: truth = diff < -e; break;
      case VM_SLE: truth = diff <= e; break;
      case VM_SEQ: truth = diff > -e && diff < e; break;
      case VM_SNE: truth = diff < -e || diff > e; break;
      case VM_SGE: truth = diff >= -e; break;
      default: truth = diff > e; break;
    }
    ++sp;
    sp->i = truth;
    NEXT();
  }
  goto L_COMPARE;

L_CMP_VV:
  if (Value_Kind(&sp[1].v) == KIND_REAL && Value_Kind(&sp[0].v) == KIND_REAL) {
    bool truth = compareReal(op->a, sp[1].v.value.real - sp[0].v.value.real);
    ++sp;
    sp->i = truth;
    NEXT();
  }
  goto L_COMPARE;

L_UNARY:
  cx->pc = op->pc;
  VM_DoUnary(static_cast<uint32_t>(op->a), op->t1, sp, cx, &failed);
  if (failed) FAIL();
  NEXT();

L_CALL_BUILTIN: {
  // The decoder checked the index against the table, which only grows while codes run.
  SBuiltInFunction* entry = *words.builtIns + op->a;
  int32_t n = op->b;
  cx->pc = op->pc;
  *words.currentBuiltIn = op->a;
  SValue value;
  Value_SetReal(&value, 0.0);
  if (trace || *words.profiling) [[unlikely]] {
    callApart(entry, op->a, value, cx, n, &sp->v, trace);
  } else {
    entry->fn(value, cx->self, cx->other, n, &sp->v);
  }
  gVM.running = cx;
  for (int32_t k = 0; k < n; ++k) releaseValue(&sp[k].v);
  sp += n - 1;
  sp->v = value;
  NEXT();
}

L_CALL_REAL: {
  // The real form takes the real in place and gives the result there; its built-in is recorded as the
  // one being called, as for the whole call.
  BuiltInRealForm form = (*words.realForms)[op->a];
  if (!form || Value_Kind(&sp->v) != KIND_REAL || trace || *words.profiling) goto L_CALL_BUILTIN;
  cx->pc = op->pc;
  *words.currentBuiltIn = op->a;
  Value_SetReal(&sp->v, form(sp->v.value.real));
  NEXT();
}

L_CALL_EXTENSION: {
  int32_t n = op->b;
  cx->pc = op->pc;
  SValue value;
  Value_SetReal(&value, 0.0);
  Extension_CallById(op->a, n, &sp->v, &value);
  gVM.running = cx;
  for (int32_t k = 0; k < n; ++k) releaseValue(&sp[k].v);
  sp += n - 1;
  sp->v = value;
  NEXT();
}

L_CALL_SCRIPT: {
  int32_t n = op->b;
  VMCallTarget* target = &program->calls[op->x.i];
  if (target->generation != gVM.generation) {
    int32_t found = findTarget(op, target);
    if (found < 0) FAIL();
    if (found > 0) {
      // A script without code gives 0.
      for (int32_t k = 0; k < n; ++k) releaseValue(&sp[k].v);
      sp += n - 1;
      Value_SetReal(&sp->v, 0.0);
      NEXT();
    }
  }
  VMProgram* callee = target->program;
  if (trace) traceCall(target->code);
  // The new frame lies below the caller's; one more must fit below it, and the callee's stack.
  if (cx->frame < framesFloor || sp - valuesFloor < callee->stackNeed) {
    // Copies go to the helper: the loop's own sp and base never have their addresses taken, so they
    // can stay in registers.
    VMSlot* movedSp = sp;
    VMSlot* movedBase = base;
    if (!roomForCall(movedSp, movedBase, callee, op)) FAIL();
    sp = movedSp;
    base = movedBase;
    framesFloor = m_framesBase + 2 * sizeof(Frame);
    valuesFloor = m_valuesBase;
  }
  Frame* f = reinterpret_cast<Frame*>(cx->frame) - 1;
  VMSlot* resultSlot = sp + n - 1;
  f->call.argumentCount = m_arguments->count;
  m_arguments->count = n;
  f->call.self = cx->self;
  f->call.other = cx->other;
  f->call.locals = cx->locals;
  f->code = target->code;
  f->program = program;
  f->resume = op + 1;
  f->result = resultSlot;
  f->base = base;
  // Only the slots in use are saved; the callee's are its n arguments, the rest zero bytes.
  int32_t high = m_arguments->high;
  f->savedHigh = high;
  if (high <= 1 && n <= 1) {
    // At most one slot in use on either side: the common call of a script with one argument or none.
    f->call.savedArguments[0] = m_arguments->slots[0];  // whole: its parts were stored well before
    if (n == 1) copyFields(&m_arguments->slots[0], &sp[0].v);
    else m_arguments->slots[0] = SValue{};
  } else {
    for (int32_t i = 0; i < high; ++i) copyFields(&f->call.savedArguments[i], &m_arguments->slots[i]);
    for (int32_t i = 0; i < n; ++i) copyFields(&m_arguments->slots[i], &sp[i].v);
    for (int32_t i = n; i < high; ++i) m_arguments->slots[i] = SValue{};
  }
  m_arguments->high = n;
  // cx->pc is left alone: each instruction that may report an error or stop sets it first.
  cx->frame = reinterpret_cast<uint8_t*>(f);
  cx->locals = callee->localCount ? newLocals() : nullptr;
  ++cx->depth;
  program = callee;
  ops = callee->ops;
  int32_t calleeCache = callee->cacheSlots;
  base = resultSlot - calleeCache;
  for (int32_t i = 0; i < calleeCache; ++i) base[i].pair = {nullptr, nullptr};
  sp = base;
  op = ops;
  DISPATCH();
}

L_RET:
  if (op->t1 == VM_TYPE_VARIABLE && cx->depth > 0) {
    // The value goes straight to the caller's result slot, above everything the callee releases.
    VMSlot* to = reinterpret_cast<Frame*>(cx->frame)->result;
    copyFields(&to->v, &sp->v);
    if (op->b >= 0) releaseRecord(program, op->b, base, 0);
    goto leaveWithResult;
  }
  if (op->t1 == VM_TYPE_VARIABLE) {
    copyFields(&returned, &sp->v);
    ++sp;
  } else if (op->t1 <= VM_TYPE_STRING) {
    VM_SlotToValue(op->t1, sp, &returned);
    ++sp;
  } else {
    Value_SetReal(&returned, 0.0);
  }
  if (op->b >= 0) releaseRecord(program, op->b, base, 0);
  if (cx->depth == 0) {
    if (op->t1 <= VM_TYPE_STRING && result) {
      Value_Free(result);
      *result = returned;
    } else {
      Value_Free(&returned);
    }
    goto done;
  }
  goto leave;

L_EXIT:
  if (op->b >= 0) releaseRecord(program, op->b, base, 0);
  if (cx->depth == 0) goto done;
  Value_SetReal(&returned, 0.0);
  goto leave;

L_END:
  if (cx->depth == 0) {
    // The value on top becomes the result; the rest is released.
    if (op->t1 <= VM_TYPE_STRING) {
      takeResult(op->t1, sp, result);
      releaseRecord(program, op->b, base, 1);
    } else {
      releaseRecord(program, op->b, base, 0);
    }
    goto done;
  }
  releaseRecord(program, op->b, base, 0);
  Value_SetReal(&returned, 0.0);
  goto leave;

leave:
  copyFields(&reinterpret_cast<Frame*>(cx->frame)->result->v, &returned);
leaveWithResult: {
  auto* f = reinterpret_cast<Frame*>(cx->frame);
  if (cx->locals) releaseLocals();
  restoreArguments(m_arguments, f);
  // Only a `with` changes self and other, and it puts them back unless a return leaves it.
  if (program->changesSelf) {
    cx->self = f->call.self;
    cx->other = f->call.other;
  }
  cx->locals = f->call.locals;
  if (cx->namedDepth == cx->depth) leaveNames(cx, f);
  cx->frame = reinterpret_cast<uint8_t*>(f + 1);  // frames lie next to each other
  --cx->depth;
  program = f->program;
  ops = program->ops;
  sp = f->result;
  base = f->base;
  op = f->resume;
  DISPATCH();
}

L_POPZ:
  // A number, or a v that owns nothing (a switch's value, a dropped result), needs no release.
  if (op->t1 != VM_TYPE_STRING && (op->t1 != VM_TYPE_VARIABLE || ownsNothing(Value_Kind(&sp->v)))) {
    ++sp;
    NEXT();
  }
  VM_ReleaseSlot(op->t1, sp);
  ++sp;
  NEXT();

L_CASE_BRANCH: {
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_DUP;
  // The case tests of a switch follow one another: they run here one after the other, each counted
  // as its branch, until one is taken, the tests end or the debugger's table takes over.
  const double value = sp->v.value.real;
  do {
    bool truth = std::fabs(value - op->x.d) < MathEpsilon;
    op += 3;
    COUNT_BRANCH();
    if (truth) JUMP(op->a);
    ++op;
  } while (op->kind == K_CASE_BRANCH && table == normal);
  DISPATCH();
}

L_CONST_CMP_BRANCH: {
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  bool truth = compareReal(op->t2, sp->v.value.real - op->x.i);
  ++sp;
  op += 2;
  COUNT_BRANCH();
  if (truth == (op->kind == K_BT)) JUMP(op->a);
  NEXT();
}

L_B:
  COUNT_BRANCH();
  JUMP(op->a);

L_BT: {
  COUNT_BRANCH();
  int32_t value = (sp++)->i;
  if (value != 0) JUMP(op->a);
  NEXT();
}

L_BF: {
  COUNT_BRANCH();
  int32_t value = (sp++)->i;
  if (value == 0) JUMP(op->a);
  NEXT();
}

L_PUSHENV: {
  int32_t target = sp->i;
  bool skip = false;
  cx->pc = op->pc;
  VMSlot* top = sp + 1;
  if (!beginWith(cx, target, top, &skip)) FAIL();
  sp = top;
  if (skip) JUMP(op->a);
  NEXT();
}

L_POPENV:
  if (nextWith(cx, sp)) JUMP(op->a);
  sp += 2;
  NEXT();

L_POPENV_BREAK:
  endWith(cx, sp);
  sp += 2;
  NEXT();

L_BREAKPOINT:
  cx->pc = op->pc;
  VM_BreakpointStop(cx);
  gVM.running = cx;
  // A break word of the code itself (no breakpoint behind it) only stops.
  if (op->kind == K_BREAKPOINT) NEXT();
  rearm = true;
  table = debugTable;
  goto* normal[op->kind];

L_INDEX_CHECK:
  if (sp->i < 0 || sp->i > VALUE_ARRAY_ROW_STRIDE - 1) {
    cx->pc = op->pc;
    if (sp->i < 0) VM_Error(cx, "Array index must be +'ve");
    else VM_Error(cx, "Array index must be < %d", VALUE_ARRAY_ROW_STRIDE);
    FAIL();
  }
  NEXT();

L_NOP:
  NEXT();

L_ERROR:
  cx->pc = op->pc;
  VM_Error(cx, "%s", VM_ErrorMessage(op->a));
  FAIL();

abort:
  unwind(program, op, sp, base);

done:
  if (rearm) VM_ArmBreakpoints();
  if (cx->locals) VM_ReleaseLocals();
  m_arguments->count = savedArgumentCount;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef COUNT_BRANCH
#undef FAIL
#undef RETURNS_NEXT
}

void VM_Interpret(VMExecContext* context, SValue* result) {
  if (!context || !context->bytecode) return;
  if (gVM.nesting == 0) gVM.stopRequested = false;
  if (gVM.nesting >= kMaxNestedExecutions) {
    Dialogs_MessageBox(context->name ? context->name : "", "Stack overflow...");
    return;
  }
  VMExecContext* previous = gVM.running;
  context->code = context->bytecode->data;
  context->codeSize = context->bytecode->size;
  gVM.running = context;
  Level* level = &gVM.levels[gVM.nesting++];
  Machine(context, level).Run(result);
  --gVM.nesting;
  gVM.running = previous;
}

namespace {

// A run of a code that the entry leaves to the general path: profiled, traced, not decoded yet, refused
// or nested too deep.
[[gnu::noinline]] void execCodeApart(CInstance* self, CInstance* other, const CCode* code, SValue* result) {
  bool profiled = ProfilerActive();
  if (profiled) CProfiler::Enter(kProfileCode, code->codeIndex);
  VM_Exec(code->name, self, other, code->bytecode, result, code->debugInfo, code->text);
  if (profiled && ProfilerActive()) CProfiler::Leave();
}

}  // namespace

namespace {

// Sets every field of a fresh context by name: a cleared whole would be one long string store on each
// entry. code and codeSize stay empty until the decoded form is known.
inline void startContext(VMExecContext* cx, const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode,
                         VMBuffer* debugInfo, const char* text) {
  cx->stackBase = nullptr;
  cx->locals = nullptr;
  cx->self = self;
  cx->other = other;
  cx->code = nullptr;
  cx->frame = nullptr;
  cx->bytecode = bytecode;
  cx->name = name;
  cx->debugInfo = debugInfo;
  cx->text = text;
  cx->stackSize = 0;
  cx->pc = 0;
  cx->depth = 0;
  cx->codeSize = 0;
  cx->namedDepth = 0;
}

}  // namespace

bool VM_ExecCode(CInstance* self, CInstance* other, const CCode* code, SValue* result) {
  const EntryWords& words = entryWords();
  *words.errorFlag = false;
  VMBuffer* bytecode = code->bytecode;
  VMProgram* program = bytecode->program;
  int32_t nesting = gVM.nesting;
  if (*words.profiling || *words.callTrace || !program || program->refused || nesting >= kMaxNestedExecutions)
      [[unlikely]] {
    execCodeApart(self, other, code, result);
    return true;
  }
  if (nesting == 0) gVM.stopRequested = false;
  VMExecContext context;
  startContext(&context, code->name, self, other, bytecode, code->debugInfo, code->text);
  context.code = bytecode->data;
  context.codeSize = bytecode->size;
  VMExecContext* previous = gVM.running;
  gVM.running = &context;
  gVM.nesting = nesting + 1;
  Machine(&context, &gVM.levels[nesting], words.arguments).Run(result, program);
  --gVM.nesting;
  gVM.running = previous;
  return true;
}

void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, SValue* result,
             VMBuffer* debugInfo, const char* text) {
  if (Runner_Settings().callTrace) DebugConsole->Output("script = %s\n", name ? name : "");
  VMExecContext context;
  startContext(&context, name, self, other, bytecode, debugInfo, text);
  VM_Interpret(&context, result);
}
