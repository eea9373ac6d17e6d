// The byte image of a data file while it is laid out: records are appended in file order, every offset is
// written as a reference to a label, and Patch fills the references once every label has its position.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A position in the file that is known once it is placed; 0 is "none" and is written as offset 0.
using DataFileLabel = uint32_t;

class DataFileLayout {
 public:
  size_t Pos() const { return m_data.size(); }
  std::vector<uint8_t>& Data() { return m_data; }

  void Bytes(const void* data, size_t size);
  void Zeros(size_t count) { m_data.resize(m_data.size() + count, 0); }
  void Align4() { Zeros((4 - m_data.size() % 4) % 4); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void I32(int32_t v) { Bytes(&v, 4); }
  void F32(float v) { Bytes(&v, 4); }
  // Appends a fixed record as it lies in memory and returns its position.
  template <class T>
  size_t Put(const T& record) {
    size_t at = Pos();
    Bytes(&record, sizeof record);
    return at;
  }
  void SetU32(size_t at, uint32_t v) { std::memcpy(&m_data[at], &v, 4); }
  uint32_t GetU32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, &m_data[at], 4);
    return v;
  }

  // Starts a chunk: its tag and a size word that EndChunk fills.
  size_t BeginChunk(const char* tag);
  // Ends a chunk, padding its payload with zeros to a multiple of 4 bytes.
  void EndChunk(size_t start);

  DataFileLabel NewLabel();
  void Place(DataFileLabel label);
  size_t LabelPos(DataFileLabel label) const { return static_cast<size_t>(m_labelPos[label]); }
  // Appends a u32 that Patch sets to the label's offset (0 for label 0).
  void Ref(DataFileLabel label);
  void RefAt(size_t at, DataFileLabel label);

  // Interns a text for STRG and returns its index; equal texts share one entry.
  uint32_t Intern(std::string_view text);
  // References the text of a string (the byte after its length word).
  void StringRef(std::string_view text) { Ref(m_stringText[Intern(text)]); }
  void StringRefAt(size_t at, std::string_view text) { RefAt(at, m_stringText[Intern(text)]); }
  // As StringRefAt, but an empty text is written as 0 (none).
  void OptionalStringRefAt(size_t at, std::string_view text);
  const std::vector<std::string>& Strings() const { return m_strings; }
  DataFileLabel StringEntryLabel(uint32_t index) const { return m_stringEntry[index]; }
  DataFileLabel StringTextLabel(uint32_t index) const { return m_stringText[index]; }

  // Writes every reference; false with a message when a label was never placed or the file passes 4 GiB.
  bool Patch(std::string* error);

 private:
  struct Fixup {
    size_t at;
    DataFileLabel label;
  };
  std::vector<uint8_t> m_data;
  std::vector<int64_t> m_labelPos{-1};  // slot 0 is the "none" label
  std::vector<Fixup> m_fixups;
  std::unordered_map<std::string, uint32_t> m_stringIndex;
  std::vector<std::string> m_strings;
  std::vector<DataFileLabel> m_stringEntry;
  std::vector<DataFileLabel> m_stringText;
};
