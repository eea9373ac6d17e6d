// Vertex formats and script vertex buffers: format building and its declaration, the errors of both
// families, the checked writers' element order, growth, the buffer table, submitting in every kind,
// freezing, and the unchecked writers of release mode.
#include "Draw3DFixture.h"

namespace {

using namespace builtintest;
using draw3dtest::Draw3D;
using draw3dtest::Recorder;

// Unwraps the result with value() and reads its real field without checking the kind, so it suits
// calls that give a real. Where only the reported error matters, the tests use Call and drop the
// result.
double call(const char* name, std::vector<SValue> args) { return Call(name, std::move(args)).value().value.real; }

// A format of the named adders (begun and ended); gives its id.
int32_t makeFormat(const std::vector<const char*>& adders) {
  // Begin and end must bracket the adders, and the order of the adders is the order of the
  // elements in the vertex. Each adder is called with no arguments, so vertex_format_add_custom,
  // which needs two, can't be used through here.
  call("vertex_format_begin", {});
  for (const char* a : adders) call(a, {});
  return static_cast<int32_t>(call("vertex_format_end", {}));
}

// Copies the four bytes out rather than casting the pointer, since the vertex data is a plain byte
// block and reading it through a float pointer would break the aliasing rules.
float floatAt(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

using VertexFormats = Draw3D;
using VertexBuffers = Draw3D;

// The position takes 12 bytes, the colour 4 and each texcoord 8, so the elements start at 0, 12,
// 16 and 24 and the vertex is 32 bytes long.
TEST_F(VertexFormats, PositionColourTexcoordLayoutAndDeclaration) {
  int32_t id = makeFormat({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord",
                           "vertex_format_add_textcoord"});
  // Ids count up from 0x1000000, so a small number such as 0 is no format. The same id plus one is
  // unknown further down, until the last line of the test makes a second format and gets it.
  EXPECT_EQ(id, 0x1000000);
  SVertexFormat* f = VertexFormat_Find(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->vertexSize, 32);
  ASSERT_EQ(f->elements.size(), 4u);
  EXPECT_EQ(f->elements[1].offset, 12);
  EXPECT_EQ(f->elements[2].offset, 16);
  EXPECT_EQ(f->mask, 0xFu);
  std::vector<GfxVertexElement> d = f->DeclarationElements();
  // Four elements and a closing entry, which is recognised by its stream being kGfxDeclEnd.
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].type, GfxDeclType::Float3);
  EXPECT_EQ(d[0].usage, GfxDeclUsage::Position);
  EXPECT_EQ(d[1].type, GfxDeclType::Color);
  EXPECT_EQ(d[1].usage, GfxDeclUsage::Color);
  EXPECT_EQ(d[2].usage, GfxDeclUsage::TexCoord);
  // Both texcoords share one usage and are told apart by the usage index, which counts up from 0
  // in the order they were added.
  EXPECT_EQ(d[2].usageIndex, 0);
  EXPECT_EQ(d[3].usageIndex, 1);
  EXPECT_EQ(d[4].stream, kGfxDeclEnd);
  EXPECT_NE(f->declaration, 0u);
  EXPECT_EQ(VertexFormat_Find(0), nullptr);
  EXPECT_EQ(VertexFormat_Find(0x1000001), nullptr);
  EXPECT_EQ(VertexFormat_Find(-1), nullptr);
  EXPECT_EQ(makeFormat({"vertex_format_add_position"}), 0x1000001);
}

TEST_F(VertexFormats, MixedBlendWeightUsagesAreRefusedByTheDevice) {
  call("vertex_format_begin", {});
  call("vertex_format_add_custom", RealArgs({1, 5}));
  call("vertex_format_add_custom", RealArgs({1, 6}));
  int32_t id = static_cast<int32_t>(call("vertex_format_end", {}));
  EXPECT_EQ(TakeError(), "");
  // The refusal shows only in the zero declaration: the format still gets an id, can be found, and
  // no error is reported.
  ASSERT_NE(VertexFormat_Find(id), nullptr);
  EXPECT_EQ(VertexFormat_Find(id)->declaration, 0u);
}

