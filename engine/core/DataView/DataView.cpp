/*
 * Reads numbers, texts and offset lists out of a memory block, checking each range against the
 * block's size before touching it. The integer readers share one template, and a read outside the
 * block records a failure and yields 0, so a caller can read on and ask Ok() afterwards. ListCount
 * has to vet a list before ListEntry walks it, because ListEntry does not compare its index with
 * the count.
 */
#include "engine/core/DataView/DataView.h"

#include <cstring>

void DataView::Fail(const std::string& message) {
  if (m_error.empty()) m_error = message;
}

namespace {
std::string describe(const char* what, const char* problem, uint64_t offset) {
  return std::string(what ? what : "data") + ": " + problem + " at offset " + std::to_string(offset);
}
}  // namespace

namespace {
// A little-endian value of type T at a file offset of the view's data (0 and a failure when outside).
template <typename T>
T readValue(DataView& view, uint64_t offset, const char* what) {
  if (!view.Contains(offset, sizeof(T))) {
    view.Fail(describe(what, "value outside the file", offset));
    return 0;
  }
  T v;
  // Copied bytewise because a file offset need not be aligned for T.
  std::memcpy(&v, view.Data() + offset, sizeof(T));
  return v;
}
}  // namespace

uint32_t DataView::U32(uint64_t offset, const char* what) { return readValue<uint32_t>(*this, offset, what); }
uint16_t DataView::U16(uint64_t offset, const char* what) { return readValue<uint16_t>(*this, offset, what); }
uint8_t DataView::U8(uint64_t offset, const char* what) { return readValue<uint8_t>(*this, offset, what); }
uint64_t DataView::U64(uint64_t offset, const char* what) { return readValue<uint64_t>(*this, offset, what); }

float DataView::F32(uint64_t offset, const char* what) {
  uint32_t bits = U32(offset, what);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

const char* DataView::Text(uint32_t offset, const char* what) {
  if (offset == 0) return nullptr;
  // The offset test comes first, so m_size - offset cannot wrap and memchr stays inside the data.
  if (offset >= m_size || !std::memchr(m_data + offset, 0, m_size - offset)) {
    Fail(describe(what, "text outside the file or without its terminator", offset));
    return nullptr;
  }
  return reinterpret_cast<const char*>(m_data + offset);
}

uint32_t DataView::ListCount(uint64_t offset, uint64_t end, const char* what) {
  if (end > m_size || !Contains(offset, 4) || offset + 4 > end) {
    Fail(describe(what, "list outside its chunk", offset));
    return 0;
  }
  uint32_t count = U32(offset, what);
  // The check above guarantees end >= offset + 4, so the subtraction cannot wrap. With offset 100
  // and end 120, 16 bytes remain: a count of 4 passes and 5 fails. Dividing avoids the 32-bit
  // overflow of count * 4.
  if (count > (end - offset - 4) / 4) {
    Fail(describe(what, "list count runs past its chunk", offset));
    return 0;
  }
  return count;
}

uint32_t DataView::ListEntry(uint64_t listOffset, uint32_t i, uint32_t recordSize, const char* what) {
  uint32_t at = U32(listOffset + 4 + 4ull * i, what);
  // A zero entry is an empty slot and records no failure.
  if (at == 0) return 0;
  if (!Contains(at, recordSize)) {
    Fail(describe(what, "record outside the file", at));
    return 0;
  }
  return at;
}

bool DataView::Record(uint64_t offset, uint64_t recordSize, const char* what) {
  if (!Contains(offset, recordSize)) {
    Fail(describe(what, "record outside the file", offset));
    return false;
  }
  return true;
}
