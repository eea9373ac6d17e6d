// Bounds-checked reading of the loaded game data. Every size, count and offset of the file is checked
// against the data before it is used; a failed check leaves a message in the view and yields a default.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class DataView {
 public:
  DataView() = default;
  DataView(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  // Records the first failure; later ones are dropped.
  void Fail(const std::string& message);

  // True when [offset, offset + length) lies inside the data.
  bool Contains(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
  // The u32 at a file offset (0 and a failure when outside).
  uint32_t U32(uint64_t offset, const char* what);
  int32_t S32(uint64_t offset, const char* what) { return static_cast<int32_t>(U32(offset, what)); }
  uint16_t U16(uint64_t offset, const char* what);
  uint8_t U8(uint64_t offset, const char* what);
  uint64_t U64(uint64_t offset, const char* what);
  float F32(uint64_t offset, const char* what);
  // A text at a file offset: null for offset 0; a failure unless it is NUL-terminated inside the data.
  const char* Text(uint32_t offset, const char* what);
  // The text whose offset is stored in the u32 at a file offset.
  const char* TextAt(uint64_t offset, const char* what) { return Text(U32(offset, what), what); }
  // A list {u32 count, count u32 offsets} at a file offset whose entries must lie inside [offset, end).
  // Returns the count (0 on failure).
  uint32_t ListCount(uint64_t offset, uint64_t end, const char* what);
  // Entry i of a list checked by ListCount: the offset of a record of at least recordSize bytes, or 0.
  uint32_t ListEntry(uint64_t listOffset, uint32_t i, uint32_t recordSize, const char* what);
  // A record of recordSize bytes at a file offset.
  bool Record(uint64_t offset, uint64_t recordSize, const char* what);
  uint8_t* Writable(uint64_t offset) const { return const_cast<uint8_t*>(m_data) + offset; }

 private:
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  std::string m_error;
};

// A chunk of the data file: its tag, the file offset of its payload and the payload's size.
struct DataChunk {
  char tag[5] = {};
  uint32_t offset = 0;
  uint32_t size = 0;
};
