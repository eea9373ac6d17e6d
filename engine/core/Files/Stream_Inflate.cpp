// zlib inflation of compressed blocks held in streams.
#include <zlib.h>

#include <climits>

#include "engine/core/Base/Console.h"
#include "engine/core/Files/Stream.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Inflates zlib data from one stream into another through two fixed buffers, so neither side has
// to be in memory twice. ZDecompressStream reads the length prefix, lends the packed range to a
// temporary stream without copying it, and hands back a new stream that the caller must delete.
constexpr int32_t kInflateChunk = 16384;

}  // namespace

void* Stream_ZAlloc(void*, unsigned int items, unsigned int size) {
  // Multiplied in 64 bits, since 65536 * 65536 would wrap to 0 in 32. A null result makes zlib
  // report Z_MEM_ERROR.
  uint64_t bytes = static_cast<uint64_t>(items) * size;
  if (bytes == 0 || bytes > INT32_MAX) return nullptr;
  return MEM_ALLOC(static_cast<size_t>(bytes));
}

void Stream_ZFree(void*, void* address) { MEM_FREE(address); }

int32_t Stream_Inflate(CStream* source, CStream* destination) {
  if (!source || !destination) return Z_STREAM_ERROR;
  z_stream zs{};
  zs.zalloc = Stream_ZAlloc;
  zs.zfree = Stream_ZFree;
  int ret = inflateInit(&zs);
  if (ret != Z_OK) return ret;
  unsigned char in[kInflateChunk];
  unsigned char out[kInflateChunk];
  do {
    int32_t got = source->Read(in, kInflateChunk);
    if (got == 0) break;
    zs.avail_in = static_cast<uInt>(got);
    zs.next_in = in;
    // Repeats while the output buffer comes back full: 40000 bytes from one input chunk leave as
    // 16384, 16384 and 7232.
    do {
      zs.avail_out = kInflateChunk;
      zs.next_out = out;
      ret = inflate(&zs, Z_NO_FLUSH);
      if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
      // Z_BUF_ERROR is not listed because it only means no progress was possible, as when the
      // input ran out just as the buffer filled; the next read continues.
      if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
        inflateEnd(&zs);
        return ret;
      }
      int32_t have = kInflateChunk - static_cast<int32_t>(zs.avail_out);
      if (have > 0 && destination->Write(out, have) != have) {
        inflateEnd(&zs);
        return Z_ERRNO;
      }
    } while (zs.avail_out == 0);
  } while (ret != Z_STREAM_END);
  inflateEnd(&zs);
  return ret == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

CStream* ZDecompressStream(CStream* source) {
  if (!source) return nullptr;
  int32_t count = source->ReadInt();
  DebugConsole->Output("ZDecompressStream %d\n", count);
  auto take = static_cast<uint32_t>(count);
  int64_t left = source->GetPosition() < 0 || source->GetPosition() > source->GetSize()
                     ? 0
                     : source->GetSize() - source->GetPosition();
  if (take > left) take = static_cast<uint32_t>(left);
  // Must stop here, because ReadStream takes a count of 0 as the whole source.
  if (take == 0) return nullptr;
  auto* packed = new CStream(0);
  packed->ReadStream(source, static_cast<int32_t>(take), true);
  auto* result = new CStream(0);
  int32_t r = Stream_Inflate(packed, result);
  delete packed;
  if (r != Z_OK) {
    delete result;
    return nullptr;
  }
  DebugConsole->Output("Done ZDecompressStream\n");
  result->SetPosition(0);
  return result;
}
