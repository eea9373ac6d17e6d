// The script value (SValue), its kinds, the reference-counted two-dimensional array it may hold, and the
// operations the rest of the program calls on them: release, copy, element access, equality, text and
// debug forms, the binary form over a buffer, and the argument getters of built-in functions.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

struct SValue;
struct SValueArray;
struct tagIConsole;

// The kind of a value: the low 24 bits of its kind word.
enum ValueKind : uint32_t {
  KIND_REAL = 0,
  KIND_STRING = 1,
  KIND_ARRAY = 2,
  KIND_INT64 = 3,
  KIND_INT32 = 4,
  KIND_UNDEFINED = 5,
  KIND_PTR = 6,
  KIND_VEC = 7,
  KIND_MATRIX = 8,
};

// Every test of a kind masks the kind word with this; the high 8 bits are flags.
inline constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFFu;
// Flags the script data structures set on the values they own.
inline constexpr uint32_t VALUE_FLAG_DS_MAP = 0x80000000u;
inline constexpr uint32_t VALUE_FLAG_DS_LIST = 0x40000000u;

// The element index of row i, column j is i * VALUE_ARRAY_ROW_STRIDE + j; -1 means the whole value.
inline constexpr int32_t VALUE_ARRAY_ROW_STRIDE = 32000;
inline constexpr int32_t VALUE_WHOLE = -1;

// The 8-byte payload, read according to the kind. A pointer payload uses all 8 bytes.
union SValuePayload {
  double real;          // KIND_REAL
  char* text;           // KIND_STRING: owned NUL-terminated UTF-8 text from the memory manager, or null
  SValueArray* array;   // KIND_ARRAY: shared record, or null
  int64_t i64;          // KIND_INT64
  int32_t i32;          // KIND_INT32 (first 4 bytes)
  void* ptr;            // KIND_PTR
  uint64_t bits;        // the raw payload
};

// All-zero bytes are the real 0. Compiled code addresses the three fields directly: no hidden members.
struct SValue {
  SValuePayload value;
  uint32_t extra;  // left alone by release, copy and every store into a value (a variable keeps its id here)
  uint32_t kind;   // ValueKind in the low 24 bits, VALUE_FLAG_* above
};
static_assert(sizeof(SValuePayload) == 8);
static_assert(sizeof(SValue) == 16);
static_assert(offsetof(SValue, value) == 0);
static_assert(offsetof(SValue, extra) == 8);
static_assert(offsetof(SValue, kind) == 12);

// One row of an array: length values in one block (null when length is 0). capacity is the number of
// values the block holds when the row's own growth set it, 0 when unknown (the block's size then says).
struct SValueArrayRow {
  int32_t length;
  int32_t capacity;
  SValue* elements;
};
static_assert(offsetof(SValueArrayRow, length) == 0);
static_assert(offsetof(SValueArrayRow, capacity) == 4);
static_assert(offsetof(SValueArrayRow, elements) == 8);
static_assert(sizeof(SValueArrayRow) == 16);

// The elements a record holds inside itself: its first row lives there until it grows past them.
inline constexpr int32_t VALUE_ARRAY_INLINE_ELEMENTS = 5;

// A reference-counted two-dimensional array, made in one block with room for its first row and that
// row's first few elements: while the record has one row, rows points at inlineRow, and row 0's
// elements lie in inlineElements until the row grows past them (they then move to a block of their own
// and the inline room stays unused). A record with more rows keeps them in a block of their own. The
// owner writes in place even while the record is shared; any other holder copies it first when refCount
// is not 1. Rows and row blocks only grow.
struct SValueArray {
  int32_t refCount;
  SValueArrayRow* rows;  // null exactly while rowCount is 0
  SValue* owner;
  int32_t rowCount;
  SValueArrayRow inlineRow;
  SValue inlineElements[VALUE_ARRAY_INLINE_ELEMENTS];
};
static_assert(offsetof(SValueArray, refCount) == 0);
static_assert(offsetof(SValueArray, rows) == 8);
static_assert(offsetof(SValueArray, owner) == 16);
static_assert(offsetof(SValueArray, rowCount) == 24);
static_assert(offsetof(SValueArray, inlineRow) == 32);
static_assert(offsetof(SValueArray, inlineElements) == 48);
static_assert(sizeof(SValueArray) == 48 + 16 * VALUE_ARRAY_INLINE_ELEMENTS);

// The last failed array element access. Readers of variables clear `failed` before an access.
struct SArrayIndexError {
  bool failed;
  int32_t row;
  int32_t column;
  int32_t rowCount;   // 0 when the value held no array
  int32_t rowLength;  // -1 when there was no such row
};

extern SArrayIndexError ArrayIndexError;
// The tolerance of real equality; starts at 1e-16.
extern double MathEpsilon;
// Whether two reals are equal as values are: closer than the tolerance (strictly).
inline bool Value_RealsEqual(double a, double b) { return std::fabs(a - b) < MathEpsilon; }

// The kind of a value with the flag bits removed.
inline uint32_t Value_Kind(const SValue* v) { return v->kind & VALUE_KIND_MASK; }
// Whether a value of this kind holds a block of its own (a text or an array) that a free or copy reaches;
// any other value is its bits alone.
inline bool Value_KindHoldsBlock(uint32_t kind) { return kind == KIND_STRING || kind == KIND_ARRAY; }

