// Construction, alignment, seeking, resizing, and the block operations of the byte buffers: range copies
// and fills, wrapping at the end of a wrap buffer.
#include <algorithm>
#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace BufferInternal;

namespace {

constexpr int64_t kMaxSize = BUFFER_MAX_SIZE;
static_assert(BUFFER_MAX_SIZE + size_t{BUFFER_MAX_ALIGNMENT} == MemoryManager::kMaxBlockSize);

uint8_t* alignUp(uint8_t* p, int32_t alignment) {
  auto address = reinterpret_cast<uintptr_t>(p);
  uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
  return reinterpret_cast<uint8_t*>((address + mask) & ~mask);
}

// Sets length bytes to zero from an unrolled offset, continuing at byte 0 past the end.
void zeroWrapping(IBuffer* b, int64_t offset, int64_t length) {
  int64_t at = offset % b->size;
  while (length > 0) {
    int64_t piece = std::min<int64_t>(length, b->size - at);
    std::memset(b->data + at, 0, static_cast<size_t>(piece));
    length -= piece;
    at = 0;
  }
}

// x rounded up to a multiple of a power of two.
int64_t roundUp(int64_t x, int64_t alignment) { return (x + alignment - 1) & ~(alignment - 1); }

// The smallest power of two not below the argument, from 1 to BUFFER_MAX_ALIGNMENT.
int32_t roundAlignment(int32_t alignment) {
  int32_t a = 1;
  while (a < alignment && a < BUFFER_MAX_ALIGNMENT) a <<= 1;
  return a;
}

}  // namespace

int32_t Buffer_DataTypeSize(int32_t type) {
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL:
      return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16:
      return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32:
      return 4;
    case BUFFER_F64:
    case BUFFER_U64:
      return 8;
    default:
      return 0;
  }
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment) {
  IBufferDefault();
  this->size = static_cast<int32_t>(std::clamp<int64_t>(size, 0, kMaxSize));
  this->kind = kind;
  this->alignment = roundAlignment(alignment);
  allocSize = this->size + this->alignment;
  rawData = static_cast<uint8_t*>(MemoryManager::TryAllocate(allocSize, __FILE__, __LINE__, true));
  if (!rawData) {
    // The system has no block of that size: the buffer holds nothing (Buffer_Create refuses it).
    this->size = 0;
    allocSize = 0;
    return;
  }
  data = alignUp(rawData, this->alignment);
  usedSize = this->size;
}

IBuffer::IBuffer() { IBufferDefault(); }

IBuffer::IBuffer(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns) {
  IBufferOverMemory(memory, size, kind, alignment, owns);
}

void IBuffer::IBufferDefault() {
  rawData = nullptr;
  allocSize = 0;
  data = nullptr;
  size = 0;
  alignment = 1;
  kind = BUFFER_GROW;
  position = 0;
  usedSize = 0;
  alignPhase = 0;
  scratch = SValue{};
  Value_SetReal(&scratch, 0.0);
  ownsData = true;
}

void IBuffer::IBufferOverMemory(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns) {
  IBufferDefault();
  rawData = data = static_cast<uint8_t*>(memory);
  this->size = memory ? std::max(size, 0) : 0;
  allocSize = this->size;
  this->kind = kind;
  this->alignment = roundAlignment(alignment);
  usedSize = this->size;
  ownsData = owns;
}

IBuffer::~IBuffer() { Destroy(); }

void IBuffer::Destroy() {
  if (ownsData && rawData) MEM_FREE(rawData);
  rawData = nullptr;
  data = nullptr;
  // A string left in the scratch by a direct Read is owned by the buffer.
  if (Value_Kind(&scratch) == KIND_STRING && scratch.value.text) MEM_FREE(scratch.value.text);
  Value_SetReal(&scratch, 0.0);
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case 0:
      position = std::max(offset, 0);
      alignPhase = 0;
      break;
    case 1: {
      int64_t p = int64_t(position) + offset;
      if (Wraps()) {
        // Each turn backwards takes size off the unrolled stream, each turn forwards adds it.
        int64_t turns = p < 0 ? -((-p + size - 1) / size) : p / size;
        p -= turns * size;
        alignPhase = static_cast<int32_t>(floorMod(alignPhase + turns * size, alignment));
      } else {
        p = std::clamp<int64_t>(p, 0, INT32_MAX);
      }
      position = static_cast<int32_t>(p);
      break;
    }
    case 2:
      position = size - std::clamp(offset, 0, size);
      alignPhase = 0;
      break;
    default:
      break;
  }
  return position;
}

