// Typed writes and reads at the position, peeks and pokes at an offset, strings and raw byte reads.
#include <algorithm>
#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace BufferInternal;

namespace {

constexpr int64_t kMaxSize = BUFFER_MAX_SIZE;

// Moves the position of a wrap buffer on by n bytes, continuing at byte 0 each time it reaches the end.
void advanceWrapping(IBuffer* b, int64_t n) {
  // Carries the alignment of the unrolled stream across the turn. With size 10, alignment 4 and
  // position 8, moving 4 gives 12: one turn, position 2, alignPhase 2. The next alignPosition then
  // sees 2 + 2 = 4, already a multiple of 4, and stays at 2.
  int64_t p = int64_t(b->position) + n;
  if (p >= b->size) {
    int64_t turns = p / b->size;
    p -= turns * b->size;
    b->alignPhase = static_cast<int32_t>(floorMod(b->alignPhase + turns * b->size, b->alignment));
  }
  b->position = static_cast<int32_t>(p);
}

// Doubles a grow buffer until end fits (a buffer of size 0 takes exactly end); false when it cannot grow.
bool growToFit(IBuffer* b, int64_t end) {
  if (!b->ownsData || end > kMaxSize) return false;
  // Held in 64 bits so that doubling cannot overflow: size 16 with end 70 goes 32, 64, 128.
  int64_t newSize = b->size > 0 ? b->size : end;
  while (newSize < end) newSize *= 2;
  if (newSize > kMaxSize) newSize = end;
  b->Resize(static_cast<int32_t>(newSize));
  // Resize reports nothing and keeps the old size on failure, so the size tells.
  return b->size == newSize;
}

// Types refused here make Peek answer 0.0. The range test relies on the order of the type
// constants.
bool peekable(int32_t type) { return type >= BUFFER_U8 && type <= BUFFER_BOOL && type != BUFFER_F16; }

// Frees a string that a direct Read left in the scratch value.
void releaseScratch(SValue* scratch) {
  if (Value_Kind(scratch) == KIND_STRING && scratch->value.text) MEM_FREE(scratch->value.text);
  Value_SetReal(scratch, 0.0);
}

}  // namespace

int32_t IBuffer::Write(int32_t type, const void* payload) {
  alignPosition(this);
  if (position >= size && kind != BUFFER_GROW) return BUFFER_ERR_FULL;
  EncodedValue v;
  if (!payload || !encodeValue(type, payload, &v)) return BUFFER_ERR_TYPE;
  int64_t end = int64_t(position) + v.length;
  if (end > size) {
    if (kind == BUFFER_GROW) {
      if (!growToFit(this, end)) return BUFFER_ERR_FULL;
    } else if (!Wraps()) {
      return BUFFER_ERR_FULL;
    }
  }
  if (type == BUFFER_U8 || type == BUFFER_S8) {
    // Stored without wrapping: after the last byte the position equals the size until the next access.
    data[position++] = v.small[0];
  } else if (Wraps()) {
    storeWrapping(this, position, v.bytes, v.length);
    advanceWrapping(this, v.length);
  } else {
    std::memcpy(data + position, v.bytes, v.length);
    position += v.length;
  }
  coverUsed(this, position);
  return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t type, SValue* out) {
  if (!out) return BUFFER_ERR_TYPE;
  Value_SetReal(out, 0.0);
  alignPosition(this);
  // Running out of bytes is told by the value, not the status: the caller gets
  // BUFFER_READ_PAST_END with BUFFER_OK.
  if (position >= size) {
    Value_SetReal(out, BUFFER_READ_PAST_END);
    return BUFFER_OK;
  }
  if (type == BUFFER_STRING) {
    // The text runs to the next zero byte; without one, to the end (a wrap buffer: once round).
    int64_t span = Wraps() ? size : size - position;
    int64_t length = 0;
    while (length < span && data[(position + length) % size] != 0) ++length;
    // A zero byte that ended the text is passed over too: "ab" and its zero give length 2 and
    // consume 3.
    int64_t consumed = length < span ? length + 1 : length;
    // The last byte is not written below, so the terminator depends on MEM_ALLOC handing out
    // zeroed memory.
    auto* text = static_cast<char*>(MEM_ALLOC(length + 1));
    if (Wraps()) {
      loadWrapping(this, position, reinterpret_cast<uint8_t*>(text), length);
      advanceWrapping(this, consumed);
    } else {
      std::memcpy(text, data + position, length);
      position += static_cast<int32_t>(consumed);
    }
    Value_SetStringOwned(out, text);
    return BUFFER_OK;
  }
  int32_t n = Buffer_DataTypeSize(type);
  // A value cut off by the end is not read in part, and the position stays at its aligned place.
  if (int64_t(position) + n > size && !Wraps()) {
    Value_SetReal(out, BUFFER_READ_PAST_END);
    return BUFFER_OK;
  }
  uint8_t bytes[8] = {};
  if (Wraps()) {
    loadWrapping(this, position, bytes, n);
    advanceWrapping(this, n);
  } else {
    std::memcpy(bytes, data + position, n);
    position += n;
  }
  return decodeValue(type, bytes, out) ? BUFFER_OK : BUFFER_ERR_TYPE;
}

