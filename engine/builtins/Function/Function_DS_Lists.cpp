// The stack, queue and list built-ins. Values handed back to scripts are copies without ownership marks.
#include "engine/core/Base/Convert.h"
#include "engine/builtins/Function/Function_DS_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"

namespace {

// Script calls reach the stacks, queues and lists here by handle. The hot built-ins first try a
// plain handle of an existing structure. Failing that, they build a CDSArgs reader, which converts
// the arguments, reports bad ones and yields null or a false ok(), so the structure is touched
// only after those checks. Forms for reals answer through a double and return true, or return
// false before changing anything, which leaves the work to the whole built-in. Results leave
// through the shared result value, and a call that stops early does not write it.
void setFlag(SValue& result, bool flag) { Value_SetReal(&result, flag ? 1.0 : 0.0); }

// The text argument of a _read built-in: null (nothing to do) unless it is a string with text.
const char* readText(const SValue& v) { return Value_Kind(&v) == KIND_STRING ? v.value.text : nullptr; }

// The forms for reals of a stack or a queue (At finds it by handle): whether it is empty, values put in,
// and the next value taken out, which is looked at first so that a text is left to the whole call.
template <typename T, T* (*At)(int32_t)>
bool emptyReal(double* out, int32_t argc, const SValue* args) {
  T* s = DSFn_PlainHandle(argc, args, 1, At);
  if (!s) return false;
  *out = s->Empty() ? 1.0 : 0.0;
  return true;
}
template <typename T, T* (*At)(int32_t), void (T::*Put)(const SValue*)>
bool putReals(double* out, int32_t argc, const SValue* args) {
  // Two arguments are required, so a call with only a handle gives false here and the whole
  // built-in decides what it means.
  T* s = DSFn_PlainHandle(argc, args, 2, At);
  if (!s) return false;
  for (int32_t i = 1; i < argc; ++i) (s->*Put)(&args[i]);
  *out = 0;
  return true;
}
template <typename T, T* (*At)(int32_t), SValue* (T::*Next)(), SValue* (T::*Take)()>
bool takeReal(double* out, int32_t argc, const SValue* args) {
  T* s = DSFn_PlainHandle(argc, args, 1, At);
  if (!s) return false;
  const SValue* next = (s->*Next)();
  // The false must come before Take: the element is still in place, so the whole built-in can take
  // it and return its text. Taking first would lose it.
  if (next && Value_Kind(next) != KIND_REAL) return false;
  const SValue* taken = (s->*Take)();
  *out = taken ? taken->value.real : 0;
  return true;
}

// Marks the element at pos of a list as owning a list or a map; the result is the element unmarked.
// Only a plain real can name a structure, so other elements keep their kind word.
void markElement(SValue& result, int32_t argc, SValue* args, const char* name, uint32_t flag) {
  CDSArgs a(name, argc, args, 2);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  // One ok() after both reads covers the list and the position, so neither is used unless both
  // were good.
  if (!a.ok()) return;
  SValue* slot = list->FindValue(pos);
  // No element at pos means nothing is marked and the result stays as it was.
  if (!slot) return;
  // The mark is added to the stored element itself, with OR so that the kind stays readable beside
  // it.
  if (Value_Kind(slot) == KIND_REAL) slot->kind |= flag;
  DSFn_CopyOut(result, slot);
}

}  // namespace

// ---- Stacks ----
// Each hot built-in takes a plain handle of a structure that exists first (DSFn_PlainHandle); anything
// else goes through the general reader and its reports.

BUILTIN(F_DsStackCreate) { Value_SetReal(&result, DS_StackCreate()); }

BUILTIN(F_DsStackDestroy) {
  CDSArgs a("ds_stack_destroy", argc, args, 1);
  // LastHandle is the handle that a.Stack(0) has just read, so it is valid only after that call.
  // Using it avoids converting the argument a second time.
  if (a.Stack(0)) DS_StackDestroy(a.LastHandle());
}

BUILTIN(F_DsStackClear) {
  CDSArgs a("ds_stack_clear", argc, args, 1);
  if (CDS_Stack* s = a.Stack(0)) s->Clear();
}

