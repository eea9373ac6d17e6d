// What the interpreter's loop and its slow paths share: the frame a script call keeps, the regions
// of an execution level, the interpreter's state, the words every run reads, and the loop's machine.
#pragma once
#include <emmintrin.h>

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/TextRecord.h"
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

namespace vmloop {

constexpr int32_t kFrameTail = 16;                    // the region's end - 16 is the frame of depth 0
constexpr size_t kMaxStackBytes = 16u << 20;          // value stack or frame region beyond this overflows
constexpr int32_t kMaxNestedExecutions = 256;         // executions started from built-ins inside executions

// What the loop keeps per script call, beside what the error reports read.
struct Frame {
  VMCallFrame call;         // its names, pc and frameOffset are filled on demand (see VMExecContext)
  CCode* code;              // the code the call runs
  const VMOp* ops;          // the caller's instructions (its program: VM_ProgramOfOps)
  const VMOp* resume;       // the caller's next op (its call op is the one before)
  VMSlot* result;           // the caller's result slot (moved with the value stack when it grows)
  VMSlot* base;             // the caller's stack base, where its local cache lies (the same)
  SArgumentSlots* callerArguments;  // the caller's argument slots: the outermost code's in the frame of depth 1
  // The list that every call at this depth of this level keeps its locals in, made at the first such call
  // of a script with locals and kept with the frame's room (which lives as long as the process): a call's
  // entry takes it without the pool, and its leave empties it. Null until then (grown room holds zeros).
  CVariableList* ownLocals;
};

// Copies a value's bytes field by field. Handlers store a payload and a kind apart; reading them back
// with loads of the same sizes lets the processor forward a value that was just stored instead of
// waiting for the stores to reach the cache, which one wide load of the whole value makes it do.
// Gives the kind word copied.
[[gnu::always_inline]] inline uint32_t copyFields(SValue* to, const SValue* from) {
  uint64_t bits;
  uint32_t extra, kind;
  std::memcpy(&bits, &from->value, 8);
  extra = from->extra;
  kind = from->kind;
  asm("" : "+r"(bits), "+r"(extra), "+r"(kind));  // kept as three moves, not merged into one
  std::memcpy(&to->value, &bits, 8);
  to->extra = extra;
  to->kind = kind;
  return kind;
}

// The sub or mul of a v (or a K_ADD_VV) at arithmetic on left and right, as its own form leaves the v below:
// an add keeps the left value's words, a sub or a mul makes it a plain real.
[[gnu::always_inline]] inline double operandApplied(const VMOp* arithmetic, double left, double right, SValue* v) {
  if (arithmetic->kind == K_ADD_VV) return left + right;
  v->kind = KIND_REAL;
  return arithmetic->a == VM_SUB ? left - right : left * right;
}

// Copies a value's 16 bytes in one load and one store, for values stored whole (a wide load of a value
// just stored in parts waits for the parts to reach the cache). Gives the bytes copied.
[[gnu::always_inline]] inline __m128i copyWhole(SValue* to, const SValue* from) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
  return bytes;
}
// A real stored whole: its words and kind zero, as a real pushed fresh has them.
[[gnu::always_inline]] inline void storeRealWhole(SValue* to, double x) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_castpd_si128(_mm_set_sd(x)));
}
// A real stored whole with the words and kind of from, which one 8-byte load reads: a call that moves
// the slot whole then has its bytes forwarded from one store, where a store of each field would make its
// wide load wait for all of them to reach the cache.
[[gnu::always_inline]] inline void storeRealWithWords(SValue* to, double x, const SValue* from) {
  __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&from->extra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi64(_mm_castpd_si128(_mm_set_sd(x)), words));
}

// The frame address below which a script call grows the regions first (its frame and one more must fit
// above the frame region's base): above every frame while the call trace is on, so that each call takes
// that way, which traces it.
inline const uint8_t* callFloor(const uint8_t* framesBase, bool trace) {
  return trace ? reinterpret_cast<const uint8_t*>(UINTPTR_MAX) : framesBase + 2 * sizeof(Frame);
}

// The arguments of the code running at depth d > 0 lie in frame d + 1, the next call's, whose
// VMCallFrame then shows them as its caller's; frame d + 1 fits below frame d whenever depth d runs.
[[gnu::always_inline]] inline SArgumentSlots* argumentsBelow(Frame* f) { return &(f - 1)->call.arguments; }
// The argument slot at a byte offset in the slots.
[[gnu::always_inline]] inline const SValue* argumentAt(const SArgumentSlots* arguments, uint32_t offset) {
  return reinterpret_cast<const SValue*>(reinterpret_cast<const uint8_t*>(arguments->slots) + offset);
}
// The slot of the argument that an argument's push (or a form of one) reads, by the offset its x keeps
// (argumentSlotWord).
[[gnu::always_inline]] inline const SValue* argumentOf(const SArgumentSlots* arguments, const VMOp* push) {
  static_assert(offsetof(SArgumentSlots, slots) == 16 && sizeof(SValue) == 16);
  uint32_t offset;
  std::memcpy(&offset, reinterpret_cast<const uint8_t*>(&push->x) + 4, 4);
  return reinterpret_cast<const SValue*>(reinterpret_cast<const uint8_t*>(arguments) + offset);
}
// Whether the test of a K_ARG_TEST_RETURN at op jumps on the reals of the arguments' slots (the compare op
// holds the byte offsets of the two slots in the order its test wants and the test: see the decoder's
// orderArgumentComparison): x > e or x <= e, both false for NaN, as compareReal gives; bit 1 of the test:
// the branch is a bf. Where it does not, the argument of the K_RETURN_ARGUMENT after it is returned.
[[gnu::always_inline]] inline bool testJumps(const VMOp* op, const SArgumentSlots* arguments) {
  const SValue* first = argumentAt(arguments, static_cast<uint32_t>(op[2].x.bits));
  const SValue* second = argumentAt(arguments, static_cast<uint32_t>(op[2].x.bits >> 32));
  double x = first->value.real - second->value.real;
  switch (op[2].b) {
    case 3: return !(x > MathEpsilon);
    case 2: return !(x <= MathEpsilon);
    case 1: return x > MathEpsilon;
    default: return x <= MathEpsilon;
  }
}
// Releases the values of a returning call's arguments; the slots keep their count in use, so that the
// next call placed there clears them.
// The placement leaves the kind words of the arguments joined in `owning`: only their kind bits count.
// A text argument's block is kept for the next call at its depth when that place is free (see KeptTexts).
[[gnu::noinline]] void releaseOwnedArguments(SArgumentSlots* arguments);
// An argument slot let go at the return: done here where it owns nothing (left as it is) or shares its
// record with other holders (most arrays passed, which their callers keep: the slot then reads as the
// general release leaves it); false for a text or a last count, left to the general release.
[[gnu::always_inline]] inline bool letGoArgument(SValue* v) {
  if (!Value_KindHoldsBlock(Value_Kind(v))) return true;
  if (!Value_LetGoShared(v)) return false;
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
  return true;
}
[[gnu::always_inline]] inline void releaseArguments(SArgumentSlots* arguments) {
  if (!(arguments->owning & static_cast<int32_t>(VALUE_KIND_MASK))) [[likely]] return;
  // The word is read again below, so that the test above, which every return makes, stays one test of
  // memory instead of a load kept in a register for the tests of this slower way.
  asm("" ::: "memory");
  // Arrays among reals alone (their kinds joined give the array's) in one or two slots, the common calls
  // that pass records, without the general release's loop (a slot at or above high holds a real 0); a
  // text goes to the general release at once.
  static_assert(KIND_REAL == 0);
  constexpr auto kNotArray = static_cast<int32_t>(VALUE_KIND_MASK & ~KIND_ARRAY);
  if (!(arguments->owning & kNotArray) && arguments->high <= 2 && letGoArgument(&arguments->slots[0]) &&
      letGoArgument(&arguments->slots[1]))
    return;
  releaseOwnedArguments(arguments);
}

