// Feeds arbitrary bytes to buffer loading and typed reads, then runs a byte-driven sequence of buffer
// operations; after each one the buffer's invariants must hold and nothing may touch memory outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Takes bytes from the front of the input; zeros once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  int32_t small() { return static_cast<int16_t>(byte() | byte() << 8); }  // -32768..32767
  double real() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(byte()) << (8 * i);
    double x;
    std::memcpy(&x, &bits, 8);
    return x;
  }
};

// A payload for a typed value: a real from the input, or for BUFFER_STRING a text from the input.
struct Payload {
  char text[16] = {};
  SValuePayload value{};
  Payload(int32_t type, Input& in) {
    if (type == BUFFER_STRING) {
      for (int i = 0; i < 15; ++i) text[i] = static_cast<char>(in.byte());
      value.text = text;
    } else {
      value.real = in.real();
    }
  }
};

void release(SValue* v) {
  if (Value_Kind(v) == KIND_STRING && v->value.text) MEM_FREE(v->value.text);
  Value_SetReal(v, 0.0);
}

void checkInvariants(const IBuffer* b) {
  if (b->size < 0 || b->usedSize < 0 || b->usedSize > b->size || b->position < 0) __builtin_trap();
  if (b->alignPhase < 0 || b->alignPhase >= b->alignment) __builtin_trap();
  if (b->kind != BUFFER_WRAP && b->alignPhase != 0) __builtin_trap();
}

// Every typed read, from each place, until the buffer is passed.
void readEverything(IBuffer* b) {
  for (int32_t type = 0; type <= 13; ++type) {
    b->Seek(0, 0);
    SValue v{};
    for (int i = 0; i < 64; ++i) {
      b->Read(type, &v);
      bool past = Value_Kind(&v) == KIND_REAL && v.value.real == BUFFER_READ_PAST_END;
      release(&v);
      if (past) break;
    }
    b->Peek(b->size / 2, type, &v);
    release(&v);
  }
  b->Seek(0, 0);
  for (int i = 0; i < 8; ++i) {
    if (char* text = b->ReadString()) MEM_FREE(text);
  }
  uint8_t bytes[64];
  b->Seek(0, 1);
  b->ReadBytes(bytes, 3, 7);
}

void runOperation(IBuffer* b, IBuffer* other, Input& in) {
  SValue v{};
  uint8_t op = in.byte() % 16;
  int32_t type = in.byte() % 14;
  switch (op) {
    case 0: {
      Payload p(type, in);
      b->Write(type, &p.value);
      break;
    }
    case 1: {
      char text[16] = {};
      for (int i = 0; i < 15; ++i) text[i] = static_cast<char>(in.byte());
      b->WriteString(in.byte() & 1 ? text : nullptr);
      break;
    }
    case 2:
      b->Read(type, &v);
      break;
    case 3:
      b->Seek(in.byte() % 4, in.small());
      break;
    case 4:
      b->Peek(in.small(), type, &v);
      break;
    case 5: {
      Payload p(type, in);
      b->Poke(in.small(), type, &p.value);
      break;
    }
    case 6: {
      Payload p(type, in);
      int32_t offset = in.small(), count = in.small(), slot = static_cast<int8_t>(in.byte());
      b->Fill(offset, count, type, &p.value, slot, in.byte() & 1);
      break;
    }
    case 7: {
      int32_t offset = in.small(), count = in.small();
      b->Copy(offset, count, in.byte() & 1 ? other : b, in.small());
      break;
    }
    case 8:
      b->Resize(in.byte() | (in.byte() & 7) << 8);
      break;
    case 9: {
      int32_t offset = in.small();
      b->Base64Encode(&v, offset, in.small());
      break;
    }
    case 10: {
      char text[24] = {};
      for (int i = 0; i < 23; ++i) text[i] = static_cast<char>(in.byte());
      int32_t offset = in.small();
      b->Base64Decode(text, offset, in.small());
      break;
    }
    case 11: {
      int32_t offset = in.small();
      b->MD5(&v, offset, in.small());
      break;
    }
    case 12: {
      int32_t offset = in.small();
      b->SHA1(&v, offset, in.small());
      break;
    }
    case 13: {
      uint8_t bytes[32];
      b->ReadBytes(bytes, in.byte() % 9, in.byte() % 5);
      break;
    }
    case 14:
      if (char* text = b->ReadString()) MEM_FREE(text);
      break;
    default: {
      uint8_t* out = nullptr;
      int32_t length = 0;
      int32_t offset = in.small();
      if (b->CopyOut(&out, &length, offset, in.small())) MEM_FREE(out);
      break;
    }
  }
  release(&v);
  checkInvariants(b);
  checkInvariants(other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  int32_t kind = in.byte() % 5;  // fixed, grow, wrap, fast, and an unknown kind
  int32_t alignment = in.byte() % 1100;
  int32_t bufferSize = in.byte() | (in.byte() & 3) << 8;
  int32_t loadLength = in.byte();
  std::unique_ptr<IBuffer> b;
  if (kind == BUFFER_FAST) {
    b.reset(new Buffer_Fast(bufferSize));
  } else if (bufferSize == 0 && (in.byte() & 1)) {
    b.reset(new Buffer_Standard());
  } else {
    b.reset(new Buffer_Standard(bufferSize, kind == 4 ? 77 : kind, alignment));
  }
  // Loading: the next bytes go in as a file's contents would, at an offset.
  size_t take = loadLength < static_cast<int32_t>(in.size) ? loadLength : in.size;
  std::unique_ptr<uint8_t[]> loaded(new uint8_t[take + 1]);
  std::memcpy(loaded.get(), in.data, take);
  in.data += take;
  in.size -= take;
  int32_t sourceOffset = in.small(), count = in.small(), destOffset = in.small();
  b->CopyIn(loaded.get(), static_cast<int32_t>(take), sourceOffset, count, destOffset);
  checkInvariants(b.get());
  readEverything(b.get());
  // The binary form of a value read from the loaded bytes.
  b->Seek(0, 0);
  SValue value{};
  Value_Deserialise(&value, b.get());
  Value_Free(&value);

  Buffer_Standard other(in.byte(), in.byte() % 3, in.byte() % 16);
  for (int step = 0; step < 64 && in.size; ++step) runOperation(b.get(), &other, in);
  readEverything(b.get());
  readEverything(&other);
  return 0;
}
