// The vertex_* built-ins: buffer creation and deletion, begin and end, the checked and unchecked element
// writers, submit and freeze. Errors are fatal run-time errors; the result keeps its default.
#include <cstring>
#include <string>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/render/VertexBuffer/Buffer_Vertex.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Lets scripts build vertex data in numbered buffers and draw it. A buffer goes through fixed
// states: begin chooses a format and clears the counters, the writers fill in elements, end marks
// the data as finished, and then it can be submitted or frozen. The writing and finished format
// pointers record that state, and the other calls test them. Writers, submit and freeze exist in a
// checked form with fatal errors and an unchecked form that skips bad calls silently; the script
// names start on the checked form and can be switched at run time.
constexpr uint32_t kDefaultBufferSize = 32768;
constexpr uint32_t kMinimumBufferSize = 256;

// Returns void so that a built-in can report and leave in one statement, as in return fatal(...).
void fatal(const char* message) { Error_ShowRuntime(message, true); }

bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }

// Gives true for an empty list, so the count has to be checked separately.
bool allReal(int32_t argc, const SValue* args) {
  for (int32_t i = 0; i < argc; ++i)
    if (!isReal(args[i])) return false;
  return true;
}

// Reads the real field without looking at the kind, so the checked built-ins test for a real
// first.
int32_t indexOf(const SValue& v) { return Convert_RealToInt32(v.value.real); }

// The element writers: their argument count, the usage they look for (0: any usage of the type) and
// the element type.
enum class Writer { Position, Position3d, Colour, Argb, TexCoord, Normal, Float1, Float2, Float3, Float4, UByte4 };
// argc includes the buffer argument, so a 2D position has 3: buffer, x and y. For the float
// writers, type also serves as the number of floats that store copies.
struct WriterInfo {
  int32_t argc, usage, type;
};
// Indexed by the value of Writer, so the rows must stay in the order of that enum: TexCoord has
// value 4 and finds the fifth row, {3, kVertexUsageTexCoord, kVertexTypeFloat2}.
constexpr WriterInfo kWriters[] = {
    {3, kVertexUsagePosition, kVertexTypeFloat2}, {4, kVertexUsagePosition, kVertexTypeFloat3},
    {3, kVertexUsageColour, kVertexTypeColour},   {2, kVertexUsageColour, kVertexTypeColour},
    {3, kVertexUsageTexCoord, kVertexTypeFloat2}, {4, kVertexUsageNormal, kVertexTypeFloat3},
    {2, 0, kVertexTypeFloat1},                    {3, 0, kVertexTypeFloat2},
    {4, 0, kVertexTypeFloat3},                    {5, 0, kVertexTypeFloat4},
    {5, 0, kVertexTypeUByte4}};

const WriterInfo& info(Writer w) { return kWriters[static_cast<int>(w)]; }

// A missing argument reads as 0, which lets the unchecked writers run with a short argument list.
// Index 0 is the buffer, so values start at 1.
double arg(int32_t argc, const SValue* args, int32_t i) { return i < argc ? Value_RealOrZero(&args[i]) : 0.0; }

