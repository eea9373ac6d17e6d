// The game-state records of the debugger's replies.
#include "engine/debug/Debug_Dump.h"

#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/debug/Debug_Wire.h"
#include "engine/core/Buffer/Buffer_Table.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The block is made when the first text is kept and then reused. The length leaves out the
// terminating zero, so it is also the place where the next text goes.
struct ConsoleText {
  char* block = nullptr;
  int32_t length = 0;
};
ConsoleText gConsole;

constexpr int32_t kRangeCap = 50;
constexpr int32_t kGridCellCap = 400;
constexpr int32_t kPageSize = 1024;

// Requests carry these numbers as a u32, so they are part of the protocol and must keep their
// values.
enum DebugDSKind : uint32_t { kList = 0, kMap = 1, kStack = 2, kQueue = 3, kPriority = 4, kGrid = 5 };

// The slot of a table, or null for an id below 0, beyond the table or naming a freed slot.
template <typename T>
T* slotOf(T* const* table, int32_t count, int32_t id) {
  return table && id >= 0 && id < count ? table[id] : nullptr;
}

template <typename T>
T* structureOf(T* const* (*get)(int32_t*), int32_t id) {
  int32_t count = 0;
  T* const* table = get(&count);
  return slotOf(table, count, id);
}

void writeElements(DebugWriter* out, const SValue* items, int32_t count, int32_t start) {
  int32_t sent = Debug_WriteRange(out, count, &start);
  for (int32_t i = 0; i < sent; ++i) Debug_WriteValue(&items[start + i], out);
}

void writeGrid(DebugWriter* out, const CDS_Grid* grid, int32_t start) {
  int32_t width = grid->width;
  int32_t height = grid->height;
  out->U32(static_cast<uint32_t>(width));
  out->U32(static_cast<uint32_t>(height));
  int32_t first = start;
  int32_t columns = 0;
  // Without a start the grid is sent whole or not at all: 20 by 20 is 400 cells and goes out, 20
  // by 21 sends 0 columns and the reader has to ask for them one at a time. The product is taken
  // in 64 bits so that large sides cannot overflow. With a start, that single column is sent at
  // its full height, or none when it lies beyond the width.
  if (start < 0) {
    first = 0;
    columns = static_cast<int64_t>(width) * height <= kGridCellCap ? width : 0;
  } else {
    columns = start < width ? 1 : 0;
  }
  out->U32(static_cast<uint32_t>(columns));
  for (int32_t x = first; x < first + columns; ++x)
    for (int32_t y = 0; y < height; ++y) Debug_WriteValue(grid->GetCell(x, y), out);
}

// Writes one structure's elements; false when the id names no structure of the kind.
bool writeStructure(DebugWriter* out, uint32_t kind, int32_t id, int32_t start) {
  switch (kind) {
    case kList: {
      CDS_List* list = structureOf(DS_GetLists, id);
      if (!list) return false;
      writeElements(out, list->items, list->count, start);
      return true;
    }
    case kStack: {
      CDS_Stack* stack = structureOf(DS_GetStacks, id);
      if (!stack) return false;
      int32_t sent = Debug_WriteRange(out, stack->count, &start);
      // Elements go out from the top of the stack down. With 5 items and start 1 the first one
      // sent is items[3], just below the top.
      for (int32_t i = 0; i < sent; ++i) Debug_WriteValue(&stack->items[stack->count - 1 - start - i], out);
      return true;
    }
    case kQueue: {
      CDS_Queue* queue = structureOf(DS_GetQueues, id);
      if (!queue) return false;
      // The live elements run from head up to, but not including, tail, so index 0 in a reply is
      // the front of the queue.
      writeElements(out, queue->items + queue->head, queue->tail - queue->head, start);
      return true;
    }
    case kPriority: {
      CDS_Priority* priority = structureOf(DS_GetPriorities, id);
      if (!priority) return false;
      int32_t sent = Debug_WriteRange(out, priority->count, &start);
      for (int32_t i = start; i < start + sent; ++i) {
        Debug_WriteValue(&priority->values[i], out);
        out->F64(priority->priorities[i].value.real);
      }
      return true;
    }
    case kGrid: {
      CDS_Grid* grid = structureOf(DS_GetGrids, id);
      if (!grid) return false;
      writeGrid(out, grid, start);
      return true;
    }
    default: return true;  // maps and unknown kinds: nothing more
  }
}

