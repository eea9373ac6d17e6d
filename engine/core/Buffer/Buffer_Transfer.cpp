// What a buffer exchanges with the outside: base64 text forms, MD5 / SHA-1 digests, and files saved
// into the save area and loaded from it or from the game folder.
#include <algorithm>
#include <cstring>

#include "engine/core/Base/Digest.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Internal.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace BufferInternal;

namespace {

// The range a digest covers: a wrap buffer keeps the count (going round), others clamp to the end.
void digestRange(const IBuffer* b, int32_t offset, int32_t count, int64_t* start, int64_t* length) {
  if (b->kind == BUFFER_WRAP) {
    *start = floorMod(offset, b->size);
    *length = count < 0 ? b->size - *start : count;
  } else {
    *start = std::clamp(offset, 0, b->size - 1);
    *length = count < 0 ? b->size - *start : std::min<int64_t>(count, b->size - *start);
  }
}

// Calls feed with the pieces of the range, each stopping at the end of the buffer.
template <typename Feed>
void feedRange(const IBuffer* b, int64_t start, int64_t length, Feed feed) {
  while (length > 0) {
    int64_t piece = std::min<int64_t>(length, b->size - start);
    feed(b->data + start, static_cast<uint32_t>(piece));
    length -= piece;
    start = 0;
  }
}

// A new tracked text of the lower-case hexadecimal digits of the bytes.
char* hexText(const uint8_t* bytes, int32_t length) {
  static const char kDigits[] = "0123456789abcdef";
  auto* text = static_cast<char*>(MEM_ALLOC(size_t(length) * 2 + 1));
  for (int32_t i = 0; i < length; ++i) {
    text[i * 2] = kDigits[bytes[i] >> 4];
    text[i * 2 + 1] = kDigits[bytes[i] & 15];
  }
  return text;
}

// The byte length of a text: its block's record when it holds one (a text made by an encode), else
// counted.
size_t textBytes(const char* text) {
  bool oneByte = false;
  uint32_t capacity = MemoryManager::BlockSize(text);
  size_t recorded = capacity ? TextRecord_Bytes(text, capacity, &oneByte) : TEXT_RECORD_NONE;
  return recorded != TEXT_RECORD_NONE ? recorded : std::strlen(text);
}

}  // namespace

void IBuffer::Base64Encode(SValue* out, int32_t offset, int32_t count) {
  if (!out) return;
  // The range CopyOut would take, encoded where it lies.
  int32_t start = size > 0 ? std::clamp(offset, 0, size - 1) : 0;
  int32_t remaining = size - start;
  int32_t length = count < 0 ? remaining : std::min(count, remaining);
  size_t bytes = (size_t(std::max(length, 0)) + 2) / 3 * 4;
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(bytes + 1));
  Base64_Encode(length > 0 ? data + start : nullptr, length, text);
  // The text's length is known: a decode of it, or any reader of texts, need not count it.
  *TextRecord_Word(text) = TextRecord_Length(bytes, true);
  Value_SetStringOwned(out, text);
}

int32_t IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t count) {
  if (!text) return 0;
  size_t blockSize = textBytes(text) * 3 / 4 + 4;
  if (blockSize > size_t(INT32_MAX)) return 0;
  // An empty buffer of its own that grows takes the block's bytes as its own: decoded in place.
  if (size == 0 && ownsData && destOffset <= 0 && blockSize > 0) {
    Resize(static_cast<int32_t>(blockSize));
    if (size != static_cast<int32_t>(blockSize)) return 1;
    Base64_Decode(text, size, data, false);
    coverUsed(this, size);
    return 1;
  }
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(blockSize));
  Base64_Decode(text, static_cast<int32_t>(blockSize), block, false);
  // The whole block goes in, the zero bytes after the decoded ones included.
  CopyIn(block, static_cast<int32_t>(blockSize), 0, count, destOffset);
  MEM_FREE(block);
  return 1;
}

void IBuffer::MD5(SValue* out, int32_t offset, int32_t count) {
  if (!out || size <= 0) return;
  int64_t start, length;
  digestRange(this, offset, count, &start, &length);
  SMD5Context context;
  MD5_Init(&context);
  feedRange(this, start, length, [&](const uint8_t* p, uint32_t n) { MD5_Update(&context, p, n); });
  MD5_Final(&context);
  Value_SetStringOwned(out, hexText(context.digest, 16));
}

void IBuffer::SHA1(SValue* out, int32_t offset, int32_t count) {
  if (!out) return;
  SSHA1Context context;
  SHA1_Reset(&context);
  // A buffer of size 0 (of any kind) gives the digest of no bytes.
  if (size > 0) {
    int64_t start, length;
    digestRange(this, offset, count, &start, &length);
    feedRange(this, start, length, [&](const uint8_t* p, uint32_t n) { SHA1_Input(&context, p, n); });
  }
  SHA1_Result(&context);
  uint8_t digest[20];
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(context.H[i / 4] >> (24 - 8 * (i % 4)));
  Value_SetStringOwned(out, hexText(digest, 20));
}

int32_t IBuffer::Save(const char* name, int32_t offset, int32_t count) {
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  if (!name || !CopyOut(&bytes, &length, offset, count)) return 0;
  bool written = LoadSave_WriteFile(name, bytes, static_cast<size_t>(length));
  MEM_FREE(bytes);
  return written ? 1 : 0;
}

int32_t IBuffer::Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destOffset) {
  if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return 0;
  int32_t length = 0;
  void* bytes = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    bytes = LoadSave_ReadSaveFile(name, &length);
  } else if (LoadSave_BundleFileExists(name)) {
    bytes = LoadSave_ReadBundleFile(name, &length);
  }
  if (!bytes) return 0;
  CopyIn(bytes, length, sourceOffset, count, destOffset);
  MEM_FREE(bytes);
  return 1;
}
