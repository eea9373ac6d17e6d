// CStream: growable byte blocks with little-endian numbers, strings, hex text and file loading.
#include "engine/core/Files/Stream.h"

#include <climits>
#include <cstring>

#include "engine/scramble/Scramble.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

// Keeps a block of bytes and one cursor that reading and writing share. Writes go through
// ensureRoom, which grows the block or refuses, and reads are held to what remaining() reports, so
// the cursor itself may be moved anywhere, even below zero or past the end. The block is either
// owned or borrowed from another stream, and release() is the one place that drops it, before a
// load, a hex decode, a borrow or destruction. Numbers are put together byte by byte, which keeps
// the stored form the same on any host.
static_assert(sizeof(double) == 8, "reals are stored as 8-byte IEEE doubles");

namespace {

// The value's low 32 bits, sign-extended: positions keep 32-bit arithmetic.
int64_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Shifts instead of copying memory, so the host's byte order does not matter: 0x01020304 in 4
// bytes is stored as 04 03 02 01.
void putLE(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t getLE(const uint8_t* at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
  return v;
}

// The value of a hexadecimal digit, or -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void* CStream::operator new(size_t n) { return MEM_ALLOC(n); }
void CStream::operator delete(void* p) { MEM_FREE(p); }

CStream::CStream(int32_t initial) : borrowed(false), size(0), position(0), data(nullptr) {
  if (initial > 0) {
    data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(initial)));
    size = initial;
  }
}

CStream::~CStream() { release(); }

void DeleteStream(CStream* stream) { delete stream; }

// Drops the block (freeing it unless borrowed); the stream is then empty and owns nothing.
void CStream::release() {
  if (!borrowed) MEM_FREE(data);
  data = nullptr;
  size = 0;
  borrowed = false;
}

int64_t CStream::remaining() const { return position < 0 || position > size ? 0 : size - position; }

void CStream::SetPosition(int64_t to) { position = wrap32(to); }

// The sum wraps at 32 bits: from position 2147483647, a move by 1 lands on -2147483648, where
// reads give nothing and writes are refused.
int64_t CStream::Seek(int64_t offset, int origin) {
  if (origin == 0) position = wrap32(offset);
  else if (origin == 1) position = wrap32(position + offset);
  else if (origin == 2) position = wrap32(size + offset);
  return position;
}

// Makes at least n bytes available at the (non-negative) position.
bool CStream::ensureRoom(int64_t n) {
  if (position < 0) return false;
  // With the position past the end the difference is negative, so the block grows to cover the gap
  // as well. A borrowing stream with enough room keeps its borrowed block, and its writes then
  // land in the other stream's bytes.
  if (size - position >= n) return true;
  int64_t need = position + n;
  if (need > INT32_MAX) return false;
  // With size 8 and position 8, 4 more bytes give 16 by doubling, while 20 more need 28 and get
  // exactly that.
  int64_t grown = size * 2;
  if (grown < need) grown = need;
  // Still enough, because need was checked against the same limit above.
  if (grown > INT32_MAX) grown = INT32_MAX;
  if (borrowed) {
    // The borrowed block belongs to another stream and must not be resized or freed here, so
    // growth moves to an owned copy.
    auto* own = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(grown)));
    if (size > 0) std::memcpy(own, data, static_cast<size_t>(size));
    data = own;
    borrowed = false;
  } else {
    MemoryManager::ResizeRef(data, static_cast<size_t>(grown), __FILE__, __LINE__);
  }
  size = grown;
  return true;
}

int32_t CStream::Read(void* memory, int32_t n) {
  if (!memory || n <= 0) return 0;
  int64_t take = remaining() < n ? remaining() : n;
  if (take <= 0) return 0;
  std::memcpy(memory, data + position, static_cast<size_t>(take));
  position += take;
  return static_cast<int32_t>(take);
}

int32_t CStream::ReadBytes(char* buffer, int32_t n) { return Read(buffer, n); }

int32_t CStream::Write(const void* memory, int32_t n) {
  if (!memory || n <= 0) return 0;
  auto* src = static_cast<const uint8_t*>(memory);
  // The source may be part of this stream's own block. Its offset is taken before ensureRoom,
  // since growth can leave the old pointer dangling.
  bool inside = data && src >= data && src < data + size;
  int64_t offset = inside ? src - data : 0;
  if (!ensureRoom(n)) return 0;
  if (inside) src = data + offset;  // the block may have moved
  // Source and target may overlap when the source lies inside the block, which memcpy does not
  // allow.
  std::memmove(data + position, src, static_cast<size_t>(n));
  position += n;
  return n;
}

void CStream::WriteInt(int32_t value) {
  if (!ensureRoom(4)) return;
  putLE(data + position, static_cast<uint32_t>(value), 4);
  position += 4;
}

