// The map and priority-queue built-ins, and the secure map files: an 80-character header bound to this
// machine's identity, then the base64 text of the map's JSON text with its terminating zero byte, kept
// in the save area. Values and keys handed back to scripts are copies without ownership marks.
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Digest.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/builtins/Function/Function_DS_Internal.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/System/MachineId.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The most buckets a map is given; a power of two.
constexpr int32_t kMaxBuckets = 1 << 22;

void setFlag(SValue& result, bool flag) { Value_SetReal(&result, flag ? 1.0 : 0.0); }

// The priority queue a whole-number handle names at once, or null (for the checks to report).
CDS_Priority* wholePriority(int32_t argc, const SValue* args, int32_t need) {
  int32_t handle;
  return argc >= need && args && DSFn_WholeReal(args[0], &handle) ? DS_PriorityAt(handle) : nullptr;
}

// Buckets are chosen by hash AND (count - 1), so a count is raised to the next power of two (at least 1)
// to keep every bucket reachable; larger requests get the most a map is given.
int32_t bucketCount(int64_t n) {
  int32_t count = 1;
  while (count < n && count < kMaxBuckets) count <<= 1;
  return count;
}

// The value stored by the add_list / add_map family: argument 2 as a real carrying flag, when it is a
// plain real whose truncation names an existing structure of that kind; otherwise the message is
// reported and false given.
bool childValue(const SValue& arg, bool isMap, SValue* out) {
  bool valid = arg.kind == KIND_REAL;
  if (valid) {
    int32_t index = Convert_RealToInt32(arg.value.real);
    valid = isMap ? DS_MapAt(index) != nullptr : DS_ListAt(index) != nullptr;
  }
  if (!valid) {
    Error_ShowRuntime(isMap ? "Invalid map index for value" : "Invalid list index for value", false);
    return false;
  }
  Value_SetReal(out, arg.value.real);
  out->kind |= isMap ? VALUE_FLAG_DS_MAP : VALUE_FLAG_DS_LIST;
  return true;
}

// ds_map_add_list and its sisters: the child check and mark, then add (only when absent) or replace.
void addChild(SValue& result, int32_t argc, SValue* args, const char* name, bool isMap, bool replace) {
  CDSArgs a(name, argc, args, 3);
  CDS_Map* map = a.Map(0);
  SValue child = {};
  if (!map || !childValue(args[2], isMap, &child)) return;
  bool done = replace ? map->Replace(&args[1], &child) : map->Add(&args[1], &child);
  setFlag(result, done);
}

// The key that a find_* built-in gives: a copy, or real 0 for none.
void giveKey(SValue& result, const SValue* key) { DSFn_CopyOut(result, key); }

}  // namespace

// ---- Maps ----

BUILTIN(F_DsMapCreate) {
  int32_t buckets = DS_MAP_DEFAULT_BUCKETS;
  double n = 0;
  if (argc == 1 && args && DSFn_Number(args[0], &n)) buckets = bucketCount(Convert_RealToInt64(n));
  Value_SetReal(&result, DS_MapCreate(buckets));
}

BUILTIN(F_DsMapDestroy) {
  // A handle inside the table whose slot is already empty is ignored without a report.
  CDSArgs a("ds_map_destroy", argc, args, 1);
  double x = 0;
  if (!a.ok()) return;
  int32_t index;
  if (!DSFn_WholeReal(args[0], &index)) {
    if (!DSFn_Number(args[0], &x)) return DSFn_ReportMissing();
    index = Convert_RoundToInt32(x);
  }
  int32_t count = 0;
  DS_GetMaps(&count);
  if (index >= 0 && index < count && !DS_MapAt(index)) return;
  DS_MapDestroy(index);
}

BUILTIN(F_DsMapClear) {
  CDSArgs a("ds_map_clear", argc, args, 1);
  if (CDS_Map* map = a.Map(0)) map->Clear();
}

BUILTIN(F_DsMapCopy) {
  CDSArgs a("ds_map_copy", argc, args, 2);
  CDS_Map* dest = a.Map(0);
  CDS_Map* src = a.Map(1);
  if (a.ok()) dest->Copy(src);
}

BUILTIN(F_DsMapSize) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 1, DS_MapAt)) return Value_SetReal(&result, map->Size());
  CDSArgs a("ds_map_size", argc, args, 1);
  if (CDS_Map* map = a.Map(0)) Value_SetReal(&result, map->Size());
}

