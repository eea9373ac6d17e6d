// Byte buffers: a block of bytes with a read/write position, an alignment and a kind that decides what
// happens at its end. The one binary carrier of the runtime: every serialiser passes each typed value
// through the buffer's scratch value and IBuffer::Write / IBuffer::Read. Everything stored is
// little-endian, byte-exact. No reader goes past the end of its buffer, whatever the bytes.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

// The behaviour at the end of the buffer; any other kind value is stored as given and behaves as fixed.
enum BufferKind : int32_t {
  BUFFER_FIXED = 0,  // never changes size; a write that does not fit fails with -2
  BUFFER_GROW = 1,   // a write that does not fit doubles the size until it fits
  BUFFER_WRAP = 2,   // positions wrap modulo the size; values may straddle the end
  BUFFER_FAST = 3,   // a Buffer_Fast: single bytes only, no alignment, no growth
};

// The typed values of Write, Read, Peek, Poke and Fill.
enum BufferDataType : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,  // has a size but is refused by every operation
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,  // the bytes of a NUL-terminated text and its zero byte
  BUFFER_U64 = 12,     // the 8 payload bytes unchanged
};

// Byte size of a data type: 1, 2, 4 or 8; 0 for BUFFER_STRING and unknown types.
int32_t Buffer_DataTypeSize(int32_t type);

// Largest alignment a buffer takes; alignments round up to a power of two up to this.
inline constexpr int32_t BUFFER_MAX_ALIGNMENT = 1024;
// Largest size a buffer takes: its bytes and its alignment fit the memory manager's largest block.
inline constexpr int32_t BUFFER_MAX_SIZE = 0x7FFFFFFF - 16 - BUFFER_MAX_ALIGNMENT;

// Status codes of Write and Read.
inline constexpr int32_t BUFFER_OK = 0;
inline constexpr int32_t BUFFER_ERR_TYPE = -1;        // f16 or an unknown type; CopyMemoryToBuffer: no source
inline constexpr int32_t BUFFER_ERR_FULL = -2;        // does not fit a fixed buffer; Buffer_Fast past the end
inline constexpr double BUFFER_READ_PAST_END = -3.0;  // the value Read gives past the end (status 0)
inline constexpr int32_t BUFFER_ERR_FAST_TYPE = -4;   // Buffer_Fast with a type other than BUFFER_U8

// Payload arguments point at a value's 8-byte payload (an SValue, its `value`, or a double): numbers are
// read as a double, BUFFER_STRING as a char* (null counts as the empty text), BUFFER_U64 as raw bits.
// Out values are overwritten without being released: pass a released value or one that owns nothing.
// A negative count means "to the end" in every operation that takes one.
class IBuffer {
 public:
  uint8_t* rawData;   // the block as allocated (alignment slack included); null for an empty buffer
  int32_t allocSize;  // size + alignment, the bytes asked of the memory manager
  uint8_t* data;      // rawData rounded up to the alignment: byte 0 of the buffer
  int32_t size;
  int32_t alignment;  // a power of two from 1 to 1024
  int32_t kind;       // BufferKind
  int32_t position;   // the position of Write, Read and ReadBytes
  int32_t usedSize;   // high-water mark of written bytes, never above size
  int32_t alignPhase; // wrap buffers: bytes wrapped so far modulo alignment; 0 for every other kind
  SValue scratch;     // the value through which serialisers pass each typed value
  bool ownsData;      // whether destruction releases rawData

