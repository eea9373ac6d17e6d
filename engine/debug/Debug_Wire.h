// The debugger's wire encodings: little-endian fields written one after another into a growing reply,
// and a reader over the bytes of one request whose reads past the end give 0 and are remembered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct SValue;

// Request header: tag, header size, command, parameter 1 (the total length of a payload request),
// parameter 2, and 24 bytes nobody reads.
inline constexpr uint32_t kDebugTag = 0xBE11C0DE;
inline constexpr uint32_t kDebugHeaderSize = 44;
inline constexpr uint32_t kDebugReplyHeaderSize = 12;
// The most bytes one payload request may announce; a larger length is answered with what arrived.
inline constexpr uint32_t kDebugMaxRequest = 16u * 1024u * 1024u;

class DebugWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v);
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void F64(double v);
  void U64(uint64_t v);
  void Raw(const void* data, size_t length);
  // A u32 of the text's length plus 1, then the text and its NUL; null is sent as "<null>".
  void String(const char* text);
  // Overwrites the u32 at offset (written earlier as a placeholder).
  void PatchU32(size_t offset, uint32_t v);
  size_t Size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

class DebugReader {
 public:
  DebugReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}
  uint8_t U8();
  uint32_t U32();
  int32_t S32() { return static_cast<int32_t>(U32()); }
  uint64_t U64();
  double F64();
  // A u32 count, then that many bytes kept as a NUL-terminated text (a count of 0 gives "").
  // A count beyond the bytes left takes what is there.
  std::vector<char> String();
  void Skip(size_t n) { m_position = n > Remaining() ? m_length : m_position + n; }
  size_t Remaining() const { return m_length - m_position; }
  size_t Position() const { return m_position; }
  // True once a read went past the end.
  bool Overrun() const { return m_overrun; }

 private:
  bool take(void* out, size_t n);
  const uint8_t* m_data;
  size_t m_length;
  size_t m_position = 0;
  bool m_overrun = false;
};

// A value: its kind word as stored, then by kind a f64, a string, a u64 address, a u64, a s32, or nothing.
void Debug_WriteValue(const SValue* value, DebugWriter* out);
void Debug_WriteString(DebugWriter* out, const char* text);
// A u32 length, the bytes, then zero bytes up to the next multiple of 4.
void Debug_WriteBytesPadded(DebugWriter* out, const uint8_t* bytes, uint32_t length);
// The reply header: tag, a length placeholder, the command.
void Debug_BeginReply(DebugWriter* out, uint32_t command);
// Writes the reply's length at byte 4.
void Debug_EndReply(DebugWriter* out);