// Stores the writer's value (from arguments 1 on) at p.
void store(Writer w, uint8_t* p, int32_t argc, const SValue* args) {
  const WriterInfo& wi = info(w);
  uint32_t word = 0;
  switch (w) {
    case Writer::Colour:
      word = GR_Colour_ToARGBFloat(static_cast<uint32_t>(Convert_RoundToInt32(arg(argc, args, 1))),
                                   static_cast<float>(arg(argc, args, 2)));
      // memcpy puts no alignment demand on p, which may lie at any byte of the buffer.
      std::memcpy(p, &word, 4);
      return;
    case Writer::Argb:
      // Goes through 64 bits because a colour with its top bit set does not fit a signed 32-bit
      // integer: 0xFF000000 is 4278190080, above 2147483647. The cast then keeps the low 32 bits.
      word = static_cast<uint32_t>(Convert_RealToInt64(arg(argc, args, 1)));
      std::memcpy(p, &word, 4);
      return;
    case Writer::UByte4:
      // Each value keeps its low 8 bits and is not clamped, so 256 is stored as 0 and 300 as 44.
      for (int32_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(Convert_RealToInt32(arg(argc, args, i + 1)));
      return;
    default:
      // The type constant is the loop count, so the float types have to be numbered by their count
      // of floats. A 3D position writes at offsets 0, 4 and 8.
      for (int32_t i = 0; i < wi.type; ++i) {
        float f = static_cast<float>(arg(argc, args, i + 1));
        std::memcpy(p + 4 * i, &f, 4);
      }
  }
}

void checkedWrite(Writer w, int32_t argc, SValue* args) {
  const WriterInfo& wi = info(w);
  if (argc != wi.argc) return fatal("VERTEX BUILDER: Illegal argument count");
  // Must come before indexOf, which takes the buffer argument to be a real.
  if (!allReal(argc, args)) return fatal("VERTEX BUILDER: Illegal argument type");
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  if (!b || b->frozen) return fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
  // writing is set by vertex_begin and cleared by vertex_end, so a null here means that no vertex
  // data is open.
  if (!b->writing) return fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
  // No bits set means that a new vertex is starting. Growing here, before a pointer is taken,
  // keeps the data from moving between taking the pointer and storing.
  if (b->writtenBits == 0) b->Grow();
  // A usage of 0 searches by type alone, so vertex_float2 can fill a two-float element whatever
  // its usage.
  uint8_t* p = wi.usage ? b->ElementPointer(wi.usage, wi.type) : b->ElementPointerByType(wi.type);
  // Without a matching element there is no pointer, and nothing is stored.
  if (p) store(w, p, argc, args);
}

// Stores at the write offset in call order; calls on a buffer that cannot take them are ignored.
void uncheckedWrite(Writer w, int32_t argc, SValue* args) {
  if (argc < 1) return;
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  // This path does not call Grow, so it also needs data to be allocated already.
  if (!b || b->frozen || !b->writing || !b->data) return;
  uint32_t size = static_cast<uint32_t>(VertexFormat_TypeSize(info(w).type));
  // The sum is made in 64 bits so that it cannot wrap. With offset 252, an 8-byte element and
  // capacity 256, 260 is too much; for a 20-byte vertex the capacity becomes 256 + 128 + 20 + 8 =
  // 412.
  while (static_cast<uint64_t>(b->writeOffset) + size > b->capacity) {
    b->capacity = b->capacity + b->capacity / 2 + static_cast<uint32_t>(b->writing->vertexSize) + size;
    // Resizing may move the block, so the write address is computed after the loop.
    b->data = static_cast<uint8_t*>(MEM_RESIZE(b->data, b->capacity));
  }
  store(w, b->data + b->writeOffset, argc, args);
  b->writeOffset += size;
  // A vertex is counted by number of calls, not by which elements were written: with position,
  // colour and texcoord the third call completes it. Scripts must therefore write elements in the
  // order of the format.
  if (++b->elementsWritten >= b->elementsPerVertex) {
    ++b->vertexCount;
    b->elementsWritten = 0;
  }
}

// Defines two built-ins for one Writer value, the checked one and its Unchecked twin, so both use
// the same kWriters row and the same store code.
#define KESTRUN_VERTEX_WRITER(Name, W)                                                \
  BUILTIN(F_##Name) {                                                                 \
    checkedWrite(Writer::W, argc, args);                                              \
  }                                                                                   \
  BUILTIN(F_##Name##Unchecked) {                                                      \
    uncheckedWrite(Writer::W, argc, args);                                            \
  }
KESTRUN_VERTEX_WRITER(VertexPosition, Position)
KESTRUN_VERTEX_WRITER(VertexPosition3d, Position3d)
KESTRUN_VERTEX_WRITER(VertexColour, Colour)
KESTRUN_VERTEX_WRITER(VertexArgb, Argb)
KESTRUN_VERTEX_WRITER(VertexTexcoord, TexCoord)
KESTRUN_VERTEX_WRITER(VertexNormal, Normal)
KESTRUN_VERTEX_WRITER(VertexFloat1, Float1)
KESTRUN_VERTEX_WRITER(VertexFloat2, Float2)
KESTRUN_VERTEX_WRITER(VertexFloat3, Float3)
KESTRUN_VERTEX_WRITER(VertexFloat4, Float4)
KESTRUN_VERTEX_WRITER(VertexUbyte4, UByte4)
#undef KESTRUN_VERTEX_WRITER

BUILTIN(F_VertexCreateBuffer) {
  if (argc != 0) {
    // Script code receives -1 in place of a buffer number when creation is refused.
    Value_SetReal(&result, -1.0);
    return fatal("vertex_create_buffer: Illegal argument count");
  }
  Value_SetReal(&result, VertexBuffer_Create(kDefaultBufferSize));
}

// Sizes below 256 (negative ones too) become 256.
BUILTIN(F_VertexCreateBufferExt) {
  if (argc != 1 || !isReal(args[0])) {
    Value_SetReal(&result, -1.0);
    return fatal(argc != 1 ? "vertex_create_buffer: Illegal argument count" : "vertex_create_buffer: Illegal argument type");
  }
  int32_t size = Convert_RealToInt32(args[0].value.real);
  // The comparison is signed, so a negative size is raised to 256 before the cast; cast directly,
  // -1 would become 4294967295.
  uint32_t bytes = size < static_cast<int32_t>(kMinimumBufferSize) ? kMinimumBufferSize : static_cast<uint32_t>(size);
  Value_SetReal(&result, VertexBuffer_Create(bytes));
}

BUILTIN(F_VertexDeleteBuffer) {
  if (argc != 1) return fatal("vertex_delete_buffer: Illegal argument count");
  if (!isReal(args[0])) return fatal("vertex_delete_buffer: Illegal argument type");
  if (!VertexBuffer_Delete(indexOf(args[0]))) return fatal("vertex_delete_buffer: Invalid vertex buffer specified");
  // Success is answered with -1; after an error result keeps its default.
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_VertexBegin) {
  if (argc != 2) return fatal("vertex_begin: Illegal argument count");
  if (!allReal(argc, args)) return fatal("vertex_begin: Illegal argument type");
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  if (!b || b->frozen) return fatal("vertex_begin: Illegal vertex buffer specified.");
  SVertexFormat* format = VertexFormat_Find(Convert_RealToInt32(args[1].value.real));
  if (!format) return fatal("vertex_create_buffer: Illegal vertex format specified");
  // Begin starts over: offset and counts return to zero while data and capacity stay, so a buffer
  // can be refilled without being created again.
  b->writeOffset = 0;
  b->vertexCount = 0;
  b->elementsWritten = 0;
  b->writtenBits = 0;
  // Clearing the finished format keeps the old content from being submitted until vertex_end is
  // called.
  b->finished = nullptr;
  // Serves both as the mark that the buffer is open and as the layout the writers follow.
  b->writing = format;
  // Needed by the unchecked writers, which use it to tell when a vertex is complete.
  b->elementsPerVertex = static_cast<int32_t>(format->elements.size());
}

BUILTIN(F_VertexEnd) {
  if (argc != 1) return fatal("vertex_end: Illegal argument count");
  if (!isReal(args[0])) return fatal("vertex_end: Illegal argument type");
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  if (!b || b->frozen) return fatal("vertex_end: Illegal vertex buffer specified.");
  // Bits still set mean that the checked writers have begun a vertex and not filled all its
  // elements.
  if (b->writtenBits != 0) return fatal("vertex_end: Must finish writing vertex before end.");
  // The format moves from writing to finished, which is what submit and freeze look at. With no
  // open vertex_begin, writing is null, so a second vertex_end leaves finished null and
  // vertex_submit then refuses the buffer.
  b->finished = b->writing;
  b->writing = nullptr;
}

// The texture record a script texture value names, or none.
STexture* textureOf(const SValue& value) {
  STextureRef ref = GR_TextureValue_Resolve(&value);
  // A value that names no existing texture gives null, and the draw goes ahead with a null record.
  if ((ref.kind == ETextureRef::Id || ref.kind == ETextureRef::PageEntry) && GR_Texture_Exists(ref.id))
    return GR_Texture_GetHandle(ref.id);
  return nullptr;
}

// Draws a finished buffer: a frozen one from its device buffer, else copied into the batch.
void submit(CVertexBuilderBuffer* b, int32_t kind, const SValue& texture) {
  SVertexFormat* f = b->finished;
  // An empty buffer is not an error: nothing is drawn and no message is given.
  if (!f || f->vertexSize <= 0 || b->vertexCount <= 0) return;
  STexture* record = textureOf(texture);
  if (b->frozen) {
    // A frozen buffer is drawn in place, without copying its vertices into the batch.
    if (b->frozenBuffer) GR_Batch_DrawBuffer(kind, b->vertexCount, record, b->frozenBuffer);
    return;
  }
  uint32_t size = static_cast<uint32_t>(f->vertexSize);
  uint32_t count = static_cast<uint32_t>(b->vertexCount);
  // Limits the copy to whole vertices inside the block: a capacity of 256 with 20-byte vertices
  // allows at most 12.
  if (count > b->capacity / size) count = b->capacity / size;  // unchecked writers may count past the data
  if (count == 0 || !b->data) return;
  void* p = GR_Batch_AllocVerts(kind, record, static_cast<uint32_t>(f->id), count);
  // The batch may give no room, in which case the draw is skipped. The product is formed in
  // size_t, so it is not limited to 32 bits where size_t is wider.
  if (p) std::memcpy(p, b->data, static_cast<size_t>(count) * size);
}

BUILTIN(F_VertexSubmit) {
  if (argc != 3) return fatal("vertex_submit: Illegal argument count");
  // Unlike the buffer and the primitive type, a texture may be an integer or a pointer as well as
  // a real.
  uint32_t t = Value_Kind(&args[2]);
  if (!isReal(args[0]) || !isReal(args[1]) ||
      (t != KIND_REAL && t != KIND_INT64 && t != KIND_INT32 && t != KIND_PTR))
    return fatal("vertex_submit: Illegal argument type");
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  // Frozen buffers are accepted here, in contrast to begin, end and the writers.
  if (!b) return fatal("vertex_submit: Illegal vertex buffer specified.");
  if (!b->finished || b->writing) return fatal("vertex_submit: Must finish with vertex_end() before submitting.");
  int32_t kind = Convert_RealToInt32(args[1].value.real);
  // Primitive types run from 1 to 5, and the value is truncated first, so 5.5 counts as 5.
  if (kind < 1 || kind > 5) return fatal("vertex_submit: Primitive type error.");
  submit(b, kind, args[2]);
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_VertexSubmitUnchecked) {
  Value_SetReal(&result, -1.0);
  if (argc < 3) return;
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  int32_t kind = Convert_RealToInt32(Value_RealOrZero(&args[1]));
  // A missing finished format is not tested here because submit returns on it.
  if (b && !b->writing && kind >= 1 && kind <= 5) submit(b, kind, args[2]);
}

BUILTIN(F_VertexFreeze) {
  if (argc != 1) return fatal("vertex_freeze: Illegal argument count");
  if (!isReal(args[0])) return fatal("vertex_freeze: Illegal argument type");
  CVertexBuilderBuffer* b = VertexBuffer_Get(indexOf(args[0]));
  if (!b || b->frozen) return fatal("vertex_freeze: Illegal vertex buffer specified.");
  // Freezing needs a closed buffer, so vertex_end has to come first.
  if (b->writing) return fatal("vertex_freeze: must end the vertex builder first");
  b->Freeze();
  Value_SetReal(&result, -1.0);
}

BUILTIN(F_VertexFreezeUnchecked) {
  Value_SetReal(&result, -1.0);
  // With no arguments the buffer is null and the call does nothing but answer -1.
  CVertexBuilderBuffer* b = argc >= 1 ? VertexBuffer_Get(indexOf(args[0])) : nullptr;
  if (b && !b->frozen && !b->writing) b->Freeze();
}

// Gives script name, function and argument count. It holds the checked forms; the unchecked ones
// take effect through VertexBuilder_SetChecked.
constexpr SBuiltInEntry kVertexTable[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexPosition, 3},
    {"vertex_position_3d", F_VertexPosition3d, 4},
    {"vertex_colour", F_VertexColour, 3},
    {"vertex_argb", F_VertexArgb, 2},
    {"vertex_texcoord", F_VertexTexcoord, 3},
    {"vertex_normal", F_VertexNormal, 4},
    {"vertex_float1", F_VertexFloat1, 2},
    {"vertex_float2", F_VertexFloat2, 3},
    {"vertex_float3", F_VertexFloat3, 4},
    {"vertex_float4", F_VertexFloat4, 5},
    {"vertex_ubyte4", F_VertexUbyte4, 5},
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_freeze", F_VertexFreeze, 1},
};