// Replaces an element with a copy of value; false for a missing structure or an index outside it.
bool setElement(uint32_t kind, int32_t id, int32_t index, int32_t y, const SValue* value) {
  // An index here means the same as in the listings of writeStructure: from the top for a stack,
  // from the head for a queue. Only kinds whose elements can be overwritten in place set slot; the
  // others return from their case.
  SValue* slot = nullptr;
  switch (kind) {
    case kList: {
      CDS_List* list = structureOf(DS_GetLists, id);
      if (list && index >= 0 && index < list->count) slot = &list->items[index];
      break;
    }
    case kStack: {
      CDS_Stack* stack = structureOf(DS_GetStacks, id);
      if (stack && index >= 0 && index < stack->count) slot = &stack->items[stack->count - 1 - index];
      break;
    }
    case kQueue: {
      CDS_Queue* queue = structureOf(DS_GetQueues, id);
      if (queue && index >= 0 && index < queue->tail - queue->head) slot = &queue->items[queue->head + index];
      break;
    }
    case kPriority: {
      CDS_Priority* priority = structureOf(DS_GetPriorities, id);
      // The queue's own store keeps its index of values.
      return priority && priority->SetValue(index, value);
    }
    case kGrid: {
      CDS_Grid* grid = structureOf(DS_GetGrids, id);
      // The grid's own store keeps its count of cells holding blocks.
      return grid && grid->SetCell(index, y, value);
    }
    default: break;
  }
  if (!slot) return false;
  Value_Free(slot);
  Value_Copy(slot, value);
  return true;
}

}  // namespace

void Debug_KeepConsoleText(const char* text) {
  if (!text) return;
  if (!gConsole.block) {
    gConsole.block = static_cast<char*>(MEM_ALLOC(kDebugConsoleCapacity));
    gConsole.length = 0;
  }
  size_t n = std::strlen(text);
  // A text that does not fit whole is dropped and the earlier text stays as it was. At a length of
  // 32,760 a text of 6 bytes still fits and one of 7 does not.
  if (static_cast<size_t>(gConsole.length) + n > static_cast<size_t>(kDebugConsoleCapacity - 2)) return;
  std::memcpy(gConsole.block + gConsole.length, text, n + 1);
  gConsole.length += static_cast<int32_t>(n);
}

void Debug_WriteConsoleText(DebugWriter* out) {
  if (!gConsole.block) {
    out->String("");
    return;
  }
  out->String(gConsole.block);
  gConsole.length = 0;
  gConsole.block[0] = '\0';
}

int32_t Debug_ConsoleTextCapacity() { return gConsole.block ? kDebugConsoleCapacity : 0; }

void Debug_FreeConsoleText() {
  MEM_FREE(gConsole.block);
  gConsole = ConsoleText{};
}

void Debug_WriteVariableList(DebugWriter* out, const CVariableList* list) {
  // A zero holds the place of the count until the nodes have been written, and is patched
  // afterwards. A null list leaves the zero standing, which reads as an empty list.
  size_t countAt = out->Size();
  out->U32(0);
  if (!list) return;
  uint32_t count = 0;
  std::vector<const SVariableNode*> order;
  list->BucketOrder(&order);
  for (const SVariableNode* node : order) {
    out->U32(static_cast<uint32_t>(node->id));
    Debug_WriteValue(&node->value, out);
    ++count;
  }
  out->PatchU32(countAt, count);
}

// The fields carry no tags, so their order and widths are the format. Adding or moving one shifts
// all that follow and must be matched by the block of zeros in Debug_WriteState.
void Debug_WriteInstanceVariables(DebugWriter* out, CInstance* in) {
  out->S32(in->id);
  out->S32(in->object_index);
  for (float f : {in->x, in->y, in->direction, in->friction, in->gravity, in->gravity_direction, in->hspeed,
                  in->vspeed, in->speed, in->xprevious, in->yprevious})
    out->F32(f);
  out->S32(in->sprite_index);
  out->F32(in->image_alpha);
  out->F32(in->image_angle);
  out->U32(in->image_blend);
  out->F32(in->image_index);
  out->S32(in->GetImageNumber());
  out->F32(in->image_speed);
  out->F32(in->image_xscale);
  out->F32(in->image_yscale);
  for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) out->S32(in->GetAlarm(alarm));
  out->S32(in->path_index);
  out->F32(in->Track().path_position);
  out->F32(in->Track().path_positionprevious);
  out->S32(in->Track().path_endaction);
  out->F32(in->Track().path_scale);
  out->F32(in->Track().path_speed);
  out->F32(in->Track().path_orientation);
  // The physics block: bodies are not read here yet, so it is sent as 18 zero fields.
  for (int i = 0; i < 18; ++i) out->U32(0);
  out->S32(in->Track().timeline_index);
  out->U32(in->timeline_running ? 1 : 0);
  out->F32(in->Track().timeline_speed);
  out->F32(in->Track().timeline_position);
  out->U32(in->timeline_loop ? 1 : 0);
  Debug_WriteVariableList(out, in->Slots() ? nullptr : in->variables);
}