BUILTIN(F_DsStackCopy) {
  CDSArgs a("ds_stack_copy", argc, args, 2);
  CDS_Stack* dest = a.Stack(0);
  CDS_Stack* src = a.Stack(1);
  // Both handles are read before anything changes, so a bad source leaves the destination with its
  // old contents.
  if (a.ok()) dest->Copy(src);
}

BUILTIN(F_DsStackSize) {
  if (CDS_Stack* s = DSFn_PlainHandle(argc, args, 1, DS_StackAt)) return Value_SetReal(&result, s->Size());
  CDSArgs a("ds_stack_size", argc, args, 1);
  if (CDS_Stack* s = a.Stack(0)) Value_SetReal(&result, s->Size());
}

BUILTIN(F_DsStackEmpty) {
  if (CDS_Stack* s = DSFn_PlainHandle(argc, args, 1, DS_StackAt)) return setFlag(result, s->Empty());
  CDSArgs a("ds_stack_empty", argc, args, 1);
  if (CDS_Stack* s = a.Stack(0)) setFlag(result, s->Empty());
}

BUILTIN(F_DsStackPush) {
  // The handle is truncated; a call with nothing to push counts as a missing structure.
  if (argc < 2 || !args) return DSFn_ReportMissing();
  if (CDS_Stack* s = DSFn_PlainHandle(argc, args, 2, DS_StackAt)) {
    // Values go in from left to right: for (s, 1, 2, 3) the loop pushes 1, then 2, then 3, which
    // leaves 3 on top.
    for (int32_t i = 1; i < argc; ++i) s->Push(&args[i]);
    return;
  }
  CDSArgs a("ds_stack_push", argc, args, 2);
  // The extra true asks for the truncated handle, so 3.7 names stack 3.
  if (CDS_Stack* s = a.Stack(0, true))
    for (int32_t i = 1; i < argc; ++i) s->Push(&args[i]);
}

BUILTIN(F_DsStackPop) {
  if (CDS_Stack* s = DSFn_PlainHandle(argc, args, 1, DS_StackAt)) return DSFn_CopyOut(result, s->Pop());
  CDSArgs a("ds_stack_pop", argc, args, 1);
  if (CDS_Stack* s = a.Stack(0)) DSFn_CopyOut(result, s->Pop());
}

BUILTIN(F_DsStackTop) {
  if (CDS_Stack* s = DSFn_PlainHandle(argc, args, 1, DS_StackAt)) return DSFn_CopyOut(result, s->Top());
  CDSArgs a("ds_stack_top", argc, args, 1);
  if (CDS_Stack* s = a.Stack(0)) DSFn_CopyOut(result, s->Top());
}

BUILTIN(F_DsStackWrite) {
  CDSArgs a("ds_stack_write", argc, args, 1);
  char* text = nullptr;
  // The text is built and handed over only when the stack was found; otherwise the null text is
  // never used.
  if (CDS_Stack* s = a.Stack(0)) {
    s->WriteToString(&text);
    DSFn_SetText(result, text);
  }
}

BUILTIN(F_DsStackRead) {
  CDSArgs a("ds_stack_read", argc, args, 2);
  CDS_Stack* s = a.Stack(0);
  if (!s) return;
  // A second argument that is not a string leaves the stack's contents alone, because
  // ReadFromString is not reached.
  if (const char* text = readText(args[1])) s->ReadFromString(text);
}

// ---- Queues ----

BUILTIN(F_DsQueueCreate) { Value_SetReal(&result, DS_QueueCreate()); }

BUILTIN(F_DsQueueDestroy) {
  CDSArgs a("ds_queue_destroy", argc, args, 1);
  if (a.Queue(0)) DS_QueueDestroy(a.LastHandle());
}

BUILTIN(F_DsQueueClear) {
  CDSArgs a("ds_queue_clear", argc, args, 1);
  if (CDS_Queue* q = a.Queue(0)) q->Clear();
}

BUILTIN(F_DsQueueCopy) {
  CDSArgs a("ds_queue_copy", argc, args, 2);
  CDS_Queue* dest = a.Queue(0);
  CDS_Queue* src = a.Queue(1);
  if (a.ok()) dest->Copy(src);
}

BUILTIN(F_DsQueueSize) {
  if (CDS_Queue* q = DSFn_PlainHandle(argc, args, 1, DS_QueueAt)) return Value_SetReal(&result, q->Size());
  CDSArgs a("ds_queue_size", argc, args, 1);
  if (CDS_Queue* q = a.Queue(0)) Value_SetReal(&result, q->Size());
}