// Shows the caller's arguments (only the slots in use) in the frame f, where the call left them unshown:
// the outermost code's in the frame of depth 1, and those of a caller that reads its arguments where its
// own call pushed them (reals, which it never writes). They cannot change while a call runs above them.
inline void showCallerArguments(Frame* f) {
  const SArgumentSlots* outermost = f->callerArguments;
  SArgumentSlots* shown = &f->call.arguments;
  shown->count = outermost->count;
  shown->high = outermost->high;
  for (int32_t i = 0; i < outermost->high; ++i) shown->slots[i] = outermost->slots[i];
}

// Fills the frame f of a script call op (the caller's instructions, its result slot, the caller's base
// and argument slots given) and makes it the running one. cx->pc is left alone: each instruction that
// may report an error or stop sets it first.
[[gnu::always_inline]] inline void enterFrame(VMExecContext* cx, Frame* f, CCode* code, const VMOp* caller,
                                              const VMOp* op, VMSlot* resultSlot, VMSlot* base,
                                              SArgumentSlots* callerArguments) {
  __m128i selfAndOther = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&cx->self));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&f->call.self), selfAndOther);
  f->call.locals = cx->locals;
  f->callerArguments = callerArguments;
  f->code = code;
  f->ops = caller;
  f->resume = op + 1;
  f->result = resultSlot;
  f->base = base;
  cx->frame = reinterpret_cast<uint8_t*>(f);
  ++cx->depth;
}

// Places the n arguments of a call (args[0] the first) in the callee's slots: moved there, not copied,
// and the slots the last call placed there used beyond n cleared (none to clear where the caller knows the
// last used no more than n: clears false).
[[gnu::always_inline]] inline void placeArguments(SArgumentSlots* to, const VMSlot* args, int32_t n,
                                                  bool clears = true) {
  int32_t high = to->high;
  to->count = n;
  to->high = n;
  // Any kind but a real's counts as owning, for the release to look at: most arguments are reals. The
  // pushes stored the arguments whole. Up to three, the common counts, are copied without a loop, tested
  // one, three, two (a switch's tree of tests reached one argument after seven instructions, three after
  // five; a fourth count copied without a loop made three-argument calls dearer).
  __m128i kinds = _mm_setzero_si128();
  if (n == 1) {
    kinds = copyWhole(&to->slots[0], &args[0].v);
  } else if (n == 3) {
    kinds = _mm_or_si128(copyWhole(&to->slots[2], &args[2].v), copyWhole(&to->slots[1], &args[1].v));
    kinds = _mm_or_si128(kinds, copyWhole(&to->slots[0], &args[0].v));
  } else if (n == 2) {
    kinds = _mm_or_si128(copyWhole(&to->slots[1], &args[1].v), copyWhole(&to->slots[0], &args[0].v));
  } else {
    for (int32_t i = 0; i < n; ++i) kinds = _mm_or_si128(kinds, copyWhole(&to->slots[i], &args[i].v));
  }
  // The kind words joined, flags and all: the release tests their kind bits.
  to->owning = _mm_cvtsi128_si32(_mm_shuffle_epi32(kinds, 0xFF));
  if (clears)
    for (int32_t i = n; i < high; ++i) to->slots[i] = SValue{};
}

// The slot a byte offset from sp.
[[gnu::always_inline]] inline VMSlot* slotAt(VMSlot* sp, int64_t bytes) {
  return reinterpret_cast<VMSlot*>(reinterpret_cast<uint8_t*>(sp) + bytes);
}

// Whether a call of target takes the one to three arguments it pushed from sp where they lie: all reals
// (the first, the middle and the last) and the callee's stack fits below them and the slot of their
// words, above floor.
[[gnu::always_inline]] inline bool takesInPlace(const VMCallTarget* target, const VMSlot* sp, const VMSlot* floor) {
  const auto* at = reinterpret_cast<const uint8_t*>(sp);
  uint32_t kinds = sp[0].v.kind | reinterpret_cast<const SValue*>(at + target->middleBytes)->kind |
                   reinterpret_cast<const SValue*>(at + target->resultBytes)->kind;
  return (kinds & VALUE_KIND_MASK) == KIND_REAL &&
         at - reinterpret_cast<const uint8_t*>(floor) >= target->inPlaceNeedBytes;
}

// The slots of the reals a call of target (its frame f) pushed from sp, left where they lie: their words
// (the count in use, nothing owned) in the slot below them, stored whole. The slots below f, which the
// return releases, own nothing then: they hold released values until the arguments are moved there
// (settleInPlaceArguments).
[[gnu::always_inline]] inline SArgumentSlots* argumentsInPlace(const VMCallTarget* target, VMSlot* sp, Frame* f) {
  static_assert(offsetof(SArgumentSlots, inPlace) == 12);
  argumentsBelow(f)->owning = 0;
  auto* window = reinterpret_cast<SArgumentSlots*>(sp - 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(window), _mm_loadu_si128(reinterpret_cast<const __m128i*>(target->inPlaceWords)));
  return window;
}

// The return from the running call of frame f: its locals released, the caller's self, other, locals
// and names back. Self and other are put back whole, without asking whether the callee holds a `with`
// (the only way it changes them, and put back unless a return leaves it): two moves cost less than
// reading the program's word and testing it.
[[gnu::always_inline]] inline void leaveFrame(VMExecContext* cx, const Frame* f);

// A growable block that keeps its contents at its upper end, so offsets from the end survive growth;
// what growth adds below them holds zero bytes.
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
    std::memset(block, 0, newSize - size);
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

