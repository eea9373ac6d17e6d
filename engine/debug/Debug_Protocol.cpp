// The debugger's requests and their replies.
#include "engine/debug/Debug_Protocol.h"

#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/debug/Debug_Dump.h"
#include "engine/debug/Debug_Internal.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/Debug_Structure.h"
#include "engine/debug/Debug_Wire.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/core/Platform/Hash.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Refreshed before the requests of a read are handled, so that memoryFigure can leave out the
// debugger's own buffers.
int64_t gOwnBufferBytes = 0;

// Decides how a request is measured: for these commands parameter 1 is the whole length, for the
// rest the size is fixed. A command added here also needs a case in payload, whose default sends
// nothing.
bool isPayloadCommand(uint32_t command) {
  switch (command) {
    case DEBUG_GET_INSTANCES:
    case DEBUG_SET_BREAKPOINTS:
    case DEBUG_EVALUATE_EXPRESSIONS:
    case DEBUG_GET_ARRAYS:
    case DEBUG_GET_DATA_STRUCTURES:
    case DEBUG_GET_BUFFERS:
    case DEBUG_SET_DS_VALUE: return true;
    default: return false;
  }
}

// The subtraction is done in signed 64 bits and then cut to the low 32, so a figure of 5 GiB goes
// out as 1 GiB.
uint32_t memoryFigure() {
  int64_t figure = static_cast<int64_t>(MemoryManager::TotalBytes()) - gOwnBufferBytes - Debug_ConsoleTextCapacity();
  return static_cast<uint32_t>(figure);
}

void sendReply(DebugWriter* reply, DebugReplyFn send, void* context) {
  Debug_EndReply(reply);
  if (send) send(reply->bytes.data(), reply->bytes.size(), context);
}

// Each status request also sets two switches: bit 0 of flags turns the profiler on, bit 1 turns
// the frame wait off. Flags 0 means no profiling and normal waiting, 3 means profiling without the
// wait. Taking the average frame rate restarts it, so the figure covers the updates since the
// previous status request.
void status(DebugWriter* reply, uint32_t echo, uint32_t flags) {
  Debug_BeginReply(reply, DEBUG_GET_STATUS);
  reply->U32(Debug_IsPaused() ? 1 : 0);
  reply->U32(echo);
  reply->S32(Debug_TakeAverageFps());
  reply->U32(memoryFigure());
  Debug_WriteConsoleText(reply);
  CProfiler::SetEnabled((flags & 1) != 0);
  Debug_SetFrameWait((flags & 2) == 0);
  CProfiler::WriteToBuffer(reply);
}

void update(DebugWriter* reply, bool withIds) {
  Debug_BeginReply(reply, DEBUG_GET_UPDATE);
  bool paused = Debug_IsPaused();
  reply->U32(paused ? 1 : 0);
  reply->U32(memoryFigure());
  // The error text is taken only when it can be sent. A second update during the same wait passes
  // null, because the first one consumed the text.
  if (paused) Debug_WriteState(reply, withIds, Debug_TakeErrorText());
}

// An id that is not found is answered by the single word 0xFFFFFFFF and still counts, so the
// answers stay in step with the ids asked for. If the data ends early the count is patched: a
// request that announces 3 ids but holds 2 gets a count of 2.
void instances(DebugReader* in, DebugWriter* reply) {
  uint32_t n = in->U32();
  size_t countAt = reply->Size();
  reply->U32(n);
  uint32_t done = 0;
  for (; done < n; ++done) {
    int32_t id = in->S32();
    if (in->Overrun()) break;
    CInstance* instance = Instance_Hash() ? Instance_Hash()->Find(id) : nullptr;
    if (!instance) {
      reply->U32(0xFFFFFFFFu);
      continue;
    }
    reply->S32(id);
    Debug_WriteInstanceVariables(reply, instance);
  }
  reply->PatchU32(countAt, done);
}

// An entry is 12 bytes, a u64 address and a u32 switch. The overrun test follows both reads, so an
// entry that is cut short changes nothing.
void breakpoints(DebugReader* in) {
  uint32_t n = in->U32();
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t address = in->U64();
    uint32_t on = in->U32();
    if (in->Overrun()) break;
    int32_t offset = 0;
    CCode* code = Debug_FindCode(address, &offset);
    if (!code) continue;  // not an address of live code: ignored
    if (on)
      VM_AddBreakpoint(code, offset);
    else
      VM_RemoveBreakpoint(code, offset);
  }
}

