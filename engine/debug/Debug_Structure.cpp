// The game-structure reply and expression evaluation.
#include "engine/debug/Debug_Structure.h"

#include <cstring>
#include <vector>

#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/debug/Debug_Wire.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/code/Script.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Platform/Hash.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Made by the first watch whose bytecode passes the check and reused by later ones. After
// Debug_FreeWatchInstance sets it to null, the next watch makes a new one.
CInstance* gWatchInstance = nullptr;

void writeCodeSection(DebugWriter* out) {
  out->U32(kDebugSectionCode);
  // Codes without bytecode are skipped, so the count is known only after the loop. A zero holds
  // its place here and PatchU32 fills it in at the end.
  size_t countAt = out->Size();
  out->U32(0);
  uint32_t count = 0;
  for (CCode* code = Code_LiveHead(); code; code = code->liveNext) {
    if (!code->bytecode || !code->bytecode->data) continue;
    out->S32(code->codeIndex);
    out->String(code->name);
    Debug_WriteBytesPadded(out, reinterpret_cast<const uint8_t*>(code->bytecode->data),
                           static_cast<uint32_t>(code->bytecode->size));
    ++count;
  }
  out->PatchU32(countAt, count);
}

void writeObjectSection(DebugWriter* out) {
  out->U32(kDebugSectionObjects);
  size_t countAt = out->Size();
  out->U32(0);
  uint32_t count = 0;
  Hash<CObject>::Iterator it(Object_Table());
  for (CObject* object = it.First(); object; object = it.Next()) {
    out->S32(object->index);
    // Three yes/no properties packed in one word: a solid, persistent object that is not visible
    // gives 1 | 4 = 5.
    out->U32((object->GetSolid() ? 1u : 0u) | (object->GetVisible() ? 2u : 0u) | (object->GetPersistent() ? 4u : 0u));
    out->S32(object->sprite);
    out->S32(object->mask);
    out->S32(object->depth);
    out->S32(object->parent);
    out->String(object->GetName());
    // Each event type writes its count even when it has no events, because the reader can tell the
    // types apart only by their position.
    for (int32_t type = 0; type < 11 && type < OBJECT_EVENT_TYPE_COUNT; ++type) {
      const SObjectEventList& list = object->events[type];
      size_t eventsAt = out->Size();
      out->U32(0);
      uint32_t present = 0;
      // Empty slots are left out, so the slot number travels with each event: events in slots 0
      // and 3 give a count of 2 and the numbers 0 and 3.
      for (int32_t number = 0; number < list.count; ++number) {
        CEvent* event = list.events ? list.events[number] : nullptr;
        if (!event) continue;
        CCode* code = event->code;
        out->S32(number);
        out->S32(code ? code->codeIndex : -1);
        out->U64(Debug_CodeAddress(code));
        out->String(code ? code->name : nullptr);
        ++present;
      }
      out->PatchU32(eventsAt, present);
    }
    ++count;
  }
  out->PatchU32(countAt, count);
}

void writeScriptSection(DebugWriter* out) {
  out->U32(kDebugSectionScripts);
  size_t countAt = out->Size();
  out->U32(0);
  uint32_t count = 0;
  for (int32_t i = 0; i < Script_Count(); ++i) {
    CScript* script = Script_Get(i);
    CCode* code = script ? script->GetCode() : nullptr;
    // Scripts without code, or whose code has a negative index, are left out, which is why this
    // count is patched too.
    if (!code || code->codeIndex < 0) continue;
    out->S32(code->codeIndex);
    out->U64(Debug_CodeAddress(code));
    out->String(script->name);
    ++count;
  }
  out->PatchU32(countAt, count);
}

void writeFunctionSection(DebugWriter* out) {
  out->U32(kDebugSectionFunctions);
  // Unlike the sections above, these lists skip nothing: a missing function is sent as "<null>",
  // so an entry's position stays equal to its index and the count can go out first.
  int32_t functions = Code_Function_Count();
  out->S32(functions);
  for (int32_t i = 0; i < functions; ++i) {
    SBuiltInFunction* fn = Code_Function_Get(i);
    out->String(fn ? fn->name : nullptr);
  }
  int32_t builtIns = Variable_BuiltInCount();
  out->S32(builtIns);
  for (int32_t i = 0; i < builtIns; ++i) out->String(Variable_BuiltInName(i));
  int32_t users = Variable_NameCount();
  out->S32(users);
  for (int32_t i = 0; i < users; ++i) {
    const char* name = Code_Variable_GetName(VARIABLE_USER_BASE + i);
    int32_t builtIn = Variable_FindBuiltIn(name);
    // A name that is also a built-in variable is sent under its built-in index; the others get
    // VARIABLE_USER_BASE plus their position.
    out->S32(builtIn >= 0 ? builtIn : VARIABLE_USER_BASE + i);
    out->String(name);
  }
  out->U64(0);  // the string table is sent by value below, never by address
  uint32_t strings = Loader_StringCount();
  out->U32(strings);
  for (uint32_t i = 0; i < strings; ++i) out->String(Loader_String(i));
}