BUILTIN(F_DsMapEmpty) {
  CDSArgs a("ds_map_empty", argc, args, 1);
  if (CDS_Map* map = a.Map(0)) setFlag(result, map->Empty());
}

BUILTIN(F_DsMapAdd) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 3, DS_MapAt)) return setFlag(result, map->Add(&args[1], &args[2]));
  CDSArgs a("ds_map_add", argc, args, 3);
  if (CDS_Map* map = a.Map(0)) setFlag(result, map->Add(&args[1], &args[2]));
}

BUILTIN(F_DsMapSet) {
  CDSArgs a("ds_map_set", argc, args, 3);
  if (CDS_Map* map = a.Map(0)) map->Set(&args[1], &args[2]);
}

BUILTIN(F_DsMapSetPre) {
  // The result is the value even when the map does not exist.
  CDSArgs a("ds_map_set_pre", argc, args, 3);
  if (!a.ok()) return;
  DSFn_CopyOut(result, &args[2]);
  if (CDS_Map* map = a.Map(0)) map->Set(&args[1], &args[2]);
}

BUILTIN(F_DsMapSetPost) {
  CDSArgs a("ds_map_set_post", argc, args, 3);
  if (CDS_Map* map = a.Map(0)) map->Set(&args[1], &args[2], &result);
}

BUILTIN(F_DsMapAddList) { addChild(result, argc, args, "ds_map_add_list", false, false); }
BUILTIN(F_DsMapAddMap) { addChild(result, argc, args, "ds_map_add_map", true, false); }

BUILTIN(F_DsMapReplace) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 3, DS_MapAt))
    return setFlag(result, map->Replace(&args[1], &args[2]));
  CDSArgs a("ds_map_replace", argc, args, 3);
  if (CDS_Map* map = a.Map(0)) setFlag(result, map->Replace(&args[1], &args[2]));
}

BUILTIN(F_DsMapReplaceList) { addChild(result, argc, args, "ds_map_replace_list", false, true); }
BUILTIN(F_DsMapReplaceMap) { addChild(result, argc, args, "ds_map_replace_map", true, true); }

BUILTIN(F_DsMapDelete) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt)) {
    map->Delete(&args[1]);
    return;
  }
  CDSArgs a("ds_map_delete", argc, args, 2);
  if (CDS_Map* map = a.Map(0)) map->Delete(&args[1]);
}

BUILTIN(F_DsMapExists) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt)) return setFlag(result, map->Exists(&args[1]));
  CDSArgs a("ds_map_exists", argc, args, 2);
  if (CDS_Map* map = a.Map(0)) setFlag(result, map->Exists(&args[1]));
}

bool F_DsMapExists_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt);
  if (!map) return false;
  *out = map->Exists(&args[1]) ? 1.0 : 0.0;
  return true;
}

bool F_DsMapReplace_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_Map* map = DSFn_PlainHandle(argc, args, 3, DS_MapAt);
  if (!map) return false;
  *out = map->Replace(&args[1], &args[2]) ? 1.0 : 0.0;
  return true;
}

bool F_DsMapFindValue_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt);
  if (!map) return false;
  const MapEntry* e = map->Find(&args[1]);
  if (e && Value_Kind(&e->value) != KIND_REAL) return false;
  *out = e ? e->value.value.real : 0;
  return true;
}

BUILTIN(F_DsMapFindValue) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt)) {
    if (MapEntry* e = map->Find(&args[1])) DSFn_CopyOut(result, &e->value);
    return;
  }
  CDSArgs a("ds_map_find_value", argc, args, 2);
  if (CDS_Map* map = a.Map(0))
    if (MapEntry* e = map->Find(&args[1])) DSFn_CopyOut(result, &e->value);
}

BUILTIN(F_DsMapFindFirst) {
  CDSArgs a("ds_map_find_first", argc, args, 1);
  if (CDS_Map* map = a.Map(0)) giveKey(result, map->FindFirst());
}

BUILTIN(F_DsMapFindLast) {
  CDSArgs a("ds_map_find_last", argc, args, 1);
  if (CDS_Map* map = a.Map(0)) giveKey(result, map->FindLast());
}

BUILTIN(F_DsMapFindNext) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt)) return giveKey(result, map->FindNext(&args[1]));
  CDSArgs a("ds_map_find_next", argc, args, 2);
  if (CDS_Map* map = a.Map(0)) giveKey(result, map->FindNext(&args[1]));
}