TEST_F(VertexFormats, ErrorsAreNonFatalAndGiveMinusOne) {
  struct Case {
    const char* name;
    std::vector<SValue> args;
    const char* message;
  };
  std::vector<Case> cases;
  // This first batch runs with no format begun. The last case reports the argument count rather
  // than the missing begin, so the count is checked first.
  cases.push_back({"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."});
  cases.push_back({"vertex_format_add_normal", {}, "vertex_format_add_normal(): haven't started a new format."});
  cases.push_back({"vertex_format_begin", {Real(1)}, "vertex_format_begin(): Illegal argument count"});
  cases.push_back({"vertex_format_add_custom", {Real(1)}, "vertex_format_add_custom(): Illegal argument count"});
  for (Case& c : cases) {
    EXPECT_EQ(call(c.name, c.args), -1) << c.name;
    std::string shown = TakeError();
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_EQ(shown.find("FATAL"), std::string::npos) << c.name;
  }
  // The cases from here on need an open format, which stays open until the vertex_format_end at
  // the bottom of the test.
  call("vertex_format_begin", {});
  std::vector<Case> started;
  started.push_back({"vertex_format_begin", {}, "Can't start a new format, still creating another one."});
  started.push_back({"vertex_format_add_custom", {Text("1"), Real(1)}, "vertex_format_add_custom(): incorrect formats."});
  started.push_back({"vertex_format_add_custom", RealArgs({7, 1}), "vertex_format_add_custom(): illegal types"});
  started.push_back({"vertex_format_add_custom", RealArgs({1, 15}), "vertex_format_add_custom(): illegal usage"});
  started.push_back({"vertex_format_add_custom", RealArgs({0, 1}), "vertex_format_add_custom(): illegal types"});
  for (Case& c : started) {
    EXPECT_EQ(call(c.name, c.args), -1) << c.name;
    EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.message;
  }
  // Exactly 32 elements fit, and all 32 go in without an error, which also shows that the refused
  // calls above left no element behind in the open format.
  for (int i = 0; i < 32; ++i) call("vertex_format_add_custom", RealArgs({1, 1}));
  EXPECT_EQ(TakeError(), "");
  // The 33rd element is refused but the format can still be ended: it keeps its 32 elements of 4
  // bytes each, hence 128 bytes.
  call("vertex_format_add_colour", {});
  EXPECT_NE(TakeError().find("vertex_format_add_colour(): Too many elements"), std::string::npos);
  int32_t id = static_cast<int32_t>(call("vertex_format_end", {}));
  EXPECT_EQ(VertexFormat_Find(id)->elements.size(), 32u);
  EXPECT_EQ(VertexFormat_Find(id)->vertexSize, 128);
}