// The runs of the loop at one level, each over a context whose code, self, other and names are set. Each
// level keeps its own (InterpreterState::machines): the bounds of the level's regions stay as they last
// moved, and the context of the codes VM_ExecCode runs there is kept in it, so that nothing of either is
// on the stack of the run's caller.
class alignas(256) Machine {  // a power of two: a level's machine is found by a shift
 public:
  // Makes this level's machine, its own context the one it runs.
  void bind(Level* level) {
    m_level = level;
    m_context = &m_own;
  }
  VMExecContext* ownContext() { return &m_own; }
  // Runs context (the debugger's, say) instead of the own one, then takes the own one back.
  void RunOther(VMExecContext* context, SValue* result) {
    m_context = context;
    Run(result);
    m_context = &m_own;
  }
  // Starts a run of the level: previous is the execution running before it, put back with the
  // nesting when the run ends (the caller counted the run in both).
  void enter(VMExecContext* previous) { m_previous = previous; }
  // Runs a program already decoded from the context's bytecode; always true.
  bool Run(SValue* result, VMProgram* program);
  // Run's way when the level's regions lack room for program: made first (or the overflow shown).
  [[gnu::noinline]] bool runMakingRoom(SValue* result, VMProgram* program);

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
  void Run(SValue* result);
  // The end of a run: the execution running before it and the nesting put back.
  inline void leaveLevel();
  Frame* frameAt(int32_t depth) const {
    return reinterpret_cast<Frame*>(framesEnd() - kFrameTail - static_cast<size_t>(depth) * sizeof(Frame));
  }
  // Makes room for slotsBelow slots below sp (and 8 more); the frames up to depth follow the stack
  // when it moves.
  bool ensureValues(VMSlot*& sp, VMSlot*& base, int64_t slotsBelow, int32_t depth);
  bool ensureFrames(int32_t depth);
  // Grows the regions for a run of program at depth 0; false when they would pass the limit.
  [[gnu::noinline]] bool makeRoom(const VMProgram* program);
  [[gnu::noinline]] bool Loop(SValue* result, VMProgram* program, VMSlot* sp, VMSlot* base,
                              int32_t savedArgumentCount);
  void unwind(VMProgram* program, const VMOp* op, VMSlot* sp, VMSlot* base);
  // Looks up what a script call op of caller runs, at its first run or after buffers were forgotten: 0
  // with target filled (caller then on the list of found ones), 1 for a script without code (nothing
  // kept), -1 after a reported error.
  [[gnu::noinline]] int32_t findTarget(const VMOp* op, VMCallTarget* target, VMProgram* caller);
  // Grows the regions for a script call op of callee; false after the overflow was shown.
  [[gnu::noinline]] bool roomForCall(VMSlot*& sp, VMSlot*& base, const VMProgram* callee, const VMOp* op);
  static inline void argumentsAt(SArgumentSlots* arguments);
  void stackOverflow();

  VMExecContext* m_context = nullptr;
  Level* m_level = nullptr;
  // The regions' bounds, taken by regionsMoved whenever the regions move (null before the first run).
  VMSlot* m_valuesBase = nullptr;
  VMSlot* m_valuesEnd = nullptr;
  uint8_t* m_framesBase = nullptr;
  uint8_t* m_framesEnd = nullptr;
  VMExecContext* m_previous = nullptr;
  VMExecContext m_own{};
};

// Text blocks that returning calls' arguments gave back, one per callee depth below kKeptDepths, for the
// copy of a text pushed for the next call at that depth to be written into instead of a fresh block.
// Each block is owned here alone (no slot or value shows it) until a push takes it; those still here
// when the outermost execution ends are freed. Depths of nested executions share the places.
inline constexpr uint32_t kKeptDepths = 8;
inline constexpr uint32_t kKeptLargest = 256;  // a larger block taken back is freed
struct KeptTexts {
  char* blocks[kKeptDepths];
  uint32_t held = 0;  // bit d: blocks[d] holds a block
  // The block the last push for each depth wrote its copy into, its size, and MemoryManager::
  // ForgottenBlocks() then: while the count stays, that block is still one of that size, so that taking
  // it back needs no question of its size.
  uint32_t handedSizes[kKeptDepths];
  char* handed[kKeptDepths];
  uint64_t stamps[kKeptDepths];
};
// Frees the kept blocks at the end of the outermost execution (nothing at the end of a nested one).
[[gnu::noinline]] void freeKeptTexts(KeptTexts* kept);

struct LocalsPool {
  CVariableList** lists = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// Moves the running call's arguments, read where its caller pushed them, to its own slots (those the call
// would have placed them in), which then become the running code's (Code_SetArgumentsSettler).
void settleInPlaceArguments();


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
  VMProgram* found = nullptr;  // the programs whose call targets hold what they found (VMProgram::found)
  SArgumentSlots* arguments = nullptr;  // the running code's argument slots (Code_ArgumentsInUse())
  KeptTexts kept{};
  // The variable list last asked of the world, and for which instance, while the lists' change count
  // stays: every access of one code run mostly asks for the same instance's list.
  CInstance* listOwner = nullptr;
  CVariableList* ownerList = nullptr;
  uint64_t listChanges = 0;
  // The world's offset of an instance's list pointer and its id-change and destroy-mark words (see
  // SVariableHooks), read again whenever the change count moved from fieldChanges (replacing the world
  // counts as a change).
  int32_t listField = 0;
  const uint64_t* idWord = nullptr;
  const uint64_t* marksWord = nullptr;
  uint64_t fieldChanges = ~uint64_t{0};
  // The instance an id was last seen to name (see VM_NoteInstanceOfId), with the change count and what the
  // world's words held then; id 0: none kept.
  struct {
    CInstance* instance = nullptr;
    uint64_t idChanges = 0;
    uint64_t marks = 0;
    uint64_t listChanges = 0;
    int32_t id = 0;
  } idFound;
  // The error flag, the word of the run's watchers and the profiler's (EntryWords has them too), for code
  // that reads them without the guard of entryWords(): addresses only, known before any is made.
  bool* errorFlag = Error_FlagWord();
  const uint8_t* watchers = &Runner_Settings().callTrace;
  const bool* profiling = Profiler_ActiveWord();
  // The machine of each level (levels[i]'s is machines[i]).
  Machine machines[kMaxNestedExecutions];
  InterpreterState() {
    Code_MoveArgumentsWindow(&arguments);
    Code_SetArgumentsSettler(&settleInPlaceArguments);
    for (int32_t i = 0; i < kMaxNestedExecutions; ++i) machines[i].bind(&levels[i]);
  }
};
// The interpreter's state (Code_Interpreter_State.cpp).
extern InterpreterState gVM;

