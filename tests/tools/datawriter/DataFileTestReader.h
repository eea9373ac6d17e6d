// A small checked reader over a written data file, for the writer's tests: every read is bounds-checked and
// reports a test failure (reading 0) instead of running off the bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/DataFile/DataFileWriter.h"

struct TestChunk {
  std::string tag;
  uint32_t payload = 0;  // offset of the payload from the start of the file
  uint32_t size = 0;
};

class DataFileTestReader {
 public:
  explicit DataFileTestReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) { Walk(); }

  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  const std::vector<TestChunk>& Chunks() const { return m_chunks; }
  bool Has(const std::string& tag) const { return m_byTag.count(tag) != 0; }
  const TestChunk& Chunk(const std::string& tag) const {
    static const TestChunk none;
    auto it = m_byTag.find(tag);
    if (it == m_byTag.end()) {
      ADD_FAILURE() << "no chunk " << tag;
      return none;
    }
    return m_chunks[it->second];
  }

  bool InFile(uint64_t at, uint64_t size) const { return at + size <= m_bytes.size(); }
  uint32_t U32(uint64_t at) const { return Read<uint32_t>(at); }
  int32_t I32(uint64_t at) const { return Read<int32_t>(at); }
  float F32(uint64_t at) const { return Read<float>(at); }
  uint16_t U16(uint64_t at) const { return Read<uint16_t>(at); }
  int16_t I16(uint64_t at) const { return Read<int16_t>(at); }
  uint8_t U8(uint64_t at) const { return Read<uint8_t>(at); }

  // A record offset: not 0 and inside the file.
  uint32_t Offset(uint64_t at) const {
    uint32_t v = U32(at);
    EXPECT_TRUE(v != 0 && v < m_bytes.size()) << "offset " << v << " at " << at << " does not resolve";
    return v;
  }

  // A list {count; offsets} at `at`; offsets of 0 are kept, others must resolve.
  std::vector<uint32_t> List(uint64_t at) const {
    std::vector<uint32_t> out;
    uint32_t n = U32(at);
    if (!InFile(at + 4, uint64_t{n} * 4)) {
      ADD_FAILURE() << "list of " << n << " at " << at << " runs past the file";
      return out;
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t v = U32(at + 4 + 4 * i);
      EXPECT_LT(v, m_bytes.size()) << "list entry " << i << " at " << at;
      out.push_back(v);
    }
    return out;
  }
  std::vector<uint32_t> ChunkList(const std::string& tag) const { return List(Chunk(tag).payload); }

  // The text a string field points at: inside STRG, after its length word, NUL-terminated.
  std::string String(uint64_t fieldAt) const { return TextAt(U32(fieldAt)); }
  std::string TextAt(uint32_t text) const {
    const TestChunk& s = Chunk("STRG");
    if (text < s.payload + 4 || text >= s.payload + s.size) {
      ADD_FAILURE() << "string offset " << text << " lies outside STRG";
      return "";
    }
    uint32_t len = U32(text - 4);
    if (!InFile(text, uint64_t{len} + 1) || text + len >= s.payload + s.size || m_bytes[text + len] != 0) {
      ADD_FAILURE() << "string at " << text << " of length " << len << " is not NUL-terminated inside STRG";
      return "";
    }
    return std::string(reinterpret_cast<const char*>(&m_bytes[text]), len);
  }
  // A string field that may be 0 (none): "" for none.
  std::string OptionalString(uint64_t fieldAt) const { return U32(fieldAt) == 0 ? "" : String(fieldAt); }

  // Every STRG entry in list order (each offset points at the length word).
  std::vector<std::string> StringList() const {
    std::vector<std::string> out;
    for (uint32_t entry : ChunkList("STRG")) out.push_back(TextAt(entry + 4));
    return out;
  }

 private:
  template <class T>
  T Read(uint64_t at) const {
    T v{};
    if (!InFile(at, sizeof v)) {
      ADD_FAILURE() << "read of " << sizeof v << " bytes at " << at << " passes the end (" << m_bytes.size() << ")";
      return v;
    }
    std::memcpy(&v, &m_bytes[at], sizeof v);
    return v;
  }

  void Walk() {
    if (m_bytes.size() < 8 || std::memcmp(m_bytes.data(), "FORM", 4) != 0) {
      ADD_FAILURE() << "not a FORM file";
      return;
    }
    EXPECT_EQ(U32(4) + 8u, m_bytes.size()) << "FORM size";
    uint64_t at = 8;
    while (at + 8 <= m_bytes.size()) {
      TestChunk c{std::string(reinterpret_cast<const char*>(&m_bytes[at]), 4), static_cast<uint32_t>(at + 8),
                  U32(at + 4)};
      if (!InFile(c.payload, c.size)) {
        ADD_FAILURE() << "chunk " << c.tag << " runs past the file";
        return;
      }
      EXPECT_EQ(m_byTag.count(c.tag), 0u) << "chunk " << c.tag << " twice";
      m_byTag[c.tag] = m_chunks.size();
      m_chunks.push_back(c);
      at = uint64_t{c.payload} + c.size;
    }
    EXPECT_EQ(at, m_bytes.size()) << "bytes after the last chunk";
  }

  std::vector<uint8_t> m_bytes;
  std::vector<TestChunk> m_chunks;
  std::map<std::string, size_t> m_byTag;
};

// Writes the description and reads it back; fails the test when the writer refuses it.
inline DataFileTestReader WriteAndRead(const GameDescription& game) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
  return DataFileTestReader(std::move(bytes));
}

// An RGBA image of one colour, with optional clear pixels given as (x, y) pairs.
inline ImageDesc SolidImage(uint32_t w, uint32_t h, uint32_t rgba,
                            const std::vector<std::pair<uint32_t, uint32_t>>& clear = {}) {
  ImageDesc img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    img.rgba[i * 4 + 0] = static_cast<uint8_t>(rgba >> 24);
    img.rgba[i * 4 + 1] = static_cast<uint8_t>(rgba >> 16);
    img.rgba[i * 4 + 2] = static_cast<uint8_t>(rgba >> 8);
    img.rgba[i * 4 + 3] = static_cast<uint8_t>(rgba);
  }
  for (auto [x, y] : clear) img.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = 0;
  return img;
}
