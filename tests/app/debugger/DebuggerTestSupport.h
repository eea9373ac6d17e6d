// Requests as a debugger client writes them, and replies read back field by field.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/Debug_Wire.h"

namespace debuggertest {

// A 44-byte request without data.
inline std::vector<uint8_t> Request(uint32_t command, uint32_t parameter1 = 0, uint32_t parameter2 = 0) {
  DebugWriter w;
  w.U32(kDebugTag);
  w.U32(kDebugHeaderSize);
  w.U32(command);
  w.U32(parameter1);
  w.U32(parameter2);
  while (w.Size() < kDebugHeaderSize) w.U8(0);
  return w.bytes;
}

// A request with data from byte 16; its length word is the whole length.
inline std::vector<uint8_t> PayloadRequest(uint32_t command, const DebugWriter& data) {
  DebugWriter w;
  w.U32(kDebugTag);
  w.U32(kDebugHeaderSize);
  w.U32(command);
  w.U32(static_cast<uint32_t>(16 + data.Size()));
  w.Raw(data.bytes.data(), data.Size());
  return w.bytes;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A reply's fields in order.
class Reply {
 public:
  explicit Reply(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_reader(m_bytes.data(), m_bytes.size()) {}
  uint8_t U8() { return m_reader.U8(); }
  uint32_t U32() { return m_reader.U32(); }
  int32_t S32() { return m_reader.S32(); }
  uint64_t U64() { return m_reader.U64(); }
  double F64() { return m_reader.F64(); }
  float F32() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  std::string String() { return std::string(m_reader.String().data()); }
  void Skip(size_t n) { m_reader.Skip(n); }
  // A value: its kind word, then the payload as text ("real 5", "string x", "int32 3", ...).
  std::string Value() {
    uint32_t kind = U32() & 0x00FFFFFFu;
    switch (kind) {
      case 0: {
        char text[64];
        std::snprintf(text, sizeof text, "real %g", F64());
        return text;
      }
      case 1: return "string " + String();
      case 2: U64(); return "array";
      case 3: return "int64 " + std::to_string(static_cast<int64_t>(U64()));
      case 4: return "int32 " + std::to_string(S32());
      case 5: return "undefined";
      case 6: U64(); return "ptr";
      default: return "kind " + std::to_string(kind);
    }
  }
  size_t Remaining() const { return m_reader.Remaining(); }
  bool Overrun() const { return m_reader.Overrun(); }

 private:
  std::vector<uint8_t> m_bytes;
  DebugReader m_reader;
};

}  // namespace debuggertest
