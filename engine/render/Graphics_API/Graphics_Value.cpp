/*
 * Turns a plain row of doubles into a script array value, storing the elements from the last index
 * down to 0.
 */
#include "engine/render/Graphics_API/Graphics_Value.h"

#include "engine/core/Base/Value.h"

void Value_SetRealArray(SValue& result, int32_t count, const double* reals) {
  Value_Free(&result);
  result.kind = KIND_ARRAY;
  result.value.array = ValueArray_New(&result);
  for (int32_t i = count - 1; i >= 0; --i) {
    SValue element{};
    Value_SetReal(&element, reals[i]);
    ValueArray_SetElement(&result, &element, i);
  }
}