// Pairs the two forms of one script name. The name is the key for rebinding, so it must be spelled
// as in kVertexTable.
struct Swappable {
  const char* name;
  BuiltInFunction checked, unchecked;
};
// Create, delete, begin and end are absent, so they keep their checks in either mode.
constexpr Swappable kSwappable[] = {
    {"vertex_position", F_VertexPosition, F_VertexPositionUnchecked},
    {"vertex_position_3d", F_VertexPosition3d, F_VertexPosition3dUnchecked},
    {"vertex_colour", F_VertexColour, F_VertexColourUnchecked},
    {"vertex_argb", F_VertexArgb, F_VertexArgbUnchecked},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexTexcoordUnchecked},
    {"vertex_normal", F_VertexNormal, F_VertexNormalUnchecked},
    {"vertex_float1", F_VertexFloat1, F_VertexFloat1Unchecked},
    {"vertex_float2", F_VertexFloat2, F_VertexFloat2Unchecked},
    {"vertex_float3", F_VertexFloat3, F_VertexFloat3Unchecked},
    {"vertex_float4", F_VertexFloat4, F_VertexFloat4Unchecked},
    {"vertex_ubyte4", F_VertexUbyte4, F_VertexUbyte4Unchecked},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitUnchecked},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeUnchecked},
};

}  // namespace

// Points the script names at the other form and leaves the buffers alone, so it can be called in
// either direction. A new writer has to be added to kSwappable as well as to the table, or it
// keeps the form it was registered with.
void VertexBuilder_SetChecked(bool checked) {
  for (const Swappable& s : kSwappable) Code_Function_Rebind(s.name, checked ? s.checked : s.unchecked);
}

// Registers the names with their checked functions, so checking is on until
// VertexBuilder_SetChecked(false) is called.
void InitVertexFunctions() { Code_Function_RegisterTable(kVertexTable); }