// The words at [offset, offset + 4) of a block of bytes, or null when they are not wholly inside or
// not word-aligned.
uint32_t* wordAt(std::vector<uint32_t>& words, int64_t offset) {
  // With 3 words (12 bytes), offset 8 is accepted, while 12, 6 and -4 are refused. The offset is
  // 64-bit so that a 32-bit wire offset plus or minus 4 cannot wrap back into range.
  if (offset < 0 || offset % 4 != 0 || offset + 4 > static_cast<int64_t>(words.size()) * 4) return nullptr;
  return &words[static_cast<size_t>(offset / 4)];
}

// Reads one expression, links it and writes its id and value.
void evaluateOne(DebugReader* in, DebugWriter* out) {
  uint32_t id = in->U32();
  in->String();  // the expression's text: shown by the debugger, not used here
  uint32_t n = in->U32();
  // The announced length is cut to the bytes that arrived before anything is allocated, so a huge
  // n cannot ask for a huge block.
  size_t length = n > in->Remaining() ? in->Remaining() : n;
  // Rounded up to whole words: 6 bytes take 2 words, the last two bytes staying zero.
  std::vector<uint32_t> words((length + 3) / 4, 0);
  for (size_t i = 0; i < length; ++i) reinterpret_cast<uint8_t*>(words.data())[i] = in->U8();
  // A block cut short leaves the reader at its end, so the next U32 sets Overrun and the
  // expression is answered with "Unable to evaluate".
  if (n > length) in->Skip(n);
  bool aligned = length % 4 == 0;
  // The counts come from the request, so each of these loops also stops at the first read past the
  // end instead of running up to a false count.
  for (uint32_t v = in->U32(), i = 0; i < v && !in->Overrun(); ++i) {
    std::vector<char> name = in->String();
    int32_t variable = Code_Variable_Resolve(name.data());
    for (uint32_t k = in->U32(), j = 0; j < k && !in->Overrun(); ++j) {
      uint32_t* w = wordAt(words, static_cast<int64_t>(in->U32()) + 4);
      // The offset names an instruction and the variable is in the word after it. The top 3 bits
      // stay and the low 29 take the number: 0xA0000005 with variable 0x2A becomes 0xA000002A.
      if (w) *w = (*w & ~0x1FFFFFFFu) | (static_cast<uint32_t>(variable) & 0x1FFFFFFFu);
    }
  }
  for (uint32_t f = in->U32(), i = 0; i < f && !in->Overrun(); ++i) {
    std::vector<char> name = in->String();
    int32_t function = -1;
    Code_Function_Resolve(name.data(), &function);
    for (uint32_t k = in->U32(), j = 0; j < k && !in->Overrun(); ++j) {
      uint32_t* w = wordAt(words, static_cast<int64_t>(in->U32()) + 4);
      // A function's number takes the whole word, with no bits kept.
      if (w) *w = static_cast<uint32_t>(function);
    }
  }
  std::vector<std::vector<char>> texts;
  for (uint32_t s = in->U32(), i = 0; i < s && !in->Overrun(); ++i) texts.push_back(in->String());
  for (uint32_t t = in->U32(), i = 0; i < t && !in->Overrun(); ++i) {
    // Here the offset names the operand, so the instruction to replace is the word before it. An
    // offset of 0 gives -4, which wordAt refuses.
    uint32_t* w = wordAt(words, static_cast<int64_t>(in->U32()) - 4);
    if (w) *w = 0xC0060000u;  // push.s of the expression's own string table
  }
  SValue result{};
  if (in->Overrun() || !aligned) {
    Value_SetString(&result, "Unable to evaluate");
  } else {
    // The texts are copied out of the vectors into MEM_ALLOC blocks because the VMBuffer made in
    // Debug_EvaluateWatch is given these pointers. They are not used here after the call.
    char** strings = texts.empty() ? nullptr : static_cast<char**>(MEM_ALLOC(sizeof(char*) * texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
      strings[i] = static_cast<char*>(MEM_ALLOC(texts[i].size()));
      std::memcpy(strings[i], texts[i].data(), texts[i].size());
    }
    Debug_EvaluateWatch(words.data(), static_cast<int32_t>(length), strings, static_cast<int32_t>(texts.size()),
                        &result);
  }
  // The id is sent back on failure too, so the debugger can match each answer to its expression.
  out->U32(id);
  Debug_WriteValue(&result, out);
  Value_Free(&result);
}

}  // namespace