// Leaves the position and alignPhase alone. A refused offset or type, or a value that would cross
// the end of a buffer that does not wrap, gives 0.0 with no other sign.
void IBuffer::Peek(int32_t offset, int32_t type, SValue* out) {
  if (!out) return;
  Value_SetReal(out, 0.0);
  if (offset < 0 || !peekable(type)) return;
  int32_t n = Buffer_DataTypeSize(type);
  uint8_t bytes[8] = {};
  if (Wraps()) {
    loadWrapping(this, offset % size, bytes, n);
  } else if (int64_t(offset) + n <= size) {
    std::memcpy(bytes, data + offset, n);
  } else {
    return;
  }
  decodeValue(type, bytes, out);
}

// Does not grow the buffer, whatever its kind: a value that does not fit whole is dropped unless
// the buffer wraps.
void IBuffer::Poke(int32_t offset, int32_t type, const void* payload) {
  if (offset < 0 || !payload || type == BUFFER_U64) return;
  EncodedValue v;
  if (!encodeValue(type, payload, &v)) return;
  if (Wraps()) {
    offset %= size;
    storeWrapping(this, offset, v.bytes, v.length);
  } else if (int64_t(offset) + v.length <= size) {
    std::memcpy(data + offset, v.bytes, v.length);
  } else {
    return;
  }
  coverUsed(this, int64_t(offset) + v.length);
}

int32_t IBuffer::WriteString(const char* text) {
  releaseScratch(&scratch);
  // The scratch borrows the text for the call only.
  scratch.kind = KIND_STRING;
  // Null is stored as a text of the single byte 4, which ReadString turns back into null.
  scratch.value.text = const_cast<char*>(text ? text : "\x04");
  int32_t status = Write(BUFFER_STRING, &scratch.value);
  // Drops the borrowed pointer, or the next releaseScratch or Destroy would free the caller's
  // text.
  Value_SetReal(&scratch, 0.0);
  return status;
}

char* IBuffer::ReadString() {
  // Read overwrites the scratch without freeing it, so an owned string must go first.
  releaseScratch(&scratch);
  Read(BUFFER_STRING, &scratch);
  if (Value_Kind(&scratch) != KIND_STRING) {
    Value_SetReal(&scratch, 0.0);
    return nullptr;
  }
  char* text = scratch.value.text;
  // Detaches the text without freeing it; the caller of ReadString then owns it and has to release
  // it.
  Value_SetReal(&scratch, 0.0);
  if (text && text[0] == 4 && text[1] == 0) {
    MEM_FREE(text);
    return nullptr;
  }
  return text;
}

int32_t IBuffer::ReadBytes(void* dest, int32_t elementSize, int32_t count) {
  int64_t total = int64_t(elementSize) * count;
  if (!dest || total <= 0) return 0;
  auto* out = static_cast<uint8_t*>(dest);
  if (Wraps()) {
    int64_t start = floorMod(position, size);
    // A wrapping read delivers the full total, going round as often as needed: size 10, position 8
    // and 5 bytes end at position 3.
    loadWrapping(this, static_cast<int32_t>(start), out, total);
    position = static_cast<int32_t>((start + total) % size);
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  }
  int32_t start = std::max(position, 0);
  if (start >= size) return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(total, size - start));
  std::memcpy(out, data + start, n);
  position = start + n;
  return n;
}

// Takes U8 only, with no alignment, growth or wrapping; at the end it fails and the position
// stays.
int32_t Buffer_Fast::Write(int32_t type, const void* payload) {
  if (type != BUFFER_U8) return BUFFER_ERR_FAST_TYPE;
  if (position < 0 || position >= size || !payload) return BUFFER_ERR_FULL;
  EncodedValue v;
  encodeValue(BUFFER_U8, payload, &v);
  data[position++] = v.small[0];
  return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t type, SValue* out) {
  if (!out) return BUFFER_ERR_TYPE;
  Value_SetReal(out, 0.0);
  if (type != BUFFER_U8) return BUFFER_ERR_FAST_TYPE;
  // Unlike in IBuffer::Read, the end is reported by the status, with 0.0 left in out.
  if (position < 0 || position >= size) return BUFFER_ERR_FULL;
  Value_SetReal(out, data[position++]);
  return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, SValue* out) {
  if (!out) return;
  Value_SetReal(out, 0.0);
  if (type == BUFFER_U8 && offset >= 0 && offset < size) Value_SetReal(out, data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const void* payload) {
  if (type != BUFFER_U8 || offset < 0 || offset >= size || !payload) return;
  EncodedValue v;
  encodeValue(BUFFER_U8, payload, &v);
  data[offset] = v.small[0];
}
