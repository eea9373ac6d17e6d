/*
 * Keeps a list of fixups beside one growing byte vector: Ref and RefAt queue a position with a
 * label, Place records where that label lands, and Patch copies the recorded position into each
 * queued word. Intern only allots a text's labels, so they must be placed before Patch if anything
 * refers to them.
 */
#include "tools/DataFile/DataFileLayout.h"

#include "engine/core/DataView/DataFileRecords.h"

void DataFileLayout::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  m_data.insert(m_data.end(), p, p + size);
}

size_t DataFileLayout::BeginChunk(const char* tag) {
  DataFileRecords::ChunkHeader h{};
  std::memcpy(h.tag, tag, 4);
  return Put(h);
}

void DataFileLayout::EndChunk(size_t start) {
  // Padding comes first so that the size includes it; the header itself is not counted.
  Align4();
  SetU32(start + 4, static_cast<uint32_t>(Pos() - start - sizeof(DataFileRecords::ChunkHeader)));
}

DataFileLabel DataFileLayout::NewLabel() {
  m_labelPos.push_back(-1);
  return static_cast<DataFileLabel>(m_labelPos.size() - 1);
}

void DataFileLayout::Place(DataFileLabel label) {
  if (label != 0) m_labelPos[label] = static_cast<int64_t>(Pos());
}

void DataFileLayout::Ref(DataFileLabel label) {
  // Takes Pos before Zeros moves it past the word.
  RefAt(Pos(), label);
  Zeros(4);
}

void DataFileLayout::RefAt(size_t at, DataFileLabel label) {
  if (label != 0) m_fixups.push_back({at, label});
}

uint32_t DataFileLayout::Intern(std::string_view text) {
  // The size before insertion is the new index, so the first text gets 0.
  auto [it, added] = m_stringIndex.try_emplace(std::string(text), static_cast<uint32_t>(m_strings.size()));
  if (added) {
    m_strings.emplace_back(text);
    m_stringEntry.push_back(NewLabel());
    m_stringText.push_back(NewLabel());
  }
  return it->second;
}

void DataFileLayout::OptionalStringRefAt(size_t at, std::string_view text) {
  if (!text.empty()) StringRefAt(at, text);
}

bool DataFileLayout::Patch(std::string* error) {
  // Keeps the narrowing of positions to 32 bits below lossless.
  if (m_data.size() > UINT32_MAX) {
    *error = "the data file would be larger than 4 GiB";
    return false;
  }
  for (const Fixup& f : m_fixups) {
    if (m_labelPos[f.label] < 0) {
      *error = "internal error: a record refers to a label that was never placed";
      return false;
    }
    SetU32(f.at, static_cast<uint32_t>(m_labelPos[f.label]));
  }
  return true;
}