BUILTIN(F_DsQueueEmpty) {
  if (CDS_Queue* q = DSFn_PlainHandle(argc, args, 1, DS_QueueAt)) return setFlag(result, q->Empty());
  CDSArgs a("ds_queue_empty", argc, args, 1);
  if (CDS_Queue* q = a.Queue(0)) setFlag(result, q->Empty());
}

BUILTIN(F_DsQueueEnqueue) {
  // With nothing to enqueue the call does nothing, whatever the handle.
  if (argc < 2 || !args) return;
  if (CDS_Queue* q = DSFn_PlainHandle(argc, args, 2, DS_QueueAt)) {
    // Arguments join in the order written, so for (q, 1, 2) the 1 leaves before the 2.
    for (int32_t i = 1; i < argc; ++i) q->Enqueue(&args[i]);
    return;
  }
  CDSArgs a("ds_queue_enqueue", argc, args, 2);
  if (CDS_Queue* q = a.Queue(0))
    for (int32_t i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

BUILTIN(F_DsQueueDequeue) {
  if (CDS_Queue* q = DSFn_PlainHandle(argc, args, 1, DS_QueueAt)) return DSFn_CopyOut(result, q->Dequeue());
  CDSArgs a("ds_queue_dequeue", argc, args, 1);
  if (CDS_Queue* q = a.Queue(0)) DSFn_CopyOut(result, q->Dequeue());
}

BUILTIN(F_DsQueueHead) {
  if (CDS_Queue* q = DSFn_PlainHandle(argc, args, 1, DS_QueueAt)) return DSFn_CopyOut(result, q->Head());
  CDSArgs a("ds_queue_head", argc, args, 1);
  if (CDS_Queue* q = a.Queue(0)) DSFn_CopyOut(result, q->Head());
}

BUILTIN(F_DsQueueTail) {
  // Unlike the head, the tail has no plain-handle path, so each call goes through the reader.
  CDSArgs a("ds_queue_tail", argc, args, 1);
  if (CDS_Queue* q = a.Queue(0)) DSFn_CopyOut(result, q->Tail());
}

BUILTIN(F_DsQueueWrite) {
  CDSArgs a("ds_queue_write", argc, args, 1);
  char* text = nullptr;
  if (CDS_Queue* q = a.Queue(0)) {
    q->WriteToString(&text);
    DSFn_SetText(result, text);
  }
}

BUILTIN(F_DsQueueRead) {
  CDSArgs a("ds_queue_read", argc, args, 2);
  CDS_Queue* q = a.Queue(0);
  if (!q) return;
  if (const char* text = readText(args[1])) q->ReadFromString(text);
}

// ---- Lists ----

BUILTIN(F_DsListCreate) { Value_SetReal(&result, DS_ListCreate()); }

BUILTIN(F_DsListDestroy) {
  // A handle inside the table whose slot is already empty is ignored without a report.
  CDSArgs a("ds_list_destroy", argc, args, 1);
  double x = 0;
  // args[0] is read directly below, so the argument count has to pass first.
  if (!a.ok()) return;
  // An argument that gives no number is reported in the same way as a handle outside the table.
  if (!DSFn_Number(args[0], &x)) return DSFn_ReportMissing();
  int32_t index = Convert_RoundToInt32(x);
  int32_t count = 0;
  DS_GetLists(&count);
  // The bound is the size of the table, not the number of live lists. With a count of 4, handles 0
  // to 3 go on to the destroy call, while -1 and 4 are reported.
  if (index < 0 || index >= count) return DSFn_ReportMissing();
  DS_ListDestroy(index);
}

BUILTIN(F_DsListClear) {
  CDSArgs a("ds_list_clear", argc, args, 1);
  if (CDS_List* list = a.List(0)) list->Clear();
}

BUILTIN(F_DsListCopy) {
  CDSArgs a("ds_list_copy", argc, args, 2);
  CDS_List* dest = a.List(0);
  CDS_List* src = a.List(1);
  if (a.ok()) dest->Copy(src);
}

BUILTIN(F_DsListSize) {
  if (CDS_List* list = DSFn_PlainHandle(argc, args, 1, DS_ListAt)) return Value_SetReal(&result, list->Size());
  CDSArgs a("ds_list_size", argc, args, 1);
  if (CDS_List* list = a.List(0)) Value_SetReal(&result, list->Size());
}

// A size is a number whatever the list holds, so no element's kind has to be checked; only the
// handle can make this give false.
bool F_DsListSize_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_List* list = DSFn_PlainHandle(argc, args, 1, DS_ListAt);
  if (!list) return false;
  *out = list->Size();
  return true;
}

BUILTIN(F_DsListEmpty) {
  if (CDS_List* list = DSFn_PlainHandle(argc, args, 1, DS_ListAt)) return setFlag(result, list->Empty());
  CDSArgs a("ds_list_empty", argc, args, 1);
  if (CDS_List* list = a.List(0)) setFlag(result, list->Empty());
}

namespace {
// Kept out of line so that the one-value path in F_DsListAdd_Reals does not carry the loop. It
// makes no kind check of its own and relies on its caller for real arguments. The constant true
// lets the caller return the call directly.
[[gnu::noinline]] bool addReals(CDS_List* list, int32_t argc, const SValue* args) {
  for (int32_t i = 1; i < argc; ++i) list->AddReal(&args[i]);
  return true;
}
}  // namespace

bool F_DsListAdd_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_List* list = DSFn_PlainHandle(argc, args, 2, DS_ListAt);
  if (!list) return false;
  *out = 0;
  // One real into a free slot, the common call, calls nothing; the rest goes on apart.
  if (argc == 2 && list->AddRealInRoom(&args[1])) return true;
  // The loop starts again at args[1], so a false from AddRealInRoom has to mean that nothing was
  // added; otherwise the value would be stored twice.
  return addReals(list, argc, args);
}

