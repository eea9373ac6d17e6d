// The binary text forms of stacks, queues, lists, priority queues and grids, and the values in them.
// Readers take nothing on trust: every count and length must fit in the bytes that follow, and the
// structure is replaced only once the whole text has been read.
#include "engine/core/DataStructures/DS_TextForm.h"

#include <cstring>

#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Internal.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "engine/core/Files/Stream.h"
#include "engine/core/Platform/MemoryManager.h"

// The form is little-endian: a kind word and counts as 4 bytes, a real as an 8-byte IEEE double.
static_assert(sizeof(int32_t) == 4 && sizeof(double) == 8);
static_assert(sizeof(SValueArrayRow) == 16);

namespace {

// An array being written, with the arrays that contain it.
struct Ancestor {
  const SValueArray* record;
  const Ancestor* outer;
};

bool isAncestor(const Ancestor* chain, const SValueArray* record) {
  for (; chain; chain = chain->outer)
    if (chain->record == record) return true;
  return false;
}

void writeValue(CStream* s, const SValue* v, int32_t depth, const Ancestor* chain) {
  s->WriteInt(static_cast<int32_t>(v->kind));
  switch (v->kind) {
    case KIND_REAL:
      s->WriteReal(v->value.real);
      break;
    case KIND_STRING:
      s->WriteString(v->value.text);
      break;
    case KIND_ARRAY: {
      const SValueArray* record = v->value.array;
      if (!record || depth >= DS_TEXT_MAX_DEPTH || isAncestor(chain, record)) {
        s->WriteInt(0);
        break;
      }
      Ancestor here{record, chain};
      s->WriteInt(record->rowCount);
      for (int32_t r = 0; r < record->rowCount; ++r) {
        const SValueArrayRow& row = record->rows[r];
        s->WriteInt(row.length);
        for (int32_t e = 0; e < row.length; ++e) writeValue(s, &row.elements[e], depth + 1, &here);
      }
      break;
    }
    default:
      break;
  }
}

// A little-endian int32 of the block.
int32_t intAt(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// The bytes of the value at pos of data[0 .. size), or -1 when it does not fit, has a negative count or
// length, or nests deeper than the limit.
int64_t measureValue(const uint8_t* data, int64_t size, int64_t pos, int32_t depth) {
  int64_t start = pos;
  if (size - pos < 4) return -1;
  auto kind = static_cast<uint32_t>(intAt(data + pos));
  pos += 4;
  if (kind == KIND_REAL) return size - pos < 8 ? -1 : pos + 8 - start;
  if (kind == KIND_STRING) {
    if (size - pos < 4) return -1;
    int32_t length = intAt(data + pos);
    pos += 4;
    if (length < 0 || length > size - pos) return -1;
    return pos + length - start;
  }
  if (kind != KIND_ARRAY) return pos - start;
  if (depth >= DS_TEXT_MAX_DEPTH || size - pos < 4) return -1;
  int32_t rows = intAt(data + pos);
  pos += 4;
  if (rows < 0 || rows > (size - pos) / 4) return -1;
  for (int32_t r = 0; r < rows; ++r) {
    if (size - pos < 4) return -1;
    int32_t length = intAt(data + pos);
    pos += 4;
    if (length < 0 || length > (size - pos) / 4) return -1;
    for (int32_t e = 0; e < length; ++e) {
      int64_t n = measureValue(data, size, pos, depth + 1);
      if (n < 0) return -1;
      pos += n;
    }
  }
  return pos - start;
}

// Reads a value that measureValue accepted; an array's record is owned by v.
void readValue(SValue* v, CStream* s) {
  auto word = static_cast<uint32_t>(s->ReadInt());
  v->value.bits = 0;
  v->kind = word & VALUE_KIND_MASK;
  switch (word) {
    case KIND_REAL:
      v->value.real = s->ReadReal();
      break;
    case KIND_STRING: {
      char* text = nullptr;
      s->ReadString(&text);
      v->value.text = text;
      break;
    }
    case KIND_ARRAY: {
      SValueArray* record = ValueArray_New(v);
      v->value.array = record;
      int32_t rows = s->ReadInt();
      ValueArray_SetRowCount(record, rows);
      for (int32_t r = 0; r < rows; ++r) {
        int32_t length = s->ReadInt();
        SValue* elements = ValueArray_SetRowLength(record, r, length);
        for (int32_t e = 0; e < length; ++e) readValue(&elements[e], s);
      }
      break;
    }
    default:
      break;
  }
}

int64_t remainingOf(const CStream& s) {
  int64_t left = s.GetSize() - s.GetPosition();
  return s.GetPosition() < 0 || left < 0 ? 0 : left;
}

// Decodes a text and checks its kind id; the header integers that follow are read with readHeader.
bool openForm(CStream& s, const char* text, int32_t id) {
  s.FromHex(text);
  return remainingOf(s) >= 4 && s.ReadInt() == id;
}

bool readHeader(CStream& s, int32_t* out) {
  if (remainingOf(s) < 4) return false;
  *out = s.ReadInt();
  return true;
}

// Reads n values into a new block (null for 0). False, with nothing allocated, when n is negative or
// the values are not all there.
bool readValues(CStream& s, int64_t n, SValue*& block) {
  block = nullptr;
  if (n < 0 || n > remainingOf(s) / 4) return false;
  DS_GrowSlots(block, n);
  for (int64_t i = 0; i < n; ++i) {
    if (!DS_ReadValue(&block[i], &s)) {
      DS_FreeSlots(block, static_cast<int32_t>(i));
      return false;
    }
  }
  return true;
}

void writeHex(CStream& s, char** out) { s.ToHex(out); }

}  // namespace

void DS_WriteValue(CStream* stream, const SValue* value) { writeValue(stream, value, 0, nullptr); }

bool DS_ReadValue(SValue* value, CStream* stream) {
  int64_t pos = stream->GetPosition();
  if (pos < 0 || pos > stream->GetSize() || !stream->GetData()) return false;
  if (measureValue(stream->GetData(), stream->GetSize(), pos, 0) < 0) return false;
  readValue(value, stream);
  return true;
}

void CDS_Stack::WriteToString(char** out) const {
  CStream s;
  s.WriteInt(DS_TEXT_STACK);
  s.WriteInt(count);
  for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &items[i]);
  writeHex(s, out);
}

