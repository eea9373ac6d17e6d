/*
 * Turns script values into text in two forms: a full text built in a growing heap block, and a
 * shortened debug form sent piece by piece to a console. Both dispatch on the masked kind of the
 * value and recurse into array elements. In the full form each piece goes through one append
 * routine, which shares the cursor, base and capacity with its caller and may replace the block.
 * The two forms format reals differently, so a change to one does not carry over to the other.
 */
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The scratch size of one formatted piece.
constexpr size_t kPieceSize = 512;
// The start size of a text block made here.
constexpr int32_t kStartCapacity = 256;
// Rows and elements per row that the debug form shows.
constexpr int32_t kDebugLimit = 30;

// A pointer as upper-case hexadecimal digits, two per byte of a pointer.
void formatPointer(char* out, size_t size, const void* p) {
  std::snprintf(out, size, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)), reinterpret_cast<uintptr_t>(p));
}

// A whole number in decimal, as "%lld" writes it.
void formatWhole(char* out, size_t size, int64_t whole) {
  // Nineteen digits and a sign are the longest case, so 24 bytes suffice; the digits are filled
  // from the end backwards.
  char digits[24];
  char* d = digits + sizeof digits;
  // The magnitude as unsigned, so that the most negative number has one too.
  uint64_t n = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
  // The body runs at least once, so that 0 gives "0" and not an empty text.
  do {
    *--d = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  if (whole < 0) *--d = '-';
  size_t length = static_cast<size_t>(digits + sizeof digits - d);
  // Cuts the text to leave room for the zero byte; size must be at least 1, or size - 1 would
  // wrap.
  if (length >= size) length = size - 1;
  std::memcpy(out, d, length);
  out[length] = '\0';
}

// The text form of a real: "NaN", a whole number as an integer, anything else with two decimals.
void formatReal(char* out, size_t size, double x) {
  if (std::isnan(x)) {
    std::snprintf(out, size, "NaN");
    return;
  }
  int64_t whole = Convert_RealToInt64(x);
  // The round trip through an integer tells whole numbers apart: 7.0 gives "7", while 2.5 differs
  // from its integer and gives "2.50".
  if (static_cast<double>(whole) == x)
    formatWhole(out, size, whole);
  else
    std::snprintf(out, size, "%.2f", x);
}

// Nested arrays come back here through Value_DebugPrint, and the limits apply afresh at each
// level. One row holding 1 and 2 prints as "{ { 1 ,2},   }"; a null record counts as having no
// rows.
void debugPrintArray(tagIConsole* console, const SValueArray* record) {
  console->Output("{ ");
  int32_t rows = record ? record->rowCount : 0;
  for (int32_t r = 0; r < rows && r < kDebugLimit; ++r) {
    const SValueArrayRow& row = record->rows[r];
    console->Output("{ ");
    for (int32_t e = 0; e < row.length && e < kDebugLimit; ++e) {
      if (e > 0) console->Output(" ,");
      Value_DebugPrint(console, &row.elements[e]);
    }
    if (row.length > kDebugLimit) console->Output(" ... ");
    console->Output("},  ");
  }
  if (rows > kDebugLimit) console->Output(" ... ");
  console->Output(" }");
}

}  // namespace

// The cursor stays on the zero byte, so the next append overwrites it. The text must not lie
// inside the block, which may move before the copy.
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text) {
  if (!text) text = "";
  size_t used = *base ? static_cast<size_t>(*cursor - *base) : 0;
  size_t n = std::strlen(text);
  size_t need = used + n + 1;
  if (!*base || need > static_cast<size_t>(*capacity)) {
    size_t doubled = 2 * static_cast<size_t>(*capacity);
    // With capacity 256 and 250 bytes used, 10 more characters need 261 and the block becomes 512;
    // 600 more need 851, beyond the doubled size, so it becomes 852.
    size_t size = doubled > need + 1 ? doubled : need + 1;
    MemoryManager::ResizeRef(*base, size, __FILE__, __LINE__);
    *capacity = static_cast<int32_t>(size);
    *cursor = *base + used;
  }
  std::memcpy(*cursor, text, n + 1);
  *cursor += n;
}