void CStream::WriteReal(double value) {
  if (!ensureRoom(8)) return;
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  putLE(data + position, bits, 8);
  position += 8;
}

void CStream::WriteString(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  // A text too long for the int32 count is stored like an empty one: the count 0 and no bytes.
  if (n > INT32_MAX) n = 0;
  WriteInt(static_cast<int32_t>(n));
  if (n) Write(text, static_cast<int32_t>(n));
}

int32_t CStream::ReadInt() {
  if (remaining() < 4) return 0;
  // Passing through uint32_t keeps the sign bit: FF FF FF FF reads as -1.
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(getLE(data + position, 4)));
  position += 4;
  return v;
}

double CStream::ReadReal() {
  if (remaining() < 8) return 0.0;
  uint64_t bits = getLE(data + position, 8);
  position += 8;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

int32_t CStream::ReadString(char** out) {
  int32_t count = ReadInt();
  if (out) *out = nullptr;
  if (!out || count <= 0) return 0;
  // Holding the count to the bytes left also bounds the allocation, so a damaged count cannot ask
  // for gigabytes. A positive count with nothing behind it gives an empty text, not null.
  int64_t take = remaining() < count ? remaining() : count;
  auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(take) + 1));
  int32_t got = Read(text, static_cast<int32_t>(take));
  text[got] = '\0';
  *out = text;
  return got;
}

int32_t CStream::ToHex(char** out) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (!out) return 0;
  *out = nullptr;
  // The position marks the end of the written bytes; one past the block is cut to the size.
  int64_t n = position < size ? position : size;
  if (n <= 0) return 0;
  auto* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(n) * 2 + 1));
  for (int64_t i = 0; i < n; ++i) {
    text[2 * i] = kDigits[data[i] >> 4];
    text[2 * i + 1] = kDigits[data[i] & 15];
  }
  text[2 * n] = '\0';
  *out = text;
  return static_cast<int32_t>(n);
}

void CStream::FromHex(const char* text) {
  release();
  position = 0;
  if (!text) return;
  size_t length = std::strlen(text);
  int64_t pairs = 0;
  // An odd last character is left out: "41F" has one pair and gives the single byte 0x41.
  for (size_t i = 0; i + 1 < length; i += 2)
    if (hexValue(text[i]) >= 0 && hexValue(text[i + 1]) >= 0) ++pairs;
  if (pairs == 0) return;
  if (pairs > INT32_MAX) pairs = INT32_MAX;
  data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(pairs)));
  size = pairs;
  for (int64_t i = 0; i < pairs; ++i) {
    int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
    data[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
}

int32_t CStream::ReadStream(CStream* source, int32_t n, bool borrow) {
  // Borrowing from itself would release the very block it is about to point into.
  if (!source || source == this || n < 0) return 0;
  if (n == 0) {
    source->position = 0;
    n = static_cast<int32_t>(source->size);
  }
  int64_t left = source->remaining();
  int32_t take = static_cast<int32_t>(left < n ? left : n);
  if (borrow) {
    release();
    if (take > 0) {
      data = source->data + source->position;
      size = take;
      borrowed = true;
    }
    position = 0;
    source->position += take;
    return take;
  }
  int32_t written = take > 0 ? Write(source->data + source->position, take) : 0;
  // Copying moves source by the full n even when less was left, unlike borrowing. With 4 bytes
  // left at position 6 and n = 8, a borrow leaves source at 10, a copy at 14.
  source->position = wrap32(source->position + n);
  return written;
}

void CStream::LoadFile(const char* name, int32_t skip) {
  release();
  int32_t length = 0;
  void* block = nullptr;
  if (LoadSave_SaveFileExists(name)) block = LoadSave_ReadSaveFile(name, &length);
  else if (LoadSave_BundleFileExists(name)) block = LoadSave_ReadBundleFile(name, &length);
  if (!block) return;
  if (skip < 0) skip = 0;
  if (skip > length) skip = length;
  // Slides the kept bytes to the front, because data must stay the start of the allocation for
  // release() to free it. Skipping 4 of 10 bytes leaves size 6.
  if (skip) std::memmove(block, static_cast<uint8_t*>(block) + skip, static_cast<size_t>(length - skip));
  data = static_cast<uint8_t*>(block);
  size = length - skip;
}

void CStream::Decode(int32_t seed) {
  // Works in place on the whole size, wherever the position is; a second call would map the mapped
  // bytes again.
  if (!data || size <= 0) return;
  uint8_t table[256];
  Stream_MakeDecodeTable(seed, table);
  Stream_MapBytes(data, static_cast<size_t>(size), table);
}