inline void Machine::argumentsAt(SArgumentSlots* arguments) { gVM.arguments = arguments; }
inline void Machine::leaveLevel() {
  --gVM.nesting;
  gVM.running = m_previous;
}

// The words every run of a code reads, found once: none of them ever moves.
struct EntryWords {
  bool* errorFlag;
  const bool* profiling;
  const uint8_t* callTrace;
  const int32_t* stepKind;
  SBuiltInFunction* const* builtIns;  // the built-in table's address
  BuiltInRealForm* const* realForms;  // and that of the real forms beside it
  int32_t* currentBuiltIn;
  const int32_t* formCapacity;  // the table's capacity: the distance between one kind of form and the next
  BuiltInRealsForm* const* realsForms;  // the forms for real arguments, one per entry
  const bool* debuggerEvaluating;       // Error_DebuggerEvaluating()
  const int32_t* breakpointCount;       // VM_BreakpointCount()
  const int32_t* selfByName;            // Code_Function_SelfByNameWords()
  const SRecentName* recentNames;       // Code_Variable_RecentNames()
  const uint8_t* const* marks;          // the entries' marks (Code_Function_MarksWord)
  BuiltInTextForm* const* textForms;    // Code_Function_TextFormsWord()
};
inline const EntryWords& entryWords() {
  static const EntryWords words{Error_FlagWord(),      Profiler_ActiveWord(),     &Runner_Settings().callTrace,
                                VM_StepKindWord(),     Code_Function_TableWord(),
                                Code_Function_RealFormsWord(), VM_CurrentBuiltInWord(),
                                Code_Function_CapacityWord(),  Code_Function_RealsFormsWord(),
                                Error_DebuggerEvaluatingWord(), VM_BreakpointCountWord(),
                                Code_Function_SelfByNameWords(), Code_Variable_RecentNames(),
                                Code_Function_MarksWord(), Code_Function_TextFormsWord()};
  return words;
}
inline bool stepPending() { return *entryWords().stepKind >= 0; }
// Whether anything watches the running code: the call trace's byte and the watchers' beside it, read as
// one word (Runner_Watched).
static_assert(offsetof(RunSettings, errorHookSet) < offsetof(RunSettings, callTrace) + sizeof(uint64_t));
[[gnu::always_inline]] inline bool anythingWatches(const uint8_t* watchers) {
  uint64_t word;
  std::memcpy(&word, watchers, sizeof word);
  return word != 0;
}

// A new empty list for a frame's own locals (Frame::ownLocals), kept until shut-down outside the tracked
// totals, as the pool's lists are (Code_Interpreter_State.cpp).
[[gnu::noinline]] CVariableList* newKeptLocals();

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

// Fills the names of frame f, the running call's at depth (those of every frame below it filled): the
// caller's in the frame, the callee's in the context.
inline void nameFrame(VMExecContext* cx, Frame* f, int32_t depth) {
  f->call.pc = f->resume->pc;
  f->call.frameOffset = kFrameTail + (depth - 1) * static_cast<int32_t>(sizeof(Frame));  // frames lie next to each other
  f->call.bytecode = cx->bytecode;
  f->call.debugInfo = cx->debugInfo;
  f->call.text = cx->text;
  f->call.name = cx->name;
  if (f->callerArguments != &f->call.arguments) showCallerArguments(f);
  cx->bytecode = f->code->bytecode;
  cx->debugInfo = f->code->debugInfo;
  cx->text = f->code->text;
  cx->name = f->code->name;
}

// The marks of a frame entered by a script run by index (VMCallFrame::enteredByIndex): its names filled,
// or counted named while the context still holds its caller's (the entry leaves them to VM_FillNames,
// which fills them before any frame above).
constexpr int32_t kIndexNamed = 1;
constexpr int32_t kIndexNamesPending = 2;

// The caller's names back in the context where the call of frame f filled its own.
[[gnu::always_inline]] inline void restoreNames(VMExecContext* cx, const Frame* f) {
  cx->bytecode = f->call.bytecode;
  cx->debugInfo = f->call.debugInfo;
  cx->text = f->call.text;
  cx->name = f->call.name;
}

// The return from the call of frame f, counted named: the caller's names come back.
inline void leaveNames(VMExecContext* cx, const Frame* f) {
  --cx->namedDepth;
  // The frame of a script run by index (always counted named from its entry) counted as a nested
  // execution; the context kept the caller's names while the callee's were pending.
  if (f->call.enteredByIndex) [[unlikely]] {
    --gVM.nesting;
    int32_t mark = f->call.enteredByIndex;
    const_cast<Frame*>(f)->call.enteredByIndex = 0;
    if (mark == kIndexNamesPending) return;
  }
  restoreNames(cx, f);
}

// Self and other lie side by side in the context and in a frame, and go back in one 16-byte move (the
// compiler otherwise pairs the context's locals and self, which costs two more instructions).
static_assert(offsetof(VMExecContext, other) == offsetof(VMExecContext, self) + sizeof(CInstance*));
static_assert(offsetof(VMCallFrame, other) == offsetof(VMCallFrame, self) + sizeof(CInstance*));

// Empties the locals of the running call of frame f: its frame's own list where the call took that one,
// else the list it took from the pool (a general store's, in a callee the decoder saw no locals in).
inline void leaveLocals(VMExecContext* cx, const Frame* f) {
  CVariableList* list = cx->locals;
  if (!list) return;
  if (list != f->ownLocals) [[unlikely]] {
    releaseLocals();
    return;
  }
  list->ClearLocals();  // its one local, the common count, tested first
}

inline void leaveFrame(VMExecContext* cx, const Frame* f) {
  leaveLocals(cx, f);
  __m128i selfAndOther = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&f->call.self));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&cx->self), selfAndOther);
  cx->locals = f->call.locals;
  if (cx->namedDepth == cx->depth) leaveNames(cx, f);
  cx->frame = reinterpret_cast<uint8_t*>(const_cast<Frame*>(f) + 1);  // frames lie next to each other
  --cx->depth;
}

// The locals (the own list of its frame f) and the empty cache of a called program that has either, base
// its cache. A cache of one slot, the size most callees have, is cleared without a loop's setup.
inline void prepareCallee(VMExecContext* cx, const VMCallTarget* target, Frame* f, VMSlot* base) {
  CVariableList* list = f->ownLocals;
  if (!list) [[unlikely]] list = f->ownLocals = newKeptLocals();
  cx->locals = list;
  if (target->prepare == VM_PREPARE_ONE_SLOT) {
    base[0].pair = {nullptr, nullptr};
    return;
  }
  // The count read once: for all the compiler knows, each store could change it.
  int32_t n = target->cacheSlots;
  for (int32_t i = 0; i < n; ++i) base[i].pair = {nullptr, nullptr};
}