BUILTIN(F_DsMapFindPrevious) {
  if (CDS_Map* map = DSFn_PlainHandle(argc, args, 2, DS_MapAt))
    return giveKey(result, map->FindPrevious(&args[1]));
  CDSArgs a("ds_map_find_previous", argc, args, 2);
  if (CDS_Map* map = a.Map(0)) giveKey(result, map->FindPrevious(&args[1]));
}

BUILTIN(F_DsMapWrite) {
  CDSArgs a("ds_map_write", argc, args, 1);
  char* text = nullptr;
  if (CDS_Map* map = a.Map(0)) {
    map->WriteToString(&text);
    DSFn_SetText(result, text);
  }
}

BUILTIN(F_DsMapRead) {
  // The text is read aside; a key that it names twice keeps its first value, as lookups found it.
  CDSArgs a("ds_map_read", argc, args, 2);
  CDS_Map* map = a.Map(0);
  if (!map || Value_Kind(&args[1]) != KIND_STRING || !args[1].value.text) return;
  CDS_Map read(map->BucketCount());
  if (!read.ReadFromString(args[1].value.text)) return;
  // An empty text empties the map without destroying the structures its marked values own.
  map->ReadFromString("");
  auto it = read.Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) map->Add(&e->key, &e->value);
}

// ---- Secure map files ----

namespace {

constexpr size_t kHeaderSize = 80;
// The salts mixed into the two digests of the identity.
constexpr const char* kSaltFirst = "Kestrun secure map:";
constexpr const char* kSaltSecond = ":bound to this machine";

void digest(SSHA1Context* context, const char* a, const char* b) {
  SHA1_Reset(context);
  SHA1_Input(context, a, static_cast<uint32_t>(std::strlen(a)));
  SHA1_Input(context, b, static_cast<uint32_t>(std::strlen(b)));
  SHA1_Result(context);
}

void thisMachineHeader(char out[kHeaderSize + 1]) {
  char* id = Platform_GetMachineId();
  DS_MapSecureHeader(id, out);
  MEM_FREE(id);
}

// The JSON text in the file's bytes after the header: base64 decoded up to its first "=", terminated.
char* decodePayload(const char* bytes, size_t size) {
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(size + 1));
  std::memcpy(text, bytes, size);
  text[size] = '\0';
  auto outSize = static_cast<int32_t>((size + 3) / 4 * 3 + 1);
  auto* json = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(outSize)));
  Base64_Decode(text, outSize, json, true);
  MEM_FREE(text);
  return json;
}

}  // namespace

void DS_MapSecureHeader(const char* machineId, char out[kHeaderSize + 1]) {
  const char* id = machineId ? machineId : "";
  SSHA1Context first, second;
  digest(&first, kSaltFirst, id);
  digest(&second, id, kSaltSecond);
  for (int i = 0; i < 5; ++i) std::snprintf(out + 16 * i, 17, "%08x%08x", first.H[i], second.H[i]);
}

BUILTIN(F_DsMapSecureSave) {
  // A missing map writes nothing.
  CDSArgs a("ds_map_secure_save", argc, args, 2);
  if (!a.Map(0)) return;
  const char* name = DSFn_Text(args[1]);
  if (!name) return Code_Function_ErrorArgType("ds_map_secure_save");
  SValue json = {};
  Json_MapToText(a.LastHandle(), &json);
  size_t length = std::strlen(json.value.text) + 1;
  size_t encoded = 4 * ((length + 2) / 3);
  auto* file = static_cast<char*>(MEM_ALLOC_NOCLEAR(kHeaderSize + encoded + 1));
  thisMachineHeader(file);
  Base64_Encode(json.value.text, static_cast<int32_t>(length), file + kHeaderSize);
  LoadSave_WriteFile(name, file, kHeaderSize + encoded);
  MEM_FREE(file);
  Value_Free(&json);
}

BUILTIN(F_DsMapSecureLoad) {
  // Every failure gives -1 without a report.
  Value_SetReal(&result, -1);
  const char* name = argc >= 1 && args ? DSFn_Text(args[0]) : nullptr;
  if (!name) return;
  int32_t size = 0;
  auto* bytes = static_cast<char*>(LoadSave_ReadSaveFile(name, &size));
  if (!bytes) return;
  char header[kHeaderSize + 1];
  thisMachineHeader(header);
  if (static_cast<size_t>(size) >= kHeaderSize && std::memcmp(bytes, header, kHeaderSize) == 0) {
    char* json = decodePayload(bytes + kHeaderSize, static_cast<size_t>(size) - kHeaderSize);
    Value_SetReal(&result, Json_TextToMap(json, -1));
    MEM_FREE(json);
  }
  MEM_FREE(bytes);
}