void Debug_WriteCallStack(DebugWriter* out, const VMExecContext* context) {
  out->U32(0);  // the current script's arguments are not kept apart from the frames
  size_t countAt = out->Size();
  out->U32(0);
  if (!context || !context->stackBase) return;
  const uint8_t* end = context->stackBase + context->stackSize;
  // The walk starts at the context's current frame and follows the saved offsets outwards. The
  // depth bounds it, and both breaks come before anything of a frame is written, so the patched
  // count always matches the frames sent.
  const uint8_t* at = context->frame;
  uint32_t frames = 0;
  for (int32_t i = 0; i < context->depth; ++i) {
    // Frames lie inside the stack region; anything else ends the walk.
    if (at < context->stackBase || at > end || static_cast<size_t>(end - at) < sizeof(VMCallFrame)) break;
    VMCallFrame frame;
    std::memcpy(&frame, at, sizeof frame);
    // A frame entered by a script run by index ends the walk: its caller is not the callee's to show.
    if (!frame.bytecode || frame.enteredByIndex) break;
    out->U64(reinterpret_cast<uintptr_t>(frame.bytecode->data));
    out->S32(frame.pc);
    out->S32(frame.self ? frame.self->id : -1);
    out->S32(frame.other ? frame.other->id : -1);
    int32_t count = frame.arguments.count;
    int32_t argc = count < 0 ? 0 : count > kArgumentSlots ? kArgumentSlots : count;
    out->S32(argc);
    // Slots at or above those in use hold zero bytes, which a frame may not have copied.
    const SValue zero{};
    for (int32_t a = 0; a < argc; ++a) Debug_WriteValue(a < frame.arguments.high ? &frame.arguments.slots[a] : &zero, out);
    Debug_WriteVariableList(out, frame.locals);
    ++frames;
    // The saved offset is measured back from the end of the stack region: in a region of 4096
    // bytes an offset of 256 puts the next frame at byte 3840.
    at = end - frame.frameOffset;
  }
  out->PatchU32(countAt, frames);
}

void Debug_WriteInstanceIds(DebugWriter* out, bool withIds) {
  size_t countAt = out->Size();
  out->U32(0);
  CRoom* room = Room_GetCurrent();
  if (!withIds || !room) return;
  uint32_t count = 0;
  for (CInstance* in = room->activeFirst; in; in = in->next) {
    out->S32(in->id);
    out->S32(in->object_index);
    ++count;
  }
  out->PatchU32(countAt, count);
}

void Debug_WriteDSCounts(DebugWriter* out) {
  // Each number is the length of the table, freed slots included, and so the upper limit for ids.
  // The order is lists, stacks, maps, queues, priorities, grids, which differs from the
  // DebugDSKind numbers, where maps come before stacks.
  int32_t n = 0;
  DS_GetLists(&n);
  out->S32(n);
  DS_GetStacks(&n);
  out->S32(n);
  DS_GetMaps(&n);
  out->S32(n);
  DS_GetQueues(&n);
  out->S32(n);
  DS_GetPriorities(&n);
  out->S32(n);
  DS_GetGrids(&n);
  out->S32(n);
}

void Debug_WriteState(DebugWriter* out, bool withIds, const char* errorText) {
  VMExecContext* context = VM_CurrentContext();
  if (context && context->bytecode) {
    out->U64(reinterpret_cast<uintptr_t>(context->bytecode->data));
    out->S32(context->pc);
    out->S32(context->self ? context->self->id : -1);
    out->S32(context->other ? context->other->id : -1);
    Debug_WriteVariableList(out, context->locals);
    if (context->self) {
      Debug_WriteInstanceVariables(out, context->self);
    } else {
      // Stands in for Debug_WriteInstanceVariables when there is no self. That method writes 52
      // fixed fields plus the alarms, which makes 64 with 12 alarms, and then the list's count. A
      // change there needs a change of this number.
      for (int i = 0; i < 65; ++i) out->U32(0);  // 64 fields and an empty variable list
    }
    Debug_WriteCallStack(out, context);
  } else {
    // All bits set instead of a code address tells the reader that the locals, instance and call
    // stack are left out and the globals come next.
    out->U64(~0ull);
  }
  Debug_WriteVariableList(out, Variable_Globals());
  Debug_WriteConsoleText(out);
  Debug_WriteDSCounts(out);
  Debug_WriteInstanceIds(out, withIds);
  out->String(errorText ? errorText : "");
}