// The value a return of a type takes from the top slot (0 for a return without one); gives the new top.
[[gnu::always_inline]] inline VMSlot* takeReturned(uint32_t type, VMSlot* sp, SValue* returned) {
  if (type == VM_TYPE_VARIABLE) {
    copyFields(returned, &sp->v);
    return sp + 1;
  }
  if (type <= VM_TYPE_STRING) {
    VM_SlotToValue(type, sp, returned);
    return sp + 1;
  }
  Value_SetReal(returned, 0.0);
  return sp;
}

// The value a return of a type took at depth 0 becomes the code's result (when it has one), else released.
inline void keepResult(uint32_t type, SValue* returned, SValue* result) {
  if (type <= VM_TYPE_STRING && result) {
    Value_Free(result);
    *result = *returned;
  } else {
    Value_Free(returned);
  }
}

// The n copies of the top slot of a value or text type pushed above it; gives the new top.
[[gnu::noinline]] VMSlot* dupApart(uint32_t type, int32_t n, VMSlot* sp);

// The zero a call of a script without code gives, its n arguments released; gives the new top.
[[gnu::noinline]] VMSlot* scriptWithoutCode(int32_t n, VMSlot* sp);

// A comparison of two reals by their difference, with the equality tolerance.
inline bool compareReal(uint32_t opcode, double diff) {
  double e = MathEpsilon;
  // Tested in the order of their use, without a jump through a table. Equality and its negation are one
  // test of the magnitude each: -e < diff < e is |diff| < e, and diff < -e or diff > e is |diff| > e (NaN
  // false in both, as an exact +-e is).
  if (opcode == VM_SLT) return diff < -e;
  if (opcode == VM_SEQ) return std::fabs(diff) < e;
  if (opcode == VM_SGT) return diff > e;
  if (opcode == VM_SGE) return diff >= -e;
  if (opcode == VM_SLE) return diff <= e;
  return std::fabs(diff) > e;
}

// The argument's test of a join of argument_count > k and an argument's test (VM_TESTS_GUARDED and the marks
// after it): by the operator its mark decided, else by the test's own.
[[gnu::always_inline]] inline bool guardedTruth(uint8_t mark, uint32_t opcode, double diff) {
  if (mark == VM_TESTS_GUARDED_ABOVE) return compareReal(VM_SGT, diff);
  if (mark == VM_TESTS_GUARDED_EQUAL) return compareReal(VM_SEQ, diff);
  return compareReal(opcode, diff);
}

// A comparison's truth on the order of two texts (the sign of their strcmp), as VM_CompareTexts gives it.
inline bool orderTruth(uint32_t opcode, int order) {
  if (opcode == VM_SLT) return order < 0;
  if (opcode == VM_SLE) return order <= 0;
  if (opcode == VM_SEQ) return order == 0;
  if (opcode == VM_SNE) return order != 0;
  if (opcode == VM_SGE) return order >= 0;
  return order > 0;
}

// The order of two texts as strcmp gives its sign. Two texts in roomy blocks (see TextRecord.h), as the
// copies into elements leave them, hold 16 bytes each whatever their texts: the first byte where the two
// differ or the left one ends is found in one compare of all 16, strcmp deciding only where none of the
// 16 does (a record that no longer says what its block holds). Of other texts, most that differ do at their
// first byte, decided without the call.
[[gnu::always_inline]] inline int textOrder(const char* left, const char* right) {
  if ((((*TextRecord_Word(left) ^ TEXT_RECORD_ROOMY) | (*TextRecord_Word(right) ^ TEXT_RECORD_ROOMY)) &
       TEXT_RECORD_FORM) == 0) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right));
    auto same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())));
    if (uint32_t stops = (~same | ends) & 0xFFFFu) {
      int at = __builtin_ctz(stops);
      return static_cast<unsigned char>(left[at]) - static_cast<unsigned char>(right[at]);
    }
  }
  auto a = static_cast<unsigned char>(left[0]), b = static_cast<unsigned char>(right[0]);
  if (a != b) return a < b ? -1 : 1;
  return a ? std::strcmp(left + 1, right + 1) : 0;
}

// The truth of a comparison op of the two texts on top (a lent local's among them), the texts the stack
// owns freed; -1, with nothing done, where either operand is no text.
[[gnu::always_inline]] inline int32_t compareTextOperands(const VMOp* op, VMSlot* sp) {
  const char *left, *right;
  bool ownsLeft, ownsRight;
  if (!VM_TextOperand(op->t1, sp, &right, &ownsRight) || !VM_TextOperand(op->t2, sp + 1, &left, &ownsLeft))
    return -1;
  bool truth = VM_CompareTextsInline(static_cast<uint32_t>(op->a), left, right);
  if (ownsRight && !(ownsLeft && right == left)) MEM_FREE(const_cast<char*>(right));
  if (ownsLeft) MEM_FREE(const_cast<char*>(left));
  return truth;
}

// mod (VM_MOD) or div (VM_REM) of two reals that hold whole numbers of 32 bits, a divisor not 0, as
// VM_RealModOrDiv gives them; false for any other operands, which it takes. INT32_MIN, the truncation of
// every real out of range, is refused too: so the narrower division never sees INT32_MIN / -1.
[[gnu::always_inline]] inline bool wholeModOrDiv(int32_t opcode, double left, double right, double* r) {
  int32_t a = _mm_cvttsd_si32(_mm_set_sd(left)), b = _mm_cvttsd_si32(_mm_set_sd(right));
  if (static_cast<double>(a) != left || static_cast<double>(b) != right || a == INT32_MIN || b == INT32_MIN || b == 0)
    return false;
  if (opcode == VM_REM) {
    *r = static_cast<double>(a / b);
    return true;
  }
  int32_t m = a % b;
  *r = m == 0 ? std::copysign(0.0, left) : static_cast<double>(m);
  return true;
}

// The sum, difference, product or quotient of two reals as the loop computes them inline; false for
// another operation or a divisor too near zero, which the general operation refuses or handles.
[[gnu::always_inline]] inline bool realArithmetic(int32_t opcode, double left, double right, double* r) {
  switch (opcode) {
    case VM_ADD: *r = left + right; return true;
    case VM_SUB: *r = left - right; return true;
    case VM_MUL: *r = left * right; return true;
    case VM_DIV:
      if (std::fabs(right) < 1e-10) return false;
      *r = left / right;
      return true;
    default: return false;
  }
}

// left = left + right, - right or * right for two ints, wrapping at 32 bits; false for another operation.
[[gnu::always_inline]] inline bool intArithmetic(int32_t opcode, int32_t* left, int32_t right) {
  auto x = static_cast<uint32_t>(*left), y = static_cast<uint32_t>(right);
  if (opcode == VM_ADD) *left = static_cast<int32_t>(x + y);
  else if (opcode == VM_SUB) *left = static_cast<int32_t>(x - y);
  else if (opcode == VM_MUL) *left = static_cast<int32_t>(x * y);
  else return false;
  return true;
}

