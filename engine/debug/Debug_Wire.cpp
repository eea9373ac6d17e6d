// The debugger's little-endian field encodings.
#include "engine/debug/Debug_Wire.h"

#include <cstring>

#include "engine/core/Base/Value.h"

void DebugWriter::U32(uint32_t v) {
  // Shifting puts the lowest byte first whatever the host's byte order: 0x11223344 is written as
  // 44 33 22 11.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void DebugWriter::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void DebugWriter::F32(float v) {
  uint32_t bits;
  // Copies the bit pattern without converting the number: 1.0f goes out as 00 00 80 3F.
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void DebugWriter::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  U64(bits);
}

void DebugWriter::Raw(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + length);
}

void DebugWriter::String(const char* text) {
  if (!text) text = "<null>";
  size_t n = std::strlen(text);
  // The NUL is counted and sent: "ab" gives the length 3, then 61 62 00.
  U32(static_cast<uint32_t>(n + 1));
  Raw(text, n + 1);
}

void DebugWriter::PatchU32(size_t offset, uint32_t v) {
  // An offset whose four bytes are not all written yet is ignored.
  if (offset + 4 > bytes.size()) return;
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool DebugReader::take(void* out, size_t n) {
  // A read is all or nothing. When too few bytes are left the output is zeroed and the position
  // moves to the end, so later reads fail as well and loops testing Overrun stop.
  if (n > Remaining()) {
    std::memset(out, 0, n);
    m_position = m_length;
    m_overrun = true;
    return false;
  }
  std::memcpy(out, m_data + m_position, n);
  m_position += n;
  return true;
}

uint8_t DebugReader::U8() {
  uint8_t v;
  take(&v, 1);
  return v;
}

uint32_t DebugReader::U32() {
  uint8_t b[4];
  take(b, 4);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

uint64_t DebugReader::U64() {
  // The low half comes first; two statements fix the order of the reads.
  uint64_t low = U32();
  uint64_t high = U32();
  return low | high << 32;
}

double DebugReader::F64() {
  uint64_t bits = U64();
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::vector<char> DebugReader::String() {
  uint32_t n = U32();
  size_t available = n > Remaining() ? Remaining() : n;
  if (n > available) m_overrun = true;
  // The extra byte stays zero, so the text is terminated even when the sender's bytes hold no NUL.
  std::vector<char> text(available + 1, '\0');
  if (available) std::memcpy(text.data(), m_data + m_position, available);
  m_position += available;
  return text;
}

void Debug_WriteValue(const SValue* value, DebugWriter* out) {
  out->U32(value->kind);
  // The kind word goes out whole, but only its masked part chooses the payload.
  switch (value->kind & VALUE_KIND_MASK) {
    case KIND_REAL: out->F64(value->value.real); break;
    case KIND_STRING: out->String(value->value.text); break;
    case KIND_ARRAY: out->U64(reinterpret_cast<uintptr_t>(value->value.array)); break;
    case KIND_INT64: out->U64(static_cast<uint64_t>(value->value.i64)); break;
    case KIND_INT32: out->S32(value->value.i32); break;
    case KIND_PTR: out->U64(reinterpret_cast<uintptr_t>(value->value.ptr)); break;
    default: break;
  }
}

void Debug_WriteString(DebugWriter* out, const char* text) { out->String(text); }

void Debug_WriteBytesPadded(DebugWriter* out, const uint8_t* bytes, uint32_t length) {
  out->U32(length);
  if (length) out->Raw(bytes, length);
  // The length sent leaves out the padding: 5 bytes are followed by 3 zeros, 8 by none.
  for (uint32_t i = length; i % 4 != 0; ++i) out->U8(0);
}

void Debug_BeginReply(DebugWriter* out, uint32_t command) {
  out->bytes.clear();
  out->U32(kDebugTag);
  out->U32(0);
  out->U32(command);
}

// The length covers the whole reply, its 12-byte header included.
void Debug_EndReply(DebugWriter* out) { out->PatchU32(4, static_cast<uint32_t>(out->Size())); }