int32_t Debug_WriteRange(DebugWriter* out, int32_t count, int32_t* start) {
  out->S32(count);
  int32_t sent;
  // A negative start asks for everything, which is granted only up to 50 elements: a count of 50
  // sends 50, a count of 51 sends none. Otherwise up to 50 are sent from start: with a count of
  // 120, start 100 sends 20 and start 130 sends 0.
  if (*start < 0) {
    *start = 0;
    sent = count <= kRangeCap ? count : 0;
  } else {
    sent = count - *start;
    if (sent > kRangeCap) sent = kRangeCap;
    if (sent < 0) sent = 0;
  }
  out->S32(sent);
  return sent;
}

void Debug_ReadDataStructures(DebugReader* in, DebugWriter* out) {
  uint32_t n = in->U32();
  out->U32(n);
  for (uint32_t i = 0; i < n && !in->Overrun(); ++i) {
    uint32_t kind = in->U32();
    int32_t id = in->S32();
    int32_t start = in->S32();
    if (in->Overrun()) break;
    out->U32(kind);
    out->S32(id);
    out->S32(start < 0 ? 0 : start);
    // The mark lies after the echoed kind, id and start, so a missing structure keeps these and
    // has only its body replaced by a u32 of all bits set.
    size_t mark = out->Size();
    if (!writeStructure(out, kind, id, start)) {
      out->bytes.resize(mark);
      out->U32(0xFFFFFFFFu);
    }
  }
}

void Debug_ReadArrays(DebugReader* in, DebugWriter* out) {
  // Array addresses are never followed: every entry is answered as an array with no rows.
  uint32_t n = in->U32();
  out->U32(n);
  for (uint32_t i = 0; i < n && !in->Overrun(); ++i) {
    uint64_t address = in->U64();
    // Read only to move on to the next entry; without it the following addresses would be taken
    // from the wrong bytes.
    in->S32();
    if (in->Overrun()) break;
    out->U64(address);
    out->U32(0);
    out->U32(0);
    out->U32(0);
  }
}

void Debug_ReadBuffers(DebugReader* in, DebugWriter* out) {
  int32_t n = in->S32();
  out->S32(n);
  for (int32_t i = 0; i < n && !in->Overrun(); ++i) {
    int32_t id = in->S32();
    uint32_t page = in->U32();
    if (in->Overrun()) break;
    out->S32(id);
    IBuffer* buffer = id >= 0 ? Buffer_Get(id) : nullptr;
    if (!buffer) {
      out->U32(0xFFFFFFFFu);
      continue;
    }
    int64_t size = buffer->size;
    int64_t offset = static_cast<int64_t>(page) * kPageSize;
    // A page beyond the end is answered with the last page. For 2500 bytes, page 5 would start at
    // 5120, so the offset becomes 2499 / 1024 * 1024 = 2048 and the length 452. The "- 1" keeps a
    // size of exactly 2048 from giving an empty page at its end.
    if (offset >= size) offset = size > 0 ? (size - 1) / kPageSize * kPageSize : 0;
    int64_t length = size - offset;
    if (length > kPageSize) length = kPageSize;
    if (length < 0 || !buffer->data) length = 0;
    for (int64_t v : {size, static_cast<int64_t>(buffer->kind), static_cast<int64_t>(buffer->alignment),
                      static_cast<int64_t>(buffer->position), offset, length})
      out->U32(static_cast<uint32_t>(v));
    if (length) out->Raw(buffer->data + offset, static_cast<size_t>(length));
  }
}

void Debug_SetDSValue(DebugReader* in, DebugWriter* out) {
  uint32_t kind = in->U32();
  int32_t id = in->S32();
  int32_t index = in->S32();
  int32_t y = in->S32();
  uint32_t type = in->U32();
  SValue value{};
  if (type == 1) {
    std::vector<char> text = in->String();
    Value_SetString(&value, text.data());
  } else {
    value.kind = KIND_REAL;
    value.value.real = in->F64();
  }
  // The overrun check comes after the last read, so a request that is cut short changes nothing
  // and is answered with 0. setElement stores its own copy, which is why the local value is freed
  // either way.
  bool set = !in->Overrun() && setElement(kind, id, index, y, &value);
  Value_Free(&value);
  out->U32(set ? 1 : 0);
}
