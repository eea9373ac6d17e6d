// What the value files share among themselves: index splitting, array growth and reference release.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

namespace ValueInternal {

// Splits an element index into row and column by truncating division.
inline void SplitIndex(int32_t index, int32_t* row, int32_t* column) {
  *row = index / VALUE_ARRAY_ROW_STRIDE;
  *column = index - VALUE_ARRAY_ROW_STRIDE * *row;
}

// Gives up holder's reference to its record: refCount - 1, owner cleared when it was holder, and the
// record freed with its elements when the count falls below 1. The holder's payload is left alone.
void ReleaseReference(SValue* holder);

// Grows the record to at least rows + 1 rows (new rows empty).
void GrowRows(SValueArray* record, int32_t row);
// Grows row to at least column + 1 elements (new elements real 0); row must exist.
void GrowRow(SValueArray* record, int32_t row, int32_t column);

// Fills ArrayIndexError for a failed access of (row, column) in record (which may be null).
void SetIndexError(const SValueArray* record, int32_t row, int32_t column);

// Moves the value and kind of from into to, leaving to's extra word alone; from is left undefined.
inline void MoveInto(SValue* to, SValue* from) {
  to->value = from->value;
  to->kind = from->kind;
  from->value.bits = 0;
  from->kind = KIND_UNDEFINED;
}

}  // namespace ValueInternal