// A typed value left as a code's result.
inline void takeResult(uint32_t type, VMSlot* slot, SValue* result) {
  if (!result) {
    VM_ReleaseSlot(type, slot);
    return;
  }
  Value_Free(result);
  VM_SlotToValue(type, slot, result);
}

inline int32_t cacheSlots(const VMProgram* program) { return program->cacheSlots; }

// x mod d for a real x and a non-zero d, as fmod gives it: a whole number within the exact range of a
// double divides as an integer, with the sign of the dividend (-0 included).
inline double realModInt(double x, int32_t d) {
  // The truncation gives INT32_MIN for a real out of range (and NaN), which the test then refuses; a real of
  // exactly INT32_MIN divides in 64 bits, where INT32_MIN % -1 is 0. A remainder that is not 0 has the
  // dividend's sign already, so x's sign bit or'ed in only signs a 0 (as fmod gives -0 for -0 and below 0).
  int32_t whole = _mm_cvttsd_si32(_mm_set_sd(x));
  if (static_cast<double>(whole) == x) [[likely]] {
    __m128d r = _mm_cvtsi32_sd(_mm_setzero_pd(), static_cast<int32_t>(static_cast<int64_t>(whole) % d));
    return _mm_cvtsd_f64(_mm_or_pd(r, _mm_and_pd(_mm_set_sd(x), _mm_set_sd(-0.0))));
  }
  if (x >= -9007199254740992.0 && x <= 9007199254740992.0 && x == static_cast<double>(static_cast<int64_t>(x))) {
    int64_t r = static_cast<int64_t>(x) % d;
    return r == 0 ? std::copysign(0.0, x) : static_cast<double>(r);
  }
  return std::fmod(x, static_cast<double>(d));
}

// Convert_RealToInt32(realModInt(x, d)) (d never 0), the index a local's mod gives, without the real it
// would make first. For a real whose truncation is in the int range, fractions too, the truncated remainder
// is the remainder of the truncation (both keep the dividend's sign); INT32_MIN (also NaN and any real out
// of range) goes the long way, so the division never sees INT32_MIN % -1.
[[gnu::always_inline]] inline int32_t modIndexOf(double x, int32_t d) {
  int32_t whole = _mm_cvttsd_si32(_mm_set_sd(x));
  if (whole != INT32_MIN) return whole % d;
  return Convert_RealToInt32(realModInt(x, d));
}

// The target of a script call of slots - 1 arguments (the index's slot too, for a script run by index)
// to callee, the program of code, as found now: its stack, frame and cache sizes, what it makes ready.
VMCallTarget plainCallTarget(CCode* code, VMProgram* callee, int32_t slots);

// Whether callee can read the n arguments (one to three) of a call where the call pushed them.
bool readsArgumentsInPlace(const VMProgram* callee, int32_t n, bool lent = false);

// Script calls whose callee computes a real from real arguments alone (Code_Interpreter_RealCallee.cpp).
// Whether callee, called with n arguments, is such: it reads them in place, and its whole code pushes
// constants, those arguments and its locals, stores only into its locals, adds, subtracts, multiplies,
// divides, negates and compares reals, calls built-ins' forms for reals, branches only forward and returns a
// real. Its steps on a stack of reals are made and kept with the callee (VMProgram::realPlan) on the first
// call that asks. Nothing in it can report an error, stop or be seen from outside before it returns.
bool computesRealCallee(VMProgram* callee, int32_t n);
// The value of a call of n arguments from sp of such a target, into the slot of its result (the last
// argument's), as its instructions would compute and return it, their branches counted: true where the callee
// still has its steps (unfusing it drops them), every value it reads is a real, nothing divides by zero, the
// forms take the reals, nobody profiles and no branch pumps the messages; false, with nothing done that a run
// of the call does again, for the call to run it. The caller tests that the whole call would find room at once
// (the call trace leaves none).
[[gnu::noinline]] bool realCalleeValue(const VMCallTarget* target, VMSlot* sp, int32_t n, const EntryWords& words);

// Scripts run by index entered as script calls of the loop (Code_Interpreter_ByIndex.cpp).
// The target of a K_CALL_SCRIPT_INDEX (op, its VMIndexCalls calls) for script index, found and kept in
// calls: null, nothing kept, where the call must go to the built-in (no such script, or code that the
// interpreter does not run at once).
[[gnu::noinline]] VMCallTarget* findIndexTarget(VMIndexCalls* calls, int32_t index, const VMOp* op);
// enterByIndex, the common entry of such a call, and enterApart: Code_Interpreter_ByIndex_Internal.h.

// Self's variables by name (Code_Interpreter_ByName.cpp), where nobody traces or profiles calls.
// The common case of a K_CALL_BY_NAME at op whose first argument lies at sp, done as the built-in does it:
// self's user variable named by a text (lent or the stack's own, which is released) found in its list, a
// real read into the result's slot, or a real stored over a value that owns nothing and a real 0 left.
// False, with nothing changed but the name's id and self's list made, as the built-in makes them too,
// for the built-in to run the call.
[[gnu::noinline]] bool callByName(VMExecContext* cx, const VMOp* op, VMSlot* sp);
// (A K_CALL_BY_ELEMENT_NAME's own case, callByElementName, is the loop's: Code_Interpreter_ByName_Internal.h.)

// Out of the loop (Code_Interpreter_Apart.cpp).
// A built-in call while the call trace is on or a debugger profiles: traced, and timed as a profiled item.
[[gnu::noinline]] void callApart(SBuiltInFunction* entry, int32_t id, SValue& value, VMExecContext* cx, int32_t n,
                                 SValue* args, bool trace);