uint64_t Debug_CodeAddress(const CCode* code) {
  return code && code->bytecode ? reinterpret_cast<uintptr_t>(code->bytecode->data) : 0;
}

CCode* Debug_FindCode(uint64_t address, int32_t* offset) {
  for (CCode* code = Code_LiveHead(); code; code = code->liveNext) {
    if (!code->bytecode || !code->bytecode->data) continue;
    uint64_t base = reinterpret_cast<uintptr_t>(code->bytecode->data);
    // Testing address >= base first keeps the subtraction from wrapping. A base of 1000 with 40
    // bytes matches 1000 to 1039; for 1040 the search goes on, and without a match offset is left
    // unwritten.
    if (address >= base && address - base < static_cast<uint64_t>(code->bytecode->size)) {
      *offset = static_cast<int32_t>(address - base);
      return code;
    }
  }
  return nullptr;
}

void Debug_WriteGameStructure(DebugWriter* out) {
  Debug_BeginReply(out, 2);
  out->U32(kDebugSectionVersion);
  out->U32(4);
  out->U32(0);
  writeCodeSection(out);
  writeObjectSection(out);
  writeScriptSection(out);
  writeFunctionSection(out);
  // The last two sections are sent as a tag and a zero word, with no entries.
  out->U32(kDebugSectionCreation);
  out->U32(0);
  out->U32(kDebugSectionTimelines);
  out->U32(0);
  // Must come last, since the length it patches in is the size of the reply at that moment.
  Debug_EndReply(out);
}

void Debug_EvaluateExpressions(DebugReader* in, DebugWriter* out) {
  uint32_t n = in->U32();
  size_t countAt = out->Size();
  // The announced count is only a placeholder. If 3 are announced and the bytes end inside the
  // second, that one still gets an answer, the loop stops and the count becomes 2.
  out->U32(n);
  uint32_t done = 0;
  for (; done < n && !in->Overrun() && in->Remaining() > 0; ++done) evaluateOne(in, out);
  out->PatchU32(countAt, done);
}

void Debug_EvaluateWatch(const uint32_t* words, int32_t bytes, char** strings, int32_t stringCount, SValue* result) {
  // The old value is released first, so result must hold a valid value on entry. It then starts as
  // the real 0.
  Value_Free(result);
  result->kind = KIND_REAL;
  result->value.real = 0;
  // The bytecode is copied because the buffer gets a block of its own, separate from the caller's
  // words. An empty expression still gets 4 bytes.
  auto* block = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(bytes > 0 ? bytes : 4)));
  if (bytes > 0) std::memcpy(block, words, static_cast<size_t>(bytes));
  auto* buffer = new VMBuffer(block, bytes, true);
  buffer->strings = strings;
  buffer->stringCount = stringCount;
  const char* why = nullptr;
  // The previous setting is put back at the end, so an evaluation inside another does not switch
  // the outer one's off.
  bool evaluating = Error_DebuggerEvaluating();
  Error_SetDebuggerEvaluating(true);
  // Clears any earlier error, so that the flag tested below can only come from this evaluation.
  Error_ClearFlag();
  if (VM_CheckBytecode(buffer, &why)) {
    if (!gWatchInstance) gWatchInstance = Instance_CreateTemporary();
    VMExecContext* paused = VM_CurrentContext();
    VMExecContext context{};
    context.name = "watch";
    // Self and other fall back separately: a paused context without an other still lends its self.
    context.self = paused && paused->self ? paused->self : gWatchInstance;
    context.other = paused && paused->other ? paused->other : gWatchInstance;
    context.locals = paused ? paused->locals : nullptr;
    context.bytecode = buffer;
    VM_Interpret(&context, result);
    // The watch's context lives on this stack frame, so the paused one is made current again
    // before the frame ends.
    VM_SetCurrentContext(paused);
  } else {
    // A refused block raises the same flag as a run-time error, so both end in the one failure
    // branch below.
    Error_SetFlag();
  }
  if (Error_Flag()) {
    Value_Free(result);
    Value_SetString(result, "Unable to evaluate");
  }
  Error_ClearFlag();
  Error_SetDebuggerEvaluating(evaluating);
  delete buffer;
}

void Debug_FreeWatchInstance() {
  // The pointer is cleared afterwards, so a second call does nothing.
  if (gWatchInstance) Instance_DestroyTemporary(gWatchInstance);
  gWatchInstance = nullptr;
}