BUILTIN(F_DsListAdd) {
  // This test needs two arguments, so a call with only a handle falls through to the report below
  // even when the list exists.
  if (CDS_List* list = DSFn_PlainHandle(argc, args, 2, DS_ListAt)) {
    for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
    return;
  }
  // A call with nothing to add counts as a missing structure.
  if (argc < 2 || !args) return DSFn_ReportMissing();
  CDSArgs a("ds_list_add", argc, args, 2);
  if (CDS_List* list = a.List(0))
    for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
}

BUILTIN(F_DsListInsert) {
  CDSArgs a("ds_list_insert", argc, args, 3);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  if (a.ok()) list->Insert(pos, &args[2]);
}

BUILTIN(F_DsListSet) {
  int32_t at;
  // The order of the tests matters: found proves that there are enough arguments before args[1] is
  // read, and at is set only when DSFn_WholeReal succeeds. A position such as 1.7 is not whole, so
  // it goes to the reader below, which rounds it.
  if (CDS_List* found = DSFn_PlainHandle(argc, args, 3, DS_ListAt); found && DSFn_WholeReal(args[1], &at)) {
    found->Set(at, &args[2]);
    return;
  }
  CDSArgs a("ds_list_set", argc, args, 3);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  if (a.ok()) list->Set(pos, &args[2]);
}

BUILTIN(F_DsListSetPre) {
  CDSArgs a("ds_list_set_pre", argc, args, 3);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  // Unlike ds_map_set_pre, which gives the value back even for a missing map, a failed check here
  // leaves the result alone.
  if (!a.ok()) return;
  list->Set(pos, &args[2]);
  DSFn_CopyOut(result, &args[2]);
}

BUILTIN(F_DsListSetPost) {
  CDSArgs a("ds_list_set_post", argc, args, 3);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  // Set receives the result to fill in itself, whereas ds_list_set_pre copies the new value from
  // args[2] afterwards.
  if (a.ok()) list->Set(pos, &args[2], &result);
}

BUILTIN(F_DsListReplace) {
  int32_t at;
  if (CDS_List* found = DSFn_PlainHandle(argc, args, 3, DS_ListAt); found && DSFn_WholeReal(args[1], &at))
    return found->Replace(at, &args[2]);
  CDSArgs a("ds_list_replace", argc, args, 3);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  if (a.ok()) list->Replace(pos, &args[2]);
}

