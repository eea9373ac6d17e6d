// libFuzzer target: the byte stream's readers on arbitrary bytes. The input is read as hex text (the
// decoded size and bytes follow the digit-pair rule, and the written hex form reads back to the same
// bytes), as a stream of typed values under a byte-driven sequence of reads, seeks and borrows, and as
// zlib data for the inflate readers; its zlib-compressed form must inflate back to it exactly. No read
// may touch memory outside a block, and no tracked memory is left behind.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Files/Stream.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

class SilentConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char*, ...) override {}
};

// Takes bytes from the front of the input; zeros once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  int32_t small() { return static_cast<int16_t>(byte() | byte() << 8); }
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A stream holding exactly the given bytes, position 0.
void fill(CStream& s, const uint8_t* data, size_t size) {
  if (size && s.Write(data, static_cast<int32_t>(size)) != static_cast<int32_t>(size)) __builtin_trap();
  if (s.GetSize() != static_cast<int64_t>(size)) __builtin_trap();
  s.SetPosition(0);
}

void checkHex(const uint8_t* data, size_t size) {
  // An exact-size copy with its terminator, so any read past it is caught.
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  size_t length = std::strlen(text.get());
  int64_t pairs = 0;
  for (size_t i = 0; i + 1 < length; i += 2)
    if (hexValue(text[i]) >= 0 && hexValue(text[i + 1]) >= 0) ++pairs;

  CStream s;
  s.FromHex(text.get());
  if (s.GetSize() != pairs || s.GetPosition() != 0) __builtin_trap();
  for (int64_t j = 0; j < pairs; ++j) {
    int high = hexValue(text[2 * j]), low = hexValue(text[2 * j + 1]);
    uint8_t expected = static_cast<uint8_t>((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
    if (s.GetData()[j] != expected) __builtin_trap();
  }

  s.SetPosition(s.GetSize());
  char* hex = nullptr;
  int32_t converted = s.ToHex(&hex);
  if (converted != pairs || (pairs == 0) != (hex == nullptr)) __builtin_trap();
  if (!hex) return;
  if (static_cast<int64_t>(std::strlen(hex)) != 2 * pairs) __builtin_trap();
  for (const char* c = hex; *c; ++c)
    if (hexValue(*c) < 0 || (*c >= 'a' && *c <= 'f')) __builtin_trap();
  CStream back;
  back.FromHex(hex);
  if (back.GetSize() != pairs || std::memcmp(back.GetData(), s.GetData(), pairs) != 0) __builtin_trap();
  MEM_FREE(hex);
}

// Reads everything a borrowing or copying stream holds, then lets it go.
void drain(CStream& s) {
  char* text = nullptr;
  for (int i = 0; i < 8; ++i) {
    s.ReadInt();
    s.ReadReal();
    s.ReadString(&text);
    MEM_FREE(text);
    text = nullptr;
  }
}

void runRead(CStream& s, Input& in) {
  uint8_t scratch[256];
  int64_t before = s.GetPosition();
  bool inside = before >= 0 && before <= s.GetSize();
  switch (in.byte() % 9) {
    case 0: {
      s.ReadInt();
      int64_t moved = s.GetPosition() - before;
      if (moved != 0 && (moved != 4 || !inside || before + 4 > s.GetSize())) __builtin_trap();
      break;
    }
    case 1: {
      s.ReadReal();
      int64_t moved = s.GetPosition() - before;
      if (moved != 0 && (moved != 8 || !inside || before + 8 > s.GetSize())) __builtin_trap();
      break;
    }
    case 2: {
      char* text = nullptr;
      int32_t n = s.ReadString(&text);
      if (n < 0 || (text && std::strlen(text) > static_cast<size_t>(n))) __builtin_trap();
      MEM_FREE(text);
      break;
    }
    case 3: {
      int32_t n = static_cast<int8_t>(in.byte()) * 2;  // -256..254, within the scratch
      int32_t got = s.Read(scratch, n);
      if (got < 0 || got > (n < 0 ? 0 : n)) __builtin_trap();
      break;
    }
    case 4:
      s.Seek(in.small(), in.byte() % 4);
      break;
    case 5:
      s.SetPosition(in.small());
      break;
    case 6: {
      CStream borrower;
      int32_t n = in.small();
      borrower.ReadStream(&s, n, true);
      if (borrower.GetSize() < 0) __builtin_trap();
      drain(borrower);
      break;
    }
    case 7: {
      CStream copy;
      copy.ReadStream(&s, in.small(), false);
      drain(copy);
      break;
    }
    default: {
      int32_t n = in.byte();
      uint8_t bytes[256] = {};
      s.Write(bytes, n);
      break;
    }
  }
}

void checkReads(const uint8_t* data, size_t size) {
  CStream s;
  fill(s, data, size);
  Input in{data, size};
  for (int step = 0; step < 64 && in.size; ++step) runRead(s, in);
  s.SetPosition(0);
  drain(s);
}

void checkInflate(const uint8_t* data, size_t size) {
  {
    CStream source, out;
    fill(source, data, size);
    Stream_Inflate(&source, &out);
    if (out.GetPosition() > out.GetSize()) __builtin_trap();
    source.SetPosition(0);
    DeleteStream(ZDecompressStream(&source));
  }
  // The input compressed as a block (a count and a zlib stream) inflates back to the input.
  uLongf packedSize = compressBound(size);
  std::vector<uint8_t> packed(packedSize);
  int level = size ? data[0] % 10 : 6;
  if (compress2(packed.data(), &packedSize, data, size, level) != Z_OK) __builtin_trap();
  CStream block;
  block.WriteInt(static_cast<int32_t>(packedSize));
  block.Write(packed.data(), static_cast<int32_t>(packedSize));
  block.SetPosition(0);
  CStream* result = ZDecompressStream(&block);
  if (!result || result->GetPosition() != 0 || result->GetSize() < static_cast<int64_t>(size)) __builtin_trap();
  if (size && std::memcmp(result->GetData(), data, size) != 0) __builtin_trap();
  DeleteStream(result);
  // The same block cut short fails without reading past it.
  if (packedSize > 1) {
    CStream cut;
    cut.WriteInt(static_cast<int32_t>(packedSize));
    cut.Write(packed.data(), static_cast<int32_t>(packedSize / 2));
    cut.SetPosition(0);
    if (ZDecompressStream(&cut)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentConsole silent;
  DebugConsole = &silent;
  if (size > (1 << 20)) return 0;
  int64_t before = MemoryManager::TotalBytes();
  checkHex(data, size);
  checkReads(data, size);
  checkInflate(data, size);
  if (MemoryManager::TotalBytes() != before) __builtin_trap();
  return 0;
}
