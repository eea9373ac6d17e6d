// Asynchronous buffer saves and loads: the group state, the four built-ins that fill it, and the group
// request that the request pump performs whole on the game thread and reports with event 72.
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/code/VM_Entry.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/builtins/Function/Function_Buffer_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Gathers buffer saves and loads into groups and performs each group as one request. The queueing
// built-ins put a node at the head of a pending list; without an open group the list is handed
// over at once under the default name, otherwise it waits for the group's end. At most one of the
// two pending lists is filled, since mixing is refused. Handing a list over passes its nodes to
// the request, whose destructor frees them, so the pending pointer must be cleared right after.
// Saves carry their own copy of the bytes, whereas loads only point at their buffer.
constexpr const char* kDefaultGroup = "default";
constexpr const char* kMixing = "mixing async save and loads in the same group";

// The open group's name (null when no group is open) and the files gathered for it, newest first.
char* gGroupName = nullptr;
AsyncSaveLoadNode* gPendingSaves = nullptr;
AsyncSaveLoadNode* gPendingLoads = nullptr;

// A null text becomes an empty one, so group and file names can be measured and joined without a
// null test.
char* copyText(const char* text) { return String_Duplicate(text ? text : ""); }

// "group/file" as a new tracked text; resolved once, by the file helper that opens it.
char* joinPath(const char* group, const char* file) {
  size_t a = std::strlen(group);
  size_t b = std::strlen(file);
  auto* out = static_cast<char*>(MEM_ALLOC(a + b + 2));
  std::memcpy(out, group, a);
  out[a] = '/';
  std::memcpy(out + a + 1, file, b);
  return out;
}

void freeNodes(AsyncSaveLoadNode* node) {
  while (node) {
    // The link is read before the node is freed. The buffer a node points at is not released,
    // because a node only borrows it.
    AsyncSaveLoadNode* next = node->next;
    MEM_FREE(node->fileName);
    MEM_FREE(node->data);
    MEM_FREE(node);
    node = next;
  }
}

AsyncSaveLoadNode* newNode(const char* fileName) {
  auto* node = static_cast<AsyncSaveLoadNode*>(MEM_ALLOC(sizeof(AsyncSaveLoadNode)));
  node->fileName = copyText(fileName);
  return node;
}

void forgetIn(AsyncSaveLoadNode* node, const IBuffer* buffer) {
  // Walks the whole list, as several loads may target the same buffer. The nodes stay in place
  // with a null buffer, and loadNode later counts them as failed.
  for (; node; node = node->next) {
    if (node->buffer == buffer) node->buffer = nullptr;
  }
}

bool saveNode(const char* group, const AsyncSaveLoadNode* node) {
  char* path = joinPath(group, node->fileName);
  bool written = LoadSave_WriteFile(path, node->data, static_cast<size_t>(node->size));
  MEM_FREE(path);
  return written;
}

// Reads the file from the save area, else the game folder, into the node's buffer (growing it).
bool loadNode(const char* group, const AsyncSaveLoadNode* node) {
  // The buffer was deleted while the load was waiting. The file is not read, and the group ends
  // with status 0.
  if (!node->buffer) return false;
  char* path = joinPath(group, node->fileName);
  int32_t length = 0;
  // The game folder is tried only when the save area has no such file, so a saved copy takes
  // precedence over the one shipped with the game.
  void* bytes = LoadSave_SaveFileExists(path) ? LoadSave_ReadSaveFile(path, &length)
                                              : LoadSave_ReadBundleFile(path, &length);
  MEM_FREE(path);
  if (!bytes) return false;
  // An empty file counts as read but leaves the buffer untouched.
  if (length > 0) CopyMemoryToBuffer(node->buffer, bytes, length, 0, node->size, node->offset, true, false, false);
  MEM_FREE(bytes);
  return true;
}

// Reads the four arguments of the queueing built-ins; false when one had the wrong kind (reported).
bool readQueueArgs(int32_t argc, SValue* args, const char** name, IBuffer** buffer, int32_t* offset,
                   int32_t* size) {
  if (argc != 4) {
    Code_Function_ErrorArgCount();
    return false;
  }
  *name = Value_ArgString(args, 1);
  // The getters run before the kinds are tested because they do the reporting; the loop below only
  // decides whether to go on.
  int32_t index = Value_ArgInt(args, 0);
  *offset = Value_ArgInt(args, 2);
  *size = Value_ArgInt(args, 3);
  for (int i = 0; i < 4; ++i) {
    uint32_t kind = Value_Kind(&args[i]);
    bool number = kind == KIND_REAL || kind == KIND_INT32 || kind == KIND_INT64;
    if (i == 1 ? kind != KIND_STRING : !number) return false;  // already reported by the getter
  }
  *buffer = Buffer_Get(index);
  // True means that the kinds were right, not that the buffer exists. The callers test the buffer
  // themselves, after the test for mixing.
  return true;
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool isSave_, AsyncSaveLoadNode* nodes_,
                                                         const char* groupName_)
    : HTTP_REQ_CONTEXT(nullptr, 0, &AsyncSaveLoad_Result, nullptr, nullptr),
      nodes(nodes_),
      groupName(copyText(groupName_)),
      isSave(isSave_) {
  // This pointer also serves as the mark of a group request: AsyncSaveLoad_ForgetBuffer compares
  // it before it casts.
  onProcess = &AsyncSaveLoad_Process;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
  freeNodes(nodes);
  nodes = nullptr;
  MEM_FREE(groupName);
  groupName = nullptr;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT* AsyncSaveLoad_Create(bool isSave, AsyncSaveLoadNode* nodes, const char* groupName) {
  return new ASYNC_SAVE_LOAD_REQ_CONTEXT(isSave, nodes, groupName);
}

void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request) {
  auto* group = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
  bool allDone = true;
  for (AsyncSaveLoadNode* node = group->nodes; node; node = node->next) {
    // Each file is attempted even after an earlier one has failed, because the work is done before
    // the results are combined. Two files written and one failed still give status 0.
    bool done = group->isSave ? saveNode(group->groupName, node) : loadNode(group->groupName, node);
    allDone = allDone && done;
  }
  group->status = allDone ? 1 : 0;
  group->state = ASYNC_STATE_DONE;
}