void IBuffer::Resize(int32_t newSize) {
  // A buffer over memory it does not own is never resized; a negative size is ignored.
  if (!ownsData || newSize < 0 || newSize > kMaxSize) return;
  int32_t newAlloc = newSize + alignment;
  auto* block = static_cast<uint8_t*>(MemoryManager::TryAllocate(newAlloc, __FILE__, __LINE__, true));
  if (!block) return;  // no block of that size: the buffer stays as it was
  uint8_t* aligned = alignUp(block, alignment);
  if (data && size > 0) std::memcpy(aligned, data, std::min(size, newSize));
  if (rawData) MEM_FREE(rawData);
  rawData = block;
  data = aligned;
  allocSize = newAlloc;
  size = newSize;
  if (position >= size) {
    position = 0;
    alignPhase = 0;
  }
  usedSize = std::min(std::max(usedSize, position), size);
}

int32_t IBuffer::CopyOut(uint8_t** out, int32_t* outLength, int32_t offset, int32_t count) {
  if (!out || !outLength) return 0;
  int32_t start = size > 0 ? std::clamp(offset, 0, size - 1) : 0;
  int32_t remaining = size - start;
  int32_t length = count < 0 ? remaining : std::min(count, remaining);
  // Never a null block, even for no bytes.
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(std::max(length, 1)));
  if (length > 0) std::memcpy(block, data + start, length);
  *out = block;
  *outLength = length;
  return 1;
}

int32_t IBuffer::CopyIn(const void* source, int32_t sourceLength, int32_t sourceOffset, int32_t count,
                        int32_t destOffset) {
  if (!source) return 0;
  CopyMemoryToBuffer(this, source, sourceLength, sourceOffset, count, destOffset,
                     kind == BUFFER_GROW || size == 0, kind == BUFFER_WRAP, false);
  return 1;
}

void IBuffer::Copy(int32_t sourceOffset, int32_t count, IBuffer* dest, int32_t destOffset) {
  if (!dest) return;
  CopyMemoryToBuffer(dest, data, size, sourceOffset, count, destOffset,
                     dest->kind == BUFFER_GROW || dest->size == 0, dest->kind == BUFFER_WRAP,
                     kind == BUFFER_WRAP);
}

int32_t CopyMemoryToBuffer(IBuffer* dest, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t count, int32_t destOffset, bool grow, bool destWraps, bool sourceWraps) {
  if (!dest || !source || sourceLength <= 0) return -1;
  const auto* src = static_cast<const uint8_t*>(source);
  int64_t n = count < 0 ? sourceLength : count;
  int64_t srcOffset = sourceOffset;
  if (sourceWraps) {
    srcOffset = floorMod(srcOffset, sourceLength);
    // A range that stays inside the source is read straight; otherwise it repeats the source.
    if (srcOffset + n <= sourceLength) sourceWraps = false;
  } else {
    srcOffset = std::clamp<int64_t>(srcOffset, 0, sourceLength - 1);
    n = std::min<int64_t>(n, sourceLength - srcOffset);
  }
  int64_t dstOffset = destOffset;
  grow = grow && dest->ownsData;
  if (grow) {
    dstOffset = std::max<int64_t>(dstOffset, 0);
    if (dstOffset + n > dest->size) {
      if (dstOffset + n > kMaxSize) return 0;
      // The source may be this buffer's own bytes: follow them into the new block.
      bool inside = dest->data && src >= dest->data && src < dest->data + dest->size;
      ptrdiff_t rebase = inside ? src - dest->data : 0;
      dest->Resize(static_cast<int32_t>(dstOffset + n));
      if (dest->size < dstOffset + n) return 0;
      if (inside) src = dest->data + rebase;
    }
    destWraps = destWraps && dest->size > 0;
  } else if (dest->size == 0) {
    return 0;
  } else if (destWraps) {
    dstOffset = floorMod(dstOffset, dest->size);
  } else {
    dstOffset = std::clamp<int64_t>(dstOffset, 0, dest->size - 1);
    n = std::min<int64_t>(n, dest->size - dstOffset);
  }
  if (n <= 0) return static_cast<int32_t>(dstOffset);
  if (!destWraps && !sourceWraps) {
    std::memmove(dest->data + dstOffset, src + srcOffset, static_cast<size_t>(n));
    coverUsed(dest, dstOffset + n);
    return static_cast<int32_t>(dstOffset + n);
  }
  int64_t dstLimit = destWraps ? dest->size : INT64_MAX;
  while (n > 0) {
    int64_t piece = std::min({n, dest->size - dstOffset, sourceLength - srcOffset});
    std::memmove(dest->data + dstOffset, src + srcOffset, static_cast<size_t>(piece));
    coverUsed(dest, dstOffset + piece);
    n -= piece;
    dstOffset += piece;
    srcOffset += piece;
    if (dstOffset >= dstLimit) dstOffset -= dest->size;
    if (srcOffset >= sourceLength) srcOffset -= sourceLength;
    // A non-wrapping destination was clamped to its end; stop there.
    if (!destWraps && dstOffset >= dest->size) break;
  }
  return static_cast<int32_t>(dstOffset);
}