BUILTIN(F_DsListDelete) {
  int32_t at;
  // Here at is the second of two arguments, so two are enough; a fractional position is again left
  // to the rounding reader.
  if (CDS_List* found = DSFn_PlainHandle(argc, args, 2, DS_ListAt); found && DSFn_WholeReal(args[1], &at))
    return found->Delete(at);
  CDSArgs a("ds_list_delete", argc, args, 2);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  if (a.ok()) list->Delete(pos);
}

BUILTIN(F_DsListFindIndex) {
  // The handle is truncated.
  CDSArgs a("ds_list_find_index", argc, args, 2);
  if (CDS_List* list = a.List(0, true)) Value_SetReal(&result, list->FindIndex(&args[1]));
}

bool F_DsListFindValue_Reals(double* out, int32_t argc, const SValue* args) {
  int32_t at;
  CDS_List* list = DSFn_PlainHandle(argc, args, 2, DS_ListAt);
  if (!list || !DSFn_WholeReal(args[1], &at)) return false;
  const SValue* slot = list->FindValue(at);
  // Looking up changes nothing, so giving up on a text is harmless: the whole built-in finds the
  // same element again and copies it out.
  if (slot && Value_Kind(slot) != KIND_REAL) return false;
  *out = slot ? slot->value.real : 0;
  return true;
}

BUILTIN(F_DsListFindValue) {
  int32_t at;
  if (CDS_List* found = DSFn_PlainHandle(argc, args, 2, DS_ListAt); found && DSFn_WholeReal(args[1], &at))
    return DSFn_CopyOut(result, found->FindValue(at));
  CDSArgs a("ds_list_find_value", argc, args, 2);
  CDS_List* list = a.List(0);
  int32_t pos = a.Round(1);
  if (a.ok()) DSFn_CopyOut(result, list->FindValue(pos));
}

BUILTIN(F_DsListMarkAsList) { markElement(result, argc, args, "ds_list_mark_as_list", VALUE_FLAG_DS_LIST); }

BUILTIN(F_DsListMarkAsMap) { markElement(result, argc, args, "ds_list_mark_as_map", VALUE_FLAG_DS_MAP); }

BUILTIN(F_DsListSort) {
  CDSArgs a("ds_list_sort", argc, args, 2);
  CDS_List* list = a.List(0);
  double ascending = a.Real(1);
  // The order is a real compared with 0.5: 1 sorts ascending, while 0, 0.4 and negative numbers
  // sort descending.
  if (a.ok()) list->Sort(ascending >= 0.5);
}

BUILTIN(F_DsListShuffle) {
  CDSArgs a("ds_list_shuffle", argc, args, 1);
  if (CDS_List* list = a.List(0)) list->Shuffle();
}

BUILTIN(F_DsListWrite) {
  CDSArgs a("ds_list_write", argc, args, 1);
  char* text = nullptr;
  if (CDS_List* list = a.List(0)) {
    list->WriteToString(&text);
    DSFn_SetText(result, text);
  }
}

BUILTIN(F_DsListRead) {
  CDSArgs a("ds_list_read", argc, args, 2);
  CDS_List* list = a.List(0);
  if (!list) return;
  if (const char* text = readText(args[1])) list->ReadFromString(text);
}

// The name string is what ties a form to its built-in, so it must match the script name exactly.
// Top is paired with Pop and Head with Dequeue, so that takeReal checks the very element it then
// removes.
void DSFn_SetStackAndQueueForms() {
  Code_Function_SetRealsForm("ds_stack_empty", emptyReal<CDS_Stack, DS_StackAt>);
  Code_Function_SetRealsForm("ds_stack_push", putReals<CDS_Stack, DS_StackAt, &CDS_Stack::Push>);
  Code_Function_SetRealsForm("ds_stack_pop", takeReal<CDS_Stack, DS_StackAt, &CDS_Stack::Top, &CDS_Stack::Pop>);
  Code_Function_SetRealsForm("ds_queue_empty", emptyReal<CDS_Queue, DS_QueueAt>);
  Code_Function_SetRealsForm("ds_queue_enqueue", putReals<CDS_Queue, DS_QueueAt, &CDS_Queue::Enqueue>);
  Code_Function_SetRealsForm("ds_queue_dequeue",
                             takeReal<CDS_Queue, DS_QueueAt, &CDS_Queue::Head, &CDS_Queue::Dequeue>);
}
