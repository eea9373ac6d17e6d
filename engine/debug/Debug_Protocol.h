// The debugger's requests: recognising them in the bytes of one read and answering each one.
//
// A request starts with a 44-byte header of u32 words {0xBE11C0DE, 44, command, parameter 1,
// parameter 2, 24 unread bytes}. Commands 7, 8, 9, 11, 12, 15 and 16 carry data from byte 16 and are
// parameter 1 bytes long (header included); every other request is exactly 44 bytes. A reply is
// {0xBE11C0DE, total length, command} and the command's data.
#pragma once
#include <cstddef>
#include <cstdint>

class DebugWriter;

enum DebugCommand : uint32_t {
  DEBUG_GET_STATUS = 1,
  DEBUG_GET_GAME_STRUCTURE = 2,
  DEBUG_PAUSE = 3,
  DEBUG_RESUME = 4,
  DEBUG_STEP = 6,
  DEBUG_GET_INSTANCES = 7,
  DEBUG_SET_BREAKPOINTS = 8,
  DEBUG_EVALUATE_EXPRESSIONS = 9,
  DEBUG_GET_UPDATE = 10,
  DEBUG_GET_ARRAYS = 11,
  DEBUG_GET_DATA_STRUCTURES = 12,
  DEBUG_RESTART = 13,
  DEBUG_GET_PICKED_INSTANCE = 14,
  DEBUG_GET_BUFFERS = 15,
  DEBUG_SET_DS_VALUE = 16,
};

// Where replies go: the bytes of one whole reply.
using DebugReplyFn = void (*)(const uint8_t* bytes, size_t length, void* context);

// Handles the request at the start of bytes; returns the bytes it used (0: not a request, or one that
// is cut short, which ends the walk of the read).
size_t Debug_HandlePacket(const uint8_t* bytes, size_t length, DebugWriter* reply, DebugReplyFn send, void* context);
// Handles every request of one read in order, until the bytes end or one is not a request.
void Debug_HandleRequests(const uint8_t* bytes, size_t length, DebugWriter* reply, DebugReplyFn send, void* context);

// The figure of memory in use that status and update replies carry, less the debugger's own buffers.
void Debug_SetOwnBufferBytes(int64_t bytes);