void BufferInternal::storeWrapping(IBuffer* buffer, int32_t offset, const uint8_t* bytes, int64_t length) {
  int64_t at = offset;
  while (length > 0) {
    int64_t piece = std::min<int64_t>(length, buffer->size - at);
    std::memcpy(buffer->data + at, bytes, static_cast<size_t>(piece));
    bytes += piece;
    length -= piece;
    at = 0;
  }
}

void BufferInternal::loadWrapping(const IBuffer* buffer, int32_t offset, uint8_t* bytes, int64_t length) {
  int64_t at = offset;
  while (length > 0) {
    int64_t piece = std::min<int64_t>(length, buffer->size - at);
    std::memcpy(bytes, buffer->data + at, static_cast<size_t>(piece));
    bytes += piece;
    length -= piece;
    at = 0;
  }
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t type, const void* payload, int32_t slotLength,
                   bool zeroGaps) {
  if (size <= 0 || !payload || type == BUFFER_U64) return;
  EncodedValue v;
  if (!encodeValue(type, payload, &v)) return;
  int64_t n = count < 0 ? size : count;
  int64_t start = offset;
  if (Wraps()) {
    start = floorMod(offset, size);
  } else {
    if (offset < 0 || offset >= size) return;
    n = std::min<int64_t>(n, size - offset);
  }
  int64_t valueLength = v.length;
  if (slotLength > 0 && valueLength > slotLength) valueLength = slotLength;
  // Offsets run on past the size of a wrap buffer; they are reduced only to address bytes.
  int64_t end = start + n;
  int64_t pos = start;
  int64_t nextStart = slotLength > 0 ? start : roundUp(start, alignment);
  // Values back to back inside the bytes (no gaps, no wrap): the first value, then the filled part
  // copied onto what follows it, doubling, for every whole value that fits.
  bool backToBack = slotLength > 0 ? slotLength == valueLength : nextStart == start && valueLength % alignment == 0;
  if (backToBack && valueLength > 0 && end <= size) {
    int64_t total = n / valueLength * valueLength;
    uint8_t* at = data + start;
    if (valueLength == 1) {
      std::memset(at, v.bytes[0], static_cast<size_t>(total));
    } else if (total > 0) {
      std::memcpy(at, v.bytes, static_cast<size_t>(valueLength));
      for (int64_t filled = valueLength; filled < total; filled *= 2)
        std::memcpy(at + filled, at, static_cast<size_t>(std::min(filled, total - filled)));
    }
    coverUsed(this, start + total);
    return;
  }
  while (pos < end) {
    if (pos == nextStart) {
      // A value that no longer fits ends the fill; the bytes after it stay as they are.
      if (valueLength > end - pos) break;
      storeWrapping(this, static_cast<int32_t>(pos % size), v.bytes, valueLength);
      pos += valueLength;
      nextStart = slotLength > 0 ? nextStart + slotLength : roundUp(pos, alignment);
    }
    int64_t gapEnd = std::min(nextStart, end);
    if (gapEnd > pos) {
      if (zeroGaps) zeroWrapping(this, pos, gapEnd - pos);
      pos = gapEnd;
    }
  }
  coverUsed(this, pos);
}