bool CDS_Stack::ReadFromString(const char* text) {
  CStream s;
  int32_t n = 0;
  SValue* block = nullptr;
  if (!openForm(s, text, DS_TEXT_STACK) || !readHeader(s, &n) || !readValues(s, n, block)) return false;
  DS_FreeSlots(items, capacity);
  items = block;
  count = n;
  capacity = n;
  return true;
}

void CDS_Queue::WriteToString(char** out) const {
  CStream s;
  s.WriteInt(DS_TEXT_QUEUE);
  s.WriteInt(tail);
  s.WriteInt(head);
  s.WriteInt(capacity);
  for (int32_t i = 0; i < capacity; ++i) DS_WriteValue(&s, &items[i]);
  writeHex(s, out);
}

bool CDS_Queue::ReadFromString(const char* text) {
  CStream s;
  int32_t t = 0, h = 0, n = 0;
  SValue* block = nullptr;
  if (!openForm(s, text, DS_TEXT_QUEUE) || !readHeader(s, &t) || !readHeader(s, &h) || !readHeader(s, &n)) return false;
  // Enqueue writes slot tail and Dequeue reads slot head: both must lie in the block.
  if (h < 0 || h > t || t > n || !readValues(s, n, block)) return false;
  DS_FreeSlots(items, capacity);
  items = block;
  tail = t;
  head = h;
  capacity = n;
  return true;
}

void CDS_List::WriteToString(char** out) const {
  CStream s;
  s.WriteInt(DS_TEXT_LIST);
  s.WriteInt(count);
  for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &items[i]);
  writeHex(s, out);
}

bool CDS_List::ReadFromString(const char* text) {
  CStream s;
  int32_t n = 0;
  SValue* block = nullptr;
  if (!openForm(s, text, DS_TEXT_LIST) || !readHeader(s, &n) || !readValues(s, n, block)) return false;
  // The old values are released; structures they owned are left alone.
  freeBlock();
  items = block;
  count = n;
  capacity = n;
  return true;
}

void CDS_Priority::WriteToString(char** out) const {
  CStream s;
  s.WriteInt(DS_TEXT_PRIORITY);
  s.WriteInt(count);
  for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &priorities[i]);
  for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &values[i]);
  writeHex(s, out);
}

bool CDS_Priority::ReadFromString(const char* text) {
  CStream s;
  int32_t n = 0;
  SValue* readPriorities = nullptr;
  SValue* readValuesBlock = nullptr;
  if (!openForm(s, text, DS_TEXT_PRIORITY) || !readHeader(s, &n) || !readValues(s, n, readPriorities)) return false;
  if (!readValues(s, n, readValuesBlock)) {
    DS_FreeSlots(readPriorities, n);
    return false;
  }
  Clear();
  priorities = readPriorities;
  values = readValuesBlock;
  count = n;
  priorityCapacity = n;
  valueCapacity = n;
  return true;
}

void CDS_Grid::WriteToString(char** out) const {
  CStream s;
  s.WriteInt(DS_TEXT_GRID);
  s.WriteInt(width);
  s.WriteInt(height);
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = 0; y < height; ++y) DS_WriteValue(&s, &cells[x + y * width]);
  writeHex(s, out);
}

bool CDS_Grid::ReadFromString(const char* text) {
  CStream s;
  int32_t w = 0, h = 0;
  if (!openForm(s, text, DS_TEXT_GRID) || !readHeader(s, &w) || !readHeader(s, &h) || w < 0 || h < 0) return false;
  int64_t n = static_cast<int64_t>(w) * h;
  if (n > remainingOf(s) / 4) return false;
  if (n == 0) {
    FreeCells();
    return true;
  }
  // The text lists cells column by column; each is read straight into its slot, which owns any array.
  SValue* block = nullptr;
  DS_GrowSlots(block, n);
  int64_t held = 0;
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      SValue* cell = &block[x + static_cast<int64_t>(y) * w];
      if (!DS_ReadValue(cell, &s)) {
        DS_FreeSlots(block, static_cast<int32_t>(n));
        return false;
      }
      held += Value_KindHoldsBlock(Value_Kind(cell));
    }
  }
  FreeCells();
  cells = block;
  width = w;
  height = h;
  blockCells = held;
  return true;
}