TEST_F(VertexBuffers, CheckedWritersFillElementsInAnyOrder) {
  int32_t id = makeFormat({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord",
                           "vertex_format_add_textcoord"});
  int32_t b = static_cast<int32_t>(call("vertex_create_buffer", {}));
  call("vertex_begin", RealArgs({double(b), double(id)}));
  // The elements are written out of their declared order. Each writer goes to the first element of
  // its kind not yet written in this vertex, so the two texcoord calls land at 16 and 24, and the
  // vertex counts only once all four are filled.
  call("vertex_colour", RealArgs({double(b), 0x0000FF, 0.5}));
  call("vertex_texcoord", RealArgs({double(b), 0.25, 0.5}));
  call("vertex_position_3d", RealArgs({double(b), 1, 2, 3}));
  call("vertex_texcoord", RealArgs({double(b), 0.75, 1}));
  EXPECT_EQ(TakeError(), "");
  CVertexBuilderBuffer* buffer = VertexBuffer_Get(b);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->vertexCount, 1);
  EXPECT_EQ(buffer->writeOffset, 32u);
  const uint8_t* v = buffer->data;
  EXPECT_EQ(floatAt(v), 1.0f);
  EXPECT_EQ(floatAt(v + 8), 3.0f);
  uint32_t colour;
  std::memcpy(&colour, v + 12, 4);
  // The alpha 0.5 * 255 = 127.5 is cut to 127, or 0x7F, and the red in the low byte of 0x0000FF
  // moves up to bits 16 to 23.
  EXPECT_EQ(colour, 0x7FFF0000u);
  EXPECT_EQ(floatAt(v + 16), 0.25f);
  EXPECT_EQ(floatAt(v + 24), 0.75f);

  struct Case {
    const char* name;
    std::vector<double> args;
    const char* message;
  };
  // Starts a second vertex and fills both of its texcoords, leaving position and colour open. The
  // cases below rely on this half-written state: a third texcoord finds no free element, and end,
  // submit and freeze are all refused.
  call("vertex_texcoord", RealArgs({double(b), 0, 0}));
  call("vertex_texcoord", RealArgs({double(b), 0, 0}));
  std::vector<Case> cases = {
      {"vertex_texcoord", {double(b), 0, 0}, "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
      {"vertex_position", {double(b), 0, 0}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
      {"vertex_float4", {double(b), 0, 0, 0, 0}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
      {"vertex_normal", {double(b), 0, 0}, "VERTEX BUILDER: Illegal argument count"},
      {"vertex_position_3d", {99, 0, 0, 0}, "VERTEX BUILDER: Illegal vertex buffer specified."},
      {"vertex_end", {double(b)}, "vertex_end: Must finish writing vertex before end."},
      {"vertex_submit", {double(b), 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
      {"vertex_freeze", {double(b)}, "vertex_freeze: must end the vertex builder first"},
  };
  // Errors of the buffer functions are fatal here, unlike those of the format functions. TakeError
  // is called after each case so that the next one is judged by its own report.
  for (Case& c : cases) {
    Call(c.name, RealArgs(c.args));
    std::string shown = TakeError();
    EXPECT_NE(shown.find(c.message), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find("FATAL"), std::string::npos) << c.name;
  }
  EXPECT_EQ(buffer->vertexCount, 1) << "nothing was stored by the refused calls";
}

TEST_F(VertexBuffers, BufferErrors) {
  int32_t id = makeFormat({"vertex_format_add_position"});
  int32_t b = static_cast<int32_t>(call("vertex_create_buffer", {}));
  struct Case {
    const char* name;
    std::vector<SValue> args;
    const char* message;
  };
  // No vertex_begin has succeeded on b while these run. The refused ones must leave it that way,
  // or the vertex_position case would not get its report about the missing begin.
  std::vector<Case> cases;
  cases.push_back({"vertex_create_buffer", {Real(1)}, "vertex_create_buffer: Illegal argument count"});
  cases.push_back({"vertex_create_buffer_ext", {Text("1")}, "vertex_create_buffer: Illegal argument type"});
  cases.push_back({"vertex_delete_buffer", {Real(77)}, "vertex_delete_buffer: Invalid vertex buffer specified"});
  cases.push_back({"vertex_begin", {Real(b), Real(0)}, "vertex_create_buffer: Illegal vertex format specified"});
  cases.push_back({"vertex_begin", {Real(-1), Real(id)}, "vertex_begin: Illegal vertex buffer specified."});
  cases.push_back({"vertex_begin", {Real(b), Text("x")}, "vertex_begin: Illegal argument type"});
  cases.push_back({"vertex_position", {Real(b), Real(1), Real(2)}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"});
  cases.push_back({"vertex_submit", {Real(b), Real(4), Real(-1)}, "vertex_submit: Must finish with vertex_end() before submitting."});
  // The same buffer and kind as the case before, but with a text: the argument types are checked
  // before the state of the buffer.
  cases.push_back({"vertex_submit", {Real(b), Text("4"), Real(-1)}, "vertex_submit: Illegal argument type"});
  cases.push_back({"vertex_submit", {Real(50), Real(4), Real(-1)}, "vertex_submit: Illegal vertex buffer specified."});
  for (Case& c : cases) {
    Call(c.name, c.args);
    EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.message;
  }
  EXPECT_EQ(call("vertex_create_buffer", {Real(1)}), -1);
  TakeError();
  // One finished vertex gets the buffer past the state checks, so that the submit below fails on
  // its kind alone: 6 is one past the last kind.
  call("vertex_begin", RealArgs({double(b), double(id)}));
  call("vertex_position", RealArgs({double(b), 1, 2}));
  call("vertex_end", RealArgs({double(b)}));
  Call("vertex_submit", RealArgs({double(b), 6, -1}));
  EXPECT_NE(TakeError().find("vertex_submit: Primitive type error."), std::string::npos);
  // A successful freeze also gives -1, so the result can't tell success from failure; the frozen
  // flag does. After it the buffer refuses a new begin and a second freeze, but it can still be
  // deleted.
  EXPECT_EQ(call("vertex_freeze", RealArgs({double(b)})), -1);
  EXPECT_TRUE(VertexBuffer_Get(b)->frozen);
  Call("vertex_begin", RealArgs({double(b), double(id)}));
  EXPECT_NE(TakeError().find("vertex_begin: Illegal vertex buffer specified."), std::string::npos);
  Call("vertex_freeze", RealArgs({double(b)}));
  EXPECT_NE(TakeError().find("vertex_freeze: Illegal vertex buffer specified."), std::string::npos);
  EXPECT_EQ(call("vertex_delete_buffer", RealArgs({double(b)})), -1);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBuffers, GrowthAndTheTable) {
  int32_t id = makeFormat({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord"});
  int32_t b = static_cast<int32_t>(call("vertex_create_buffer_ext", RealArgs({10})));
  CVertexBuilderBuffer* buffer = VertexBuffer_Get(b);
  // The 10 bytes asked for are raised to 256.
  EXPECT_EQ(buffer->capacity, 256u);
  call("vertex_begin", RealArgs({double(b), double(id)}));
  for (int i = 0; i < 11; ++i) {
    // Checked before the writes of each vertex. A vertex is 24 bytes, so ten take 240 and still
    // fit, while the eleventh needs 264 and makes the buffer grow.
    EXPECT_EQ(buffer->capacity, 256u) << "vertex " << i;
    // This is 0xFF0000FF, which is above the largest signed 32-bit number, so the conversion from
    // a real must keep the top bit. Unlike vertex_colour, the value is stored with its channels as
    // they are.
    call("vertex_argb", RealArgs({double(b), 4278190335.0}));
    call("vertex_texcoord", RealArgs({double(b), 0, 0}));
    call("vertex_position_3d", RealArgs({double(b), double(i), 0, 0}));
  }
  // 408 is 256 plus its half, 128, plus one vertex of 24. The reads below look at the eleventh
  // vertex, at 10 * 24 = 240, and at the first one, whose bytes must survive the growth.
  EXPECT_EQ(buffer->capacity, 408u);
  EXPECT_EQ(floatAt(buffer->data + 240), 10.0f);
  uint32_t argb;
  std::memcpy(&argb, buffer->data + 12, 4);
  EXPECT_EQ(argb, 0xFF0000FFu);

  // With the first buffer these make 33, each taking the next id, and the table then has 64 slots.
  for (int i = 1; i < 33; ++i) EXPECT_EQ(VertexBuffer_Create(256), b + i);
  EXPECT_EQ(VertexBuffer_TableSize(), 64);
  // A deleted id can't be deleted twice, and the next buffer made takes the free slot 5 rather
  // than a new id at the end.
  EXPECT_TRUE(VertexBuffer_Delete(5));
  EXPECT_FALSE(VertexBuffer_Delete(5));
  EXPECT_EQ(VertexBuffer_Create(256), 5);
}

TEST_F(VertexBuffers, SubmitDrawsEveryKindThroughTheFormat) {
  int32_t id = makeFormat({"vertex_format_add_position", "vertex_format_add_colour"});
  int32_t b = static_cast<int32_t>(call("vertex_create_buffer", {}));
  call("vertex_begin", RealArgs({double(b), double(id)}));
  for (int i = 0; i < 6; ++i) {
    call("vertex_position", RealArgs({double(b), double(i), 1}));
    call("vertex_colour", RealArgs({double(b), 0xFF, 1}));
  }
  call("vertex_end", RealArgs({double(b)}));
  // Indexed by kind, with entry 0 unused. Six vertices give 6 points, 6 / 2 = 3 separate lines, 6
  // - 1 = 5 joined lines, 6 / 3 = 2 separate triangles and 6 - 2 = 4 in a strip.
  const uint32_t primitives[6] = {0, 6, 3, 5, 2, 4};
  for (int kind = 1; kind <= 5; ++kind) {
    // Forgets the calls of the previous kind, so the single draw found below belongs to this
    // submit.
    Recorder()->ClearCalls();
    EXPECT_EQ(call("vertex_submit", RealArgs({double(b), double(kind), -1})), -1);
    std::vector<GfxCall> d = draws();
    ASSERT_EQ(d.size(), 1u) << kind;
    EXPECT_EQ(d[0].a, static_cast<uint32_t>(kind));
    EXPECT_EQ(d[0].c, primitives[kind]);
    EXPECT_EQ(d[0].d, 0u) << "no FVF: the declaration is used";
    EXPECT_EQ(Recorder()->Of(GfxCallKind::SetVertexDeclaration).back().a, VertexFormat_Find(id)->declaration);
    const auto& bytes = Recorder()->DrawnVertices().back();
    // A vertex is 8 bytes of position and 4 of colour, so six take 72 bytes. The last starts at
    // 60, and its x is 5.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(floatAt(bytes.data() + 60), 5.0f);
  }
  EXPECT_EQ(TakeError(), "");
  // Freezing must not change what is drawn: the same two triangles from the same 72 bytes.
  call("vertex_freeze", RealArgs({double(b)}));
  Recorder()->ClearCalls();
  call("vertex_submit", RealArgs({double(b), 4, -1}));
  std::vector<GfxCall> d = draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].c, 2u);
  EXPECT_EQ(Recorder()->DrawnVertices().back().size(), 72u);
}

TEST_F(VertexBuffers, UncheckedWritersStoreInCallOrderAndStayInsideTheBlock) {
  int32_t id = makeFormat({"vertex_format_add_position", "vertex_format_add_colour"});
  int32_t b = static_cast<int32_t>(call("vertex_create_buffer_ext", RealArgs({0})));
  // The switch outlives this test, so it is turned back on near the end. The checks in between are
  // EXPECTs, because a failing ASSERT would return early and leave later tests unchecked.
  VertexBuilder_SetChecked(false);
  call("vertex_position", RealArgs({99, 1, 2}));  // no such buffer: ignored
  call("vertex_begin", RealArgs({double(b), double(id)}));
  // 100 vertices of 12 bytes come to 1200, so the unchecked writers have to grow the buffer too.
  // Position comes before colour because the data is laid down in call order, without looking up
  // the element.
  for (int i = 0; i < 100; ++i) {
    call("vertex_position", RealArgs({double(b), double(i), 0}));
    call("vertex_argb", RealArgs({double(b), 1}));
  }
  call("vertex_float4", RealArgs({double(b), 1, 2, 3, 4}));  // larger than the format's elements
  call("vertex_end", RealArgs({double(b)}));
  CVertexBuilderBuffer* buffer = VertexBuffer_Get(b);
  // The 16 bytes of the extra vertex_float4 don't count as a vertex, but the block must still be
  // large enough for everything up to the write offset.
  EXPECT_EQ(buffer->vertexCount, 100);
  EXPECT_GE(buffer->capacity, buffer->writeOffset);
  EXPECT_EQ(floatAt(buffer->data + 99 * 12), 99.0f);
  Recorder()->ClearCalls();
  call("vertex_submit", RealArgs({double(b), 1, -1}));
  // An unknown buffer is passed over without a draw in this mode, so only the first submit is
  // counted.
  call("vertex_submit", RealArgs({1234, 1, -1}));
  EXPECT_EQ(draws().size(), 1u);
  VertexBuilder_SetChecked(true);
  Call("vertex_position", RealArgs({99, 1, 2}));
  EXPECT_NE(TakeError().find("VERTEX BUILDER: Illegal vertex buffer specified."), std::string::npos);
}

}  // namespace