  // A cleared block of size bytes with the rounded alignment; owns its memory.
  IBuffer(int32_t size, int32_t kind, int32_t alignment);
  // The empty buffer (IBufferDefault): no memory, size 0, alignment 1, BUFFER_GROW.
  IBuffer();
  // Over existing memory without copying (IBufferOverMemory); never resized when it does not own it.
  IBuffer(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns);
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  virtual ~IBuffer();
  // Aligns the position, then stores a typed value: 0, -1 (refused type) or -2 (does not fit).
  virtual int32_t Write(int32_t type, const void* payload);
  // Aligns the position, then reads a typed value into out: 0 (out is -3 past the end) or -1.
  virtual int32_t Read(int32_t type, SValue* out);
  // base 0 start, 1 relative, 2 end; gives the new position.
  virtual int32_t Seek(int32_t base, int32_t offset);
  // Reads a typed value at an offset without moving the position (real 0 when out of range).
  virtual void Peek(int32_t offset, int32_t type, SValue* out);
  // Stores a typed value at an offset without moving the position; nothing when out of range.
  virtual void Poke(int32_t offset, int32_t type, const void* payload);
  // Writes the clamped range into the save area: 1 written, 0 not.
  virtual int32_t Save(const char* name, int32_t offset, int32_t count);
  // Reads a file (save area first, then the game folder) into the buffer: 1 loaded, 0 not.
  virtual int32_t Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destOffset);
  // out becomes the base64 text of the clamped range.
  virtual void Base64Encode(SValue* out, int32_t offset, int32_t count);
  // Decodes a base64 text into the buffer at destOffset: 1, or 0 for a null text.
  virtual int32_t Base64Decode(const char* text, int32_t destOffset, int32_t count);
  // out becomes the 32 lower-case hexadecimal digits of the MD5 of the range.
  virtual void MD5(SValue* out, int32_t offset, int32_t count);
  // out becomes the 40 lower-case hexadecimal digits of the SHA-1 of the range.
  virtual void SHA1(SValue* out, int32_t offset, int32_t count);
  // A new cleared block of newSize bytes keeping the common bytes.
  virtual void Resize(int32_t newSize);
  // Copies a range of this buffer into dest (growing, wrapping by the kinds of both).
  virtual void Copy(int32_t sourceOffset, int32_t count, IBuffer* dest, int32_t destOffset);
  // Fills a range with a value: one per slot (slotLength > 0) or at multiples of the alignment.
  virtual void Fill(int32_t offset, int32_t count, int32_t type, const void* payload, int32_t slotLength,
                    bool zeroGaps);
  virtual void ReservedOp15(int32_t a, int32_t b, int32_t c) = 0;
  virtual void ReservedOp16(int32_t a, int32_t b, int32_t c) = 0;

  // A new tracked block with the clamped range (never wrapping): 1, or 0 for a null out-argument.
  int32_t CopyOut(uint8_t** out, int32_t* outLength, int32_t offset, int32_t count);
  // Copies bytes in at destOffset, growing when the kind is grow or the size is 0: 1, or 0 for null.
  int32_t CopyIn(const void* source, int32_t sourceLength, int32_t sourceOffset, int32_t count,
                 int32_t destOffset);
  // Writes a text through the scratch value as BUFFER_STRING (null as the marker 04 00); the Write status.
  int32_t WriteString(const char* text);
  // Reads a BUFFER_STRING: a new tracked text, or null for the null marker or when nothing was there.
  char* ReadString();
  // Copies up to elementSize * count bytes from the position and advances it; gives the bytes read.
  int32_t ReadBytes(void* dest, int32_t elementSize, int32_t count);

 protected:
  // Releases rawData when owned, then clears both pointers (body of the destructor).
  void Destroy();
  void IBufferDefault();
  void IBufferOverMemory(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns);
  // True for a wrap buffer that has bytes to wrap over.
  bool Wraps() const { return kind == BUFFER_WRAP && size > 0; }
};

class Buffer_Standard : public IBuffer {
 public:
  Buffer_Standard(int32_t size, int32_t kind, int32_t alignment) : IBuffer(size, kind, alignment) {}
  Buffer_Standard() : IBuffer() {}
  Buffer_Standard(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns)
      : IBuffer(memory, size, kind, alignment, owns) {}
  void ReservedOp15(int32_t, int32_t, int32_t) override {}
  void ReservedOp16(int32_t, int32_t, int32_t) override {}
};

// Single bytes only (BUFFER_U8), no alignment, no growth; usedSize stays the size given at creation.
class Buffer_Fast : public IBuffer {
 public:
  Buffer_Fast(int32_t size, int32_t kind = BUFFER_FAST, int32_t alignment = 1) : IBuffer(size, kind, alignment) {}
  // 0, -2 at or past the end, -4 for a type other than BUFFER_U8.
  int32_t Write(int32_t type, const void* payload) override;
  int32_t Read(int32_t type, SValue* out) override;
  void Peek(int32_t offset, int32_t type, SValue* out) override;
  void Poke(int32_t offset, int32_t type, const void* payload) override;
  void ReservedOp15(int32_t, int32_t, int32_t) override {}
  void ReservedOp16(int32_t, int32_t, int32_t) override {}
};

// Copies count bytes of source (from sourceOffset) into dest at destOffset: the end offset in dest; -1 for
// a null dest or source or a source length that is not positive; 0 when dest has size 0 and may not grow.
int32_t CopyMemoryToBuffer(IBuffer* dest, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t count, int32_t destOffset, bool grow, bool destWraps, bool sourceWraps);

// Writes the binary form of a value through the buffer's typed writes.
void Value_Serialise(const SValue* v, IBuffer* buffer);
// Reads the binary form into a fresh value (released or never used).
void Value_Deserialise(SValue* v, IBuffer* buffer);