// The call trace's line for a script call.
[[gnu::noinline]] void traceCall(const CCode* code);
// Pumps the messages and polls the debugger's server.
[[gnu::noinline, gnu::cold]] void pumpMessages();
// Releases the slots of a cleanup record from base downwards; skip drops that many entries from the
// record's top (values already moved away).
void releaseRecord(const VMProgram* program, int32_t record, VMSlot* base, int32_t skip);
// releaseRecord where the record holds anything (most hold nothing), without a call otherwise.
[[gnu::always_inline]] inline void releaseAny(const VMProgram* program, int32_t record, VMSlot* base, int32_t skip) {
  if (record >= 0 && program->cleanups && program->cleanups[record] != 0xFF) releaseRecord(program, record, base, skip);
}
// A local's value or element read the general way; false after a reported error.
[[gnu::noinline]] bool readLocal(VMExecContext* cx, const VMOp* op, SValue* slot, int32_t index, SValue* value);
// A value stored into a local's element the general way (value is consumed); false after a reported error.
[[gnu::noinline]] bool writeLocalElement(VMExecContext* cx, const VMOp* op, SValue* slot, int32_t index, SValue* value);
// The sum of a text the stack owns (the left v) and a text (the right slot of a type), appended to the
// left one where it lies: the same new text the general add makes, without a block made and the left
// one freed. False, with nothing done, for any other operands.
[[gnu::noinline]] bool appendTextSum(uint32_t rightType, VMSlot* sp);
// A binary operation past the loop's reals and ints: a text appended to a text the stack owns, else the
// general operation. Gives the new top; *failed after a reported error.
[[gnu::noinline]] VMSlot* binaryApart(const VMOp* op, VMSlot* sp, VMExecContext* cx, bool* failed);
// A comparison past the loop's texts: lent locals copied, then the general comparison. Gives the new
// top; *failed after a reported error.
[[gnu::noinline]] VMSlot* compareApart(const VMOp* op, VMSlot* sp, VMExecContext* cx, bool* failed);
// The pending step's test before the instruction at op, and its stop where it stops there (then true).
[[gnu::noinline]] bool stepStops(VMExecContext* cx, const VMOp* op);
// The three-real form of a built-in, read beside its real form (null when it has none).
inline BuiltInThreeRealForm threeRealForm(int32_t index, const EntryWords& words) {
  BuiltInRealForm* table = *words.realForms + static_cast<size_t>(index);
  return reinterpret_cast<BuiltInThreeRealForm*>(table + 2 * *words.formCapacity)[0];
}
// Its four-real form likewise.
inline BuiltInFourRealForm fourRealForm(int32_t index, const EntryWords& words) {
  BuiltInRealForm* table = *words.realForms + static_cast<size_t>(index);
  return reinterpret_cast<BuiltInFourRealForm*>(table + 3 * *words.formCapacity)[0];
}

// The general ways of the variable instructions (Code_Interpreter_Variables.cpp): a local's push and pop,
// a variable's push and pop past their fast paths. Each gives the new top, or null after a reported error.
[[gnu::noinline]] VMSlot* pushLocalApart(VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp);
// The text (a local's or an element's) that the push before a K_CALL_LENT_TEXT lent at sp, copied there as
// the push copies it for a call that does not lend (a call placing its arguments, one run by the debugger).
[[gnu::noinline]] void copyLentArgument(const VMExecContext* cx, VMSlot* sp);
[[gnu::noinline]] VMSlot* popLocalApart(VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp);
// The text at a column of the first row of a local's array (holder), lent at `to` to the built-in that only
// reads it (a marker of kind VM_KIND_LENT naming the element, the record's owner claimed as a read claims
// it): true then; false, nothing written, for any other element or holder, which the copying push reads.
[[gnu::noinline]] bool lendTextElement(SValue* holder, int64_t column, VMSlot* to);
// The text element of an instance's or the globals' array that the K_LOAD_VAR_ELEMENT at op reads at index,
// lent below sp (its access op carrying VM_FLAG_LENT_ELEMENT); the new top, or null (nothing done).
[[gnu::noinline]] VMSlot* lendVarElement(VMExecContext* cx, const VMOp* op, double index, VMSlot* sp);
// A whole argument that holds an array, pushed as one more reference to its record (the slot becomes the
// record's owner when it has none, as any read makes it).
[[gnu::noinline]] VMSlot* pushArgumentArray(VMSlot* sp, SValue* slot);
// The element (not a real) of a K_LOAD_CONST_ELEMENT at op, found by the op in a local's array whose record's
// owner it claimed: one that owns nothing pushed as it lies, an array as one more reference to its record,
// a text lent (as lendTextElement lends it) where the built-in called next only reads it. The new top, or
// null, nothing pushed, for any other element, which the unfused ops then read.
[[gnu::noinline]] VMSlot* constElementApart(const SValue* element, const VMOp* op, VMSlot* sp);
// An element of the first row that a K_LOAD_ELEMENT at op read (found by the label, the record's owner
// claimed), owning a block. An array is pushed as one more reference to its record, as the unfused read
// pushes it. Where the
// K_STORE_ELEMENT right after the read stores it
// into an element of a local's array that exists and is written in place, that reference is stored there at
// once, as the store moves it, and sp is given back: nothing pushed, the store done. A text element is
// only lent, to the read-only built-in that takes it or to the K_CMP_VV after it or after the K_LOAD_ELEMENT
// right after it, or so stored (a copy into the element, sp given back). The second of two text elements so
// compared, with a K_BT or K_BF right after the comparison, pops the lent first and leaves the comparison's
// truth in its slot (sp + 1 given back) for the branch. Null, nothing done, for any other element, which the
// unfused ops then read.
[[gnu::noinline]] VMSlot* loadElementApart(VMSlot* base, const VMOp* op, const SValue* element, VMSlot* sp);
// The element (from, owning a block) that the K_LOAD_ELEMENT at op marked VM_ELEMENT_COPIED read, as loadElementApart
// takes it: an array's reference stored at once into the element its store replaces in place, found here without
// the steps of the other reads (sp given back); anything else as loadElementApart gives it.
[[gnu::noinline]] VMSlot* arrayElementCopied(VMSlot* base, const VMOp* op, const SValue* from, VMSlot* sp);
// The text element (from) that the K_LOAD_ELEMENT at op marked VM_ELEMENT_COPIED read copied into the element its store
// replaces in place, as takeTextElement copies it; false, nothing done, for any other element or store.
[[gnu::noinline]] bool elementTextStored(VMSlot* base, const VMOp* op, const SValue* from);
// The truth of a K_CONST_ELEMENTS_COMPARE at op pushed, as the comparison of its two reads leaves it, where both
// elements are reals; null, nothing pushed, otherwise (the reads' records claimed as the reads claim them).
[[gnu::noinline]] VMSlot* constElementsCompared(VMSlot* base, const VMOp* op, VMSlot* sp);
// The truth of a K_CONST_ELEMENTS_LOGIC at op pushed, as its two logic ops leave it (made a v with t2), where all six elements
// are reals; null, nothing pushed, otherwise (the records claimed up to the first read that is no real, as
// the comparisons' reads claim them).
[[gnu::noinline]] VMSlot* constElementsLogic(VMSlot* base, const VMOp* op, VMSlot* sp);
// The same for a K_ARGUMENT_ELEMENTS_LOGIC at op, its six reads of argument elements made as
// argumentElement makes them.
[[gnu::noinline]] VMSlot* argumentElementsLogic(const VMExecContext* cx, const VMOp* op, VMSlot* sp);
// The same for one marked VM_LOGIC_ORDERS, its two records found once and four distinct reads made once each.
[[gnu::noinline]] VMSlot* argumentRecordsOrdered(const VMExecContext* cx, const VMOp* op, VMSlot* sp);
// The same for a K_CONST_ELEMENTS_LOGIC marked VM_LOGIC_ORDERS (one record's first element before the
// other's, or equal and its second before), its four distinct reads made once each.
[[gnu::noinline]] VMSlot* recordsOrdered(VMSlot* base, const VMOp* op, VMSlot* sp);
// Fills target's orders for a call of n arguments whose callee's whole code is two argument aliases (each with
// its pop) into two locals, the K_CONST_ELEMENTS_LOGIC of their records marked VM_LOGIC_ORDERS and
// VM_LOGIC_CONVERTED, and the return of that truth with nothing to release; and its fieldOrders for two arguments
// or more where that code is such a K_ARGUMENT_ELEMENTS_LOGIC of argument0 and argument1 and that return; 0 for
// any other callee.
void ordersOfCallee(const VMProgram* callee, int32_t n, VMCallTarget* target);
// Where an ordering call's truth leads the loop: the next op and the stack; a null op where the call runs.
struct VMOrderedStep {
  const VMOp* op;
  VMSlot* sp;
};
// The truth (0 or 1) the call after a K_LOAD_ELEMENTS_TWO at op would return as a real, for a target of the
// ordering form (orders) whose callee still holds its fused ops: both elements arrays of the first row, their
// records read where they lie, each element the comparisons read a real; the caller's record claimed as the
// first read claims it. The caller tests that the whole call would find room at once. A conversion to a truth and
// a branch right after the call take it at once where the messages' turn is not due (the branch counted; only that
// turn changes the table the fused reads ran under, or anything the elements found lie in), and a landing on a copy
// of one of the two records (a K_LOAD_ELEMENT marked VM_ELEMENT_COPIED of the same local's array by one of the
// two index locals) makes that copy from the element found, as arrayElementCopied makes it; otherwise the truth is
// pushed where the call leaves its value (ops: the code's). A null op, nothing done, where the call runs.
[[gnu::noinline]] VMOrderedStep recordsOrderedByCall(VMSlot* base, const VMOp* op, const VMCallTarget* target, VMSlot* sp,
                                                     const VMOp* ops);