// ---- Priority queues ----

BUILTIN(F_DsPriorityCreate) { Value_SetReal(&result, DS_PriorityCreate()); }

BUILTIN(F_DsPriorityDestroy) {
  CDSArgs a("ds_priority_destroy", argc, args, 1);
  if (a.Priority(0)) DS_PriorityDestroy(a.LastHandle());
}

BUILTIN(F_DsPriorityClear) {
  CDSArgs a("ds_priority_clear", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) pq->Clear();
}

BUILTIN(F_DsPriorityCopy) {
  CDSArgs a("ds_priority_copy", argc, args, 2);
  CDS_Priority* dest = a.Priority(0);
  CDS_Priority* src = a.Priority(1);
  if (a.ok()) dest->Copy(src);
}

BUILTIN(F_DsPrioritySize) {
  CDSArgs a("ds_priority_size", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) Value_SetReal(&result, pq->Size());
}

bool F_DsPriorityEmpty_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_Priority* pq = wholePriority(argc, args, 1);
  if (!pq) return false;
  *out = pq->Empty() ? 1.0 : 0.0;
  return true;
}

bool F_DsPriorityAdd_Reals(double* out, int32_t argc, const SValue* args) {
  CDS_Priority* pq = wholePriority(argc, args, 3);
  if (!pq) return false;
  pq->Add(&args[1], &args[2]);
  *out = 0;
  return true;
}

BUILTIN(F_DsPriorityEmpty) {
  if (CDS_Priority* pq = wholePriority(argc, args, 1)) return setFlag(result, pq->Empty());
  CDSArgs a("ds_priority_empty", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) setFlag(result, pq->Empty());
}

BUILTIN(F_DsPriorityAdd) {
  if (CDS_Priority* pq = wholePriority(argc, args, 3)) return pq->Add(&args[1], &args[2]);
  CDSArgs a("ds_priority_add", argc, args, 3);
  if (CDS_Priority* pq = a.Priority(0)) pq->Add(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityChangePriority) {
  CDSArgs a("ds_priority_change_priority", argc, args, 3);
  if (CDS_Priority* pq = a.Priority(0)) pq->ChangePriority(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityFindPriority) {
  CDSArgs a("ds_priority_find_priority", argc, args, 2);
  if (CDS_Priority* pq = a.Priority(0)) DSFn_CopyOut(result, pq->FindPriority(&args[1]));
}

BUILTIN(F_DsPriorityDeleteValue) {
  CDSArgs a("ds_priority_delete_value", argc, args, 2);
  if (CDS_Priority* pq = a.Priority(0)) pq->DeleteValue(&args[1]);
}

BUILTIN(F_DsPriorityFindMin) {
  CDSArgs a("ds_priority_find_min", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) DSFn_CopyOut(result, pq->FindMin());
}

BUILTIN(F_DsPriorityFindMax) {
  CDSArgs a("ds_priority_find_max", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) DSFn_CopyOut(result, pq->FindMax());
}

BUILTIN(F_DsPriorityDeleteMin) {
  if (CDS_Priority* pq = wholePriority(argc, args, 1)) return pq->DeleteMin(&result);
  CDSArgs a("ds_priority_delete_min", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) pq->DeleteMin(&result);
}

BUILTIN(F_DsPriorityDeleteMax) {
  CDSArgs a("ds_priority_delete_max", argc, args, 1);
  if (CDS_Priority* pq = a.Priority(0)) pq->DeleteMax(&result);
}

BUILTIN(F_DsPriorityWrite) {
  CDSArgs a("ds_priority_write", argc, args, 1);
  char* text = nullptr;
  if (CDS_Priority* pq = a.Priority(0)) {
    pq->WriteToString(&text);
    DSFn_SetText(result, text);
  }
}

BUILTIN(F_DsPriorityRead) {
  CDSArgs a("ds_priority_read", argc, args, 2);
  CDS_Priority* pq = a.Priority(0);
  if (pq && Value_Kind(&args[1]) == KIND_STRING && args[1].value.text) pq->ReadFromString(args[1].value.text);
}