void Value_AppendText(char** cursor, char** base, int32_t* capacity, const SValue* v) {
  // Large enough for the longest real: 309 digits, a sign, the point and two decimals.
  char piece[kPieceSize];
  switch (Value_Kind(v)) {
    case KIND_REAL:
      formatReal(piece, sizeof piece, v->value.real);
      break;
    case KIND_STRING:
      // The text goes in whole, however long it is.
      TextBuffer_Append(cursor, base, capacity, v->value.text);
      return;
    // Elements are appended by recursion into the same block, strings without quotes; a null
    // record gives just the two braces.
    case KIND_ARRAY: {
      TextBuffer_Append(cursor, base, capacity, "{ ");
      const SValueArray* record = v->value.array;
      for (int32_t r = 0; record && r < record->rowCount; ++r) {
        const SValueArrayRow& row = record->rows[r];
        for (int32_t e = 0; e < row.length; ++e) {
          if (e > 0) TextBuffer_Append(cursor, base, capacity, ",");
          Value_AppendText(cursor, base, capacity, &row.elements[e]);
        }
      }
      TextBuffer_Append(cursor, base, capacity, " }");
      return;
    }
    case KIND_INT64:
      std::snprintf(piece, sizeof piece, "%lld", static_cast<long long>(v->value.i64));
      break;
    case KIND_INT32:
      std::snprintf(piece, sizeof piece, "%d", v->value.i32);
      break;
    case KIND_UNDEFINED:
      std::snprintf(piece, sizeof piece, "undefined");
      break;
    case KIND_PTR:
      formatPointer(piece, sizeof piece, v->value.ptr);
      break;
    default:
      return;
  }
  TextBuffer_Append(cursor, base, capacity, piece);
}

// The caller owns the returned block. The base is passed by address because appending may replace
// it, so only its final value may be returned.
char* Value_ToText(const SValue* v) {
  int32_t capacity = kStartCapacity;
  char* base = static_cast<char*>(MEM_ALLOC(capacity));
  // A whole number, the most common form, is written into the block at once.
  if (Value_Kind(v) == KIND_REAL) {
    double x = v->value.real;
    int64_t whole = Convert_RealToInt64(x);
    if (static_cast<double>(whole) == x) {
      formatWhole(base, static_cast<size_t>(capacity), whole);
      return base;
    }
  }
  char* cursor = base;
  Value_AppendText(&cursor, &base, &capacity, v);
  return base;
}

void Value_DebugPrint(tagIConsole* console, const SValue* v) {
  char piece[kPieceSize];
  switch (Value_Kind(v)) {
    case KIND_REAL: {
      double x = v->value.real;
      int32_t whole = Convert_RoundToInt32(x);
      // A whole number outside the 32-bit range fails this test: 3000000000 prints as
      // "3000000000.000000" here, but as "3000000000" in the full form.
      if (static_cast<double>(whole) == x)
        console->Output("%d", whole);
      else
        console->Output("%f", x);
      return;
    }
    case KIND_STRING:
      console->Output("\"%s\"", v->value.text ? v->value.text : "");
      return;
    case KIND_ARRAY:
      debugPrintArray(console, v->value.array);
      return;
    case KIND_INT64:
      console->Output("%lld", static_cast<long long>(v->value.i64));
      return;
    case KIND_INT32:
      console->Output("%d", v->value.i32);
      return;
    case KIND_UNDEFINED:
      console->Output("undefined");
      return;
    case KIND_PTR:
      formatPointer(piece, sizeof piece, v->value.ptr);
      console->Output("%s", piece);
      return;
    default:
      return;
  }
}
