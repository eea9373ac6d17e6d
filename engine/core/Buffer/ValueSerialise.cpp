#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The fewest bytes a stored count, kind or row length takes.
constexpr int64_t kMinItemBytes = 4;

void writeNumber(IBuffer* buffer, int32_t type, double x) {
  buffer->scratch.value.bits = 0;
  buffer->scratch.value.real = x;
  buffer->scratch.kind = KIND_REAL;
  buffer->Write(type, &buffer->scratch.value);
}

double readNumber(IBuffer* buffer, int32_t type) {
  buffer->scratch.value.bits = 0;
  buffer->scratch.kind = KIND_REAL;
  buffer->Read(type, &buffer->scratch);
  return buffer->scratch.value.real;
}

int32_t readInt(IBuffer* buffer) { return Convert_RealToInt32(readNumber(buffer, BUFFER_S32)); }

// Takes count items (row lengths, element kinds) of at least kMinItemBytes from the byte budget; a count that cannot be stored in
// what is left (or a negative one) is read as 0, so corrupt input never allocates beyond its size.
int32_t takeCount(int64_t* budget, int32_t count) {
  if (count <= 0 || static_cast<int64_t>(count) * kMinItemBytes > *budget) return 0;
  *budget -= static_cast<int64_t>(count) * kMinItemBytes;
  return count;
}

// Arrays nested deeper than this are read as empty and end the read: real data never nests so deep, and
// the reader must not run out of stack on a crafted buffer.
constexpr int32_t kMaxNesting = 256;

// Reads one value whose kind word has already been charged to the budget.
void deserialise(SValue* v, IBuffer* buffer, int64_t* budget, int32_t depth) {
  v->kind = static_cast<uint32_t>(readInt(buffer));
  switch (Value_Kind(v)) {
    case KIND_REAL:
      v->value.real = readNumber(buffer, BUFFER_F64);
      break;
    case KIND_STRING:
      v->value.bits = 0;
      v->value.text = buffer->ReadString();
      break;
    case KIND_ARRAY: {
      SValueArray* record = ValueArray_New(v);
      v->value.bits = 0;
      v->value.array = record;
      if (depth >= kMaxNesting) *budget = 0;
      int32_t rows = takeCount(budget, readInt(buffer));
      ValueArray_SetRowCount(record, rows);
      for (int32_t r = 0; r < rows; ++r) {
        int32_t length = takeCount(budget, readInt(buffer));
        SValue* elements = ValueArray_SetRowLength(record, r, length);
        for (int32_t e = 0; e < length; ++e) deserialise(&elements[e], buffer, budget, depth + 1);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void Value_Serialise(const SValue* v, IBuffer* buffer) {
  // The kind word goes as a signed 32-bit number so that the flag bits survive the s32 conversion.
  writeNumber(buffer, BUFFER_S32, static_cast<int32_t>(v->kind));
  switch (Value_Kind(v)) {
    case KIND_REAL:
      writeNumber(buffer, BUFFER_F64, v->value.real);
      break;
    case KIND_STRING:
      buffer->WriteString(v->value.text);
      break;
    case KIND_ARRAY: {
      // An array without a record is stored as one without rows, so that the reader stays in step.
      const SValueArray* record = v->value.array;
      int32_t rows = record ? record->rowCount : 0;
      writeNumber(buffer, BUFFER_S32, rows);
      for (int32_t r = 0; r < rows; ++r) {
        const SValueArrayRow& row = record->rows[r];
        writeNumber(buffer, BUFFER_S32, row.length);
        for (int32_t e = 0; e < row.length; ++e) Value_Serialise(&row.elements[e], buffer);
      }
      break;
    }
    default:
      break;
  }
}

void Value_Deserialise(SValue* v, IBuffer* buffer) {
  // A stored value never spans more bytes than the buffer holds from here (the whole of a wrap buffer).
  int64_t budget = buffer->kind == BUFFER_WRAP ? buffer->size : buffer->size - buffer->position;
  budget -= kMinItemBytes;
  deserialise(v, buffer, &budget, 0);
}