// Commands with data from byte 16; false when nothing is to be sent.
bool payload(uint32_t command, DebugReader* in, DebugWriter* reply) {
  in->Skip(16);
  if (command == DEBUG_SET_BREAKPOINTS) {
    breakpoints(in);
    return false;
  }
  Debug_BeginReply(reply, command);
  switch (command) {
    case DEBUG_GET_INSTANCES: instances(in, reply); break;
    case DEBUG_EVALUATE_EXPRESSIONS: Debug_EvaluateExpressions(in, reply); break;
    case DEBUG_GET_ARRAYS: Debug_ReadArrays(in, reply); break;
    case DEBUG_GET_DATA_STRUCTURES: Debug_ReadDataStructures(in, reply); break;
    case DEBUG_GET_BUFFERS: Debug_ReadBuffers(in, reply); break;
    case DEBUG_SET_DS_VALUE: Debug_SetDSValue(in, reply); break;
    default: return false;
  }
  return true;
}

}  // namespace

void Debug_SetOwnBufferBytes(int64_t bytes) { gOwnBufferBytes = bytes; }

size_t Debug_HandlePacket(const uint8_t* bytes, size_t length, DebugWriter* reply, DebugReplyFn send, void* context) {
  DebugReader header(bytes, length);
  if (header.U32() != kDebugTag || header.U32() != kDebugHeaderSize) return 0;
  uint32_t command = header.U32();
  uint32_t parameter1 = header.U32();
  uint32_t parameter2 = header.U32();
  if (isPayloadCommand(command)) {
    // A request shorter than its own header words, or longer than what arrived, is cut short.
    if (parameter1 < 16 || parameter1 > length || parameter1 > kDebugMaxRequest) return 0;
    // The reader ends at this request's own length, so too large a count inside it cannot run on
    // into the next request of the same read.
    DebugReader in(bytes, parameter1);
    if (payload(command, &in, reply)) sendReply(reply, send, context);
    return parameter1;
  }
  if (length < kDebugHeaderSize) return 0;
  switch (command) {
    case DEBUG_GET_STATUS:
      status(reply, parameter1, parameter2);
      sendReply(reply, send, context);
      break;
    case DEBUG_GET_GAME_STRUCTURE:
      Debug_WriteGameStructure(reply);
      if (send) send(reply->bytes.data(), reply->bytes.size(), context);
      DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", static_cast<int>(reply->Size()));
      break;
    case DEBUG_PAUSE: Debug_SetPaused(true); break;
    case DEBUG_RESUME: Debug_SetPaused(false); break;
    case DEBUG_STEP: Debug_Step(static_cast<int32_t>(parameter1)); break;
    case DEBUG_GET_UPDATE: {
      update(reply, (parameter1 & 0xFF) != 0);
      sendReply(reply, send, context);
      // Debug_AppendConsoleText drops text while capture is off, which keeps this message out of
      // the text that status replies carry. The earlier setting is restored rather than assumed to
      // be on.
      bool capture = Debug_ConsoleCapture();
      Debug_SetConsoleCapture(false);
      DebugConsole->Output("Debug_GetUpdate:sent %d bytes\n\n", static_cast<int>(reply->Size()));
      Debug_SetConsoleCapture(capture);
      break;
    }
    case DEBUG_RESTART: Run_SetRoomChange(kRoomChangeRestart); break;
    case DEBUG_GET_PICKED_INSTANCE:
      Debug_BeginReply(reply, DEBUG_GET_PICKED_INSTANCE);
      reply->S32(Debug_PickedInstance());
      sendReply(reply, send, context);
      break;
    default: break;  // unknown commands and command 5: no reply
  }
  return kDebugHeaderSize;
}

// One reply writer serves the whole read, so send must be finished with the bytes when it returns.
// A 44-byte pause followed by a 60-byte payload request moves the position from 0 to 44 to 104.
void Debug_HandleRequests(const uint8_t* bytes, size_t length, DebugWriter* reply, DebugReplyFn send, void* context) {
  size_t at = 0;
  while (at < length) {
    size_t used = Debug_HandlePacket(bytes + at, length - at, reply, send, context);
    if (used == 0) break;
    at += used;
  }
}