// Setters that overwrite a value without releasing it (the caller released it or it held nothing).
inline void Value_SetReal(SValue* v, double x) {
  v->value.bits = 0;
  v->value.real = x;
  v->kind = KIND_REAL;
}
inline void Value_SetUndefined(SValue* v) {
  v->value.bits = 0;
  v->kind = KIND_UNDEFINED;
}
inline void Value_SetInt32(SValue* v, int32_t n) {
  v->value.bits = 0;
  v->value.i32 = n;
  v->kind = KIND_INT32;
}
inline void Value_SetInt64(SValue* v, int64_t n) {
  v->value.i64 = n;
  v->kind = KIND_INT64;
}
inline void Value_SetPtr(SValue* v, void* p) {
  v->value.ptr = p;
  v->kind = KIND_PTR;
}
// Takes ownership of text (a block of the memory manager, or null).
inline void Value_SetStringOwned(SValue* v, char* text) {
  v->value.bits = 0;
  v->value.text = text;
  v->kind = KIND_STRING;
}
// Stores a new tracked copy of text (null stays null).
void Value_SetString(SValue* v, const char* text);

// A new record: refCount 1, no rows, the given owner.
SValueArray* ValueArray_New(SValue* owner);
// A new record with refCount 1 and the given owner, the same shape, each element shared with Value_Copy.
SValueArray* ValueArray_Duplicate(const SValueArray* record, SValue* owner);
// Gives a record without rows `rows` empty rows (none for 0 or fewer).
void ValueArray_SetRowCount(SValueArray* record, int32_t rows);
// Makes an empty row of the record hold `length` real zeros and returns them; a length of 0 or less
// leaves it empty (null).
SValue* ValueArray_SetRowLength(SValueArray* record, int32_t row, int32_t length);
// Stores src at element index of a value that already holds its own record; grows the array as needed.
void ValueArray_SetElement(SValue* arrayValue, const SValue* src, int32_t index);
// Releases v and makes it a new one-row array of count reals.
void Value_SetRealArray(SValue* v, int32_t count, const double* reals);

// Releases what the value owns; leaves KIND_UNDEFINED with a zero payload.
void Value_Free(SValue* v);
// Value_Free of an array value whose record other values still hold (refCount above 1): the count given
// up, the owner forgotten where v is it, v left undefined.
inline void Value_FreeShared(SValue* v, SValueArray* record) {
  --record->refCount;
  if (record->owner == v) record->owner = nullptr;
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
}
// Gives up v's count of its record when v holds an array whose record other values still hold, and says
// whether it did; v itself is left as it was, for a holder that is never read again (a local or an argument
// slot let go at a script's return, whose caller rewrites it as it needs).
[[gnu::always_inline]] inline bool Value_LetGoShared(SValue* v) {
  SValueArray* record = v->value.array;
  if (Value_Kind(v) != KIND_ARRAY || !record || record->refCount <= 1) return false;
  --record->refCount;
  if (record->owner == v) record->owner = nullptr;
  return true;
}
// Value_Free for a value known to hold a block (a text or an array): a record that other values still
// hold, the common release at a script's return, gives up its count without a call.
inline void Value_FreeBlock(SValue* v) {
  if (!Value_LetGoShared(v)) return Value_Free(v);
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
}
// Makes dst a copy of src: strings duplicated (reusing dst's block when big enough), arrays shared.
// dst must be released or hold a string; extra is not copied.
void Value_Copy(SValue* dst, const SValue* src);
// Value_Copy of a text src (kind KIND_STRING, its text not null) into dst, which holds a text or owns
// nothing: the copy's own work without its choice among the kinds.
void Value_CopyText(SValue* dst, const SValue* src);
// Value_Copy, except that the top level of an array is duplicated instead of shared.
void Value_DeepCopy(SValue* dst, const SValue* src);
// Copies src (index -1) or its element into dst (released by the caller). False, real 0 and
// ArrayIndexError filled when the element does not exist. src may become its record's owner.
bool Value_ReadElement(SValue* dst, SValue* src, int32_t index);
// Assigns src to dst (index -1) or to element index of dst, copying a shared record first as needed.
void Value_WriteElement(SValue* dst, SValue* src, int32_t index);
// The private slot of element index for compiled code to write; null for a negative row or column.
// The caller releases the old element when its kind is 1 or 2.
SValue* Value_ElementForWrite(SValue* v, int32_t index);
// Equality: same masked kind, reals within MathEpsilon, strings byte-wise; arrays are never equal.
bool Value_Equal(const SValue* a, const SValue* b);

// Appends text to a growing text block (tracked memory); the cursor points at its terminator.
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text);
// Appends the text form of a value (the form of `string` and show_debug_message).
void Value_AppendText(char** cursor, char** base, int32_t* capacity, const SValue* v);
// A new tracked text holding the text form of a value; the caller frees it.
char* Value_ToText(const SValue* v);
// Prints the debug form of a value (variable dumps, call tracing) on a console.
void Value_DebugPrint(tagIConsole* console, const SValue* v);

// The number of a real, 32-bit or 64-bit integer value; false (out untouched) for any other kind and for null.
bool Value_Number(const SValue* v, double* out);
// The number of a real, 32-bit or 64-bit integer value; 0 for any other kind and for null.
inline double Value_RealOrZero(const SValue* v) {
  if (v && Value_Kind(v) == KIND_REAL) return v->value.real;
  double number = 0.0;
  return Value_Number(v, &number) ? number : 0.0;
}
// The text of a string value ("" for a string without text); null for any other kind and for null.
const char* Value_TextOrNull(const SValue* v);

// Argument getters of built-ins; a wrong kind is a fatal run-time error naming the current built-in.
int32_t Value_ArgPtrOrInt(const SValue* args, int index);
int32_t Value_ArgInt(const SValue* args, int index);
const char* Value_ArgString(const SValue* args, int index);

// The compiled code's allocations (tracked; Code_Alloc does not clear the block). They keep the names the
// compiled code calls them by (Code_…) and live here with the values, not in the code library above, because
// the value operations (the string builder) allocate through them.
void* Code_Alloc(size_t size);
void Code_Free(void* memory);