// The same for a target whose callee orders them by their fields read through the arguments (fieldOrders), where
// the instance of their scope is there and the arguments pushed before the two records (from sp up) own nothing:
// those go with the call (its value lies in the last one's slot).
[[gnu::noinline]] VMOrderedStep fieldsOrderedByCall(const VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp,
                                                    const VMCallTarget* target, const VMOp* ops);
// The two array elements of a K_LOAD_ELEMENTS_TWO at op pushed, each as one more reference to its record, where
// both indices are reals of the first row and both elements arrays; null, nothing pushed, otherwise (the
// record's owner claimed as the reads claim it).
[[gnu::noinline]] VMSlot* pushTwoArrayElements(VMSlot* base, const VMOp* op, VMSlot* sp);
// The array or text v a K_STORE_ELEMENT stores (value, on the stack) moved with the stack's reference or block
// into the element at a real index of the first row of a local's array, as the unfused pop leaves it: where the
// element exists and the local writes in place (what it held released), or, for a text, where the row's room
// takes it past the row's end. False, nothing done, for any other store, which the unfused ops then make.
[[gnu::noinline]] bool moveIntoElement(SValue* holder, double index, const SValue* value);
[[gnu::noinline]] VMSlot* pushGlobalApart(VMExecContext* cx, const VMOp* op, VMSlot* sp);
// The append of a `local +=` whose left operand is the marker of the local's text (sp[1]) and whose right
// one (sp[0], of rightType) is a text: appended where the text lies, the text then moved to sp[1] for
// the pop after it. False when either is no text, sp[1] then holding a copy of the local for the add.
[[gnu::noinline]] bool appendToLocalText(uint32_t rightType, VMSlot* sp, SValue* slot);
[[gnu::noinline]] VMSlot* pushVarApart(VMExecContext* cx, const VMOp* op, VMSlot* sp);
// The push of an argument's text (slot): lent to the read-only built-in that takes it (a K_PUSH_ARGUMENT or
// the K_PUSH_ARGUMENTS_TWO it begins, marked VM_ARGUMENT_LENT), or copied as the argument's read copies it.
[[gnu::noinline]] VMSlot* pushArgumentText(const VMOp* op, VMSlot* sp, const SValue* slot);
[[gnu::noinline]] VMSlot* popVarApart(VMExecContext* cx, const VMOp* op, VMSlot* sp);
// The real v on the top slot stored through the id a real local holds (a K_LOCAL_ID_POP_VAR, its conversion
// and its pop) into a variable of the lists of the live instance the id names, found or added, that holds
// nothing to release, as the three store it. False, nothing done, for any other store, which they then make.
// kept: the instance kept for the local's id when the loop found it so (null: looked up here).
// The loop tries storedIntoNewList first for a kept instance: this does not.
[[gnu::noinline]] bool storedThroughLocalId(const VMOp* op, const VMSlot* sp, const SValue* local,
                                            const CInstance* kept);
// The real on the top slot stored into the variable a K_LOCAL_ID_POP_VAR names (two ops on) of the instance
// kept for the local's id when it has no list yet (one just made, mostly): the list made as the general
// store makes it, through the world, and the variable appended to it in one write. False, nothing stored,
// where the instance has a list already or the world's list holds other variables.
[[gnu::noinline]] bool storedIntoNewList(const VMOp* op, const VMSlot* sp, const CInstance* kept);
// For a read through the id a real local holds (a K_LOCAL_ID_PUSH_VAR, its conversion and its push), as the
// three find it: the live instance the id names, or null; and the node of the variable of the lists the
// read names (two ops on, its position hint kept) in that instance, when it holds a real, or null.
[[gnu::noinline]] CInstance* instanceThroughLocalId(const SValue* local);
[[gnu::noinline]] SVariableNode* realNodeThroughLocalId(const VMOp* op, const SValue* local);

inline bool Machine::Run(SValue* result, VMProgram* program) {
  // A level's regions are made at its first run and only grow: most runs find room at once, the
  // bounds taken when they last moved.
  // The cache, the stack and 8 slots: a call's need but its result slot.
  size_t need = static_cast<size_t>(program->stackNeed - 1) * sizeof(VMSlot);
  if (m_level->values.size < need || m_level->frames.size < kFrameTail + sizeof(Frame)) [[unlikely]]
    return runMakingRoom(result, program);
  m_context->arguments = gVM.arguments;
  VMSlot* sp = valuesEnd();
  // The loop's own copies: nothing takes their addresses, so they can stay in registers.
  return Loop(result, program, sp, sp - cacheSlots(program), m_context->arguments->count);
}

}  // namespace vmloop