int32_t AsyncSaveLoad_Result(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  *asyncLoad = DS_MapCreateFromEntries({
      {"id", static_cast<double>(request->id), nullptr},
      {"status", static_cast<double>(request->status), nullptr},
  });
  // The returned number selects the event, while the map handle travels back through asyncLoad.
  return ASYNC_EVENT_SAVE_LOAD;
}

void AsyncSaveLoad_ForgetBuffer(IBuffer* buffer) {
  if (!buffer) return;
  // Pending saves are not searched, since they hold copies of the bytes and no longer need the
  // buffer.
  forgetIn(gPendingLoads, buffer);
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next) {
    // The list can hold other kinds of request, so the cast is made only after onProcess has shown
    // this one to be a group.
    if (r->onProcess == &AsyncSaveLoad_Process) forgetIn(static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(r)->nodes, buffer);
  }
}

void AsyncSaveLoad_ResetGroup() {
  MEM_FREE(gGroupName);
  gGroupName = nullptr;
  // These nodes were never handed to a request, so they have to be freed here.
  freeNodes(gPendingSaves);
  gPendingSaves = nullptr;
  freeNodes(gPendingLoads);
  gPendingLoads = nullptr;
}

BUILTIN(F_BufferSaveAsync) {
  const char* name = nullptr;
  IBuffer* buffer = nullptr;
  int32_t offset = 0;
  int32_t size = 0;
  if (!readQueueArgs(argc, args, &name, &buffer, &offset, &size)) return;
  // Can only happen inside an open group, because without one the load list is emptied in the same
  // call that filled it.
  if (gPendingLoads) return VM_FatalError("%s", kMixing);
  if (!buffer) return Error_ShowRuntime("Illegal Buffer Index", false);
  AsyncSaveLoadNode* node = newNode(name);
  // The bytes are taken now, clamped to the buffer, so later changes are not saved.
  buffer->CopyOut(&node->data, &node->size, offset, size);
  node->offset = offset;
  node->next = gPendingSaves;
  gPendingSaves = node;
  // Inside a group the node waits for buffer_async_group_end; otherwise it goes out now as a
  // request of one file.
  if (gGroupName) return;
  AsyncSaveLoad_Create(true, gPendingSaves, kDefaultGroup);
  // The request owns the node now. Keeping the pointer would add the next save to a list that the
  // request will free.
  gPendingSaves = nullptr;
}

BUILTIN(F_BufferLoadAsync) {
  const char* name = nullptr;
  IBuffer* buffer = nullptr;
  int32_t offset = 0;
  int32_t size = 0;
  if (!readQueueArgs(argc, args, &name, &buffer, &offset, &size)) return;
  if (gPendingSaves) return VM_FatalError("%s", kMixing);
  if (!buffer) return Error_ShowRuntime("Illegal Buffer Index", false);
  AsyncSaveLoadNode* node = newNode(name);
  // Only the pointer is kept, and the buffer is filled when the request is processed, so the
  // script must wait for the event before reading it.
  node->buffer = buffer;
  node->size = size;
  node->offset = offset;
  node->next = gPendingLoads;
  gPendingLoads = node;
  if (gGroupName) return;
  AsyncSaveLoad_Create(false, gPendingLoads, kDefaultGroup);
  gPendingLoads = nullptr;
}

BUILTIN(F_BufferAsyncGroupBegin) {
  if (argc != 1) return Code_Function_ErrorArgCount();
  const char* name = Value_ArgString(args, 0);
  // The getter has already reported a wrong kind, so this only leaves without opening a group.
  if (Value_Kind(&args[0]) != KIND_STRING) return;
  if (gGroupName) return VM_FatalError("only one buffer group at a time");
  // Copied, because the name has to outlast this call until the group is ended or reset.
  gGroupName = copyText(name);
}

BUILTIN(F_BufferAsyncGroupEnd) {
  if (!gGroupName) return VM_FatalError("no matching buffer_group_begin");
  // The order of the two tests does not matter, as only one list can be filled.
  if (gPendingLoads) {
    AsyncSaveLoad_Create(false, gPendingLoads, gGroupName);
  } else if (gPendingSaves) {
    AsyncSaveLoad_Create(true, gPendingSaves, gGroupName);
  } else {
    VM_FatalError("no content in group to save");
  }
  // Ownership has passed to the request, so the lists are cleared without being freed.
  gPendingLoads = nullptr;
  gPendingSaves = nullptr;
  // The request made its own copy of the name. Setting the pointer to null is what closes the
  // group and allows the next one to begin.
  MEM_FREE(gGroupName);
  gGroupName = nullptr;
}
