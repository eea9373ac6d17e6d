// The texture table: ids and their reuse, power-of-two sizes and scales, "RAW " blocks, page entries and
// the texture values scripts hold.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/assets/Background/Background_Class.h"
#include "engine/assets/Background/Background_Room.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/render/Graphics_API/Textures.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using Bytes = std::vector<uint8_t>;

// The texture table, the page entries and the registered built-ins are global. Clearing them after
// each test lets the next one count on ids starting at 0.
class TextureTable : public testing::Test {
 protected:
  void TearDown() override {
    GR_Texture_FreeAll();
    GR_TPage_Clear();
    Code_Function_Clear();
  }
};

// Writes the number low byte first, whatever the byte order of the machine running the test.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds a 16-byte header (tag, width, height, type) followed by the pixels. Nothing checks that
// the pixels fit the stated size, which lets a test build a block that is too short.
Bytes rawBlock(uint32_t w, uint32_t h, uint32_t type, const Bytes& pixels) {
  Bytes b = {'R', 'A', 'W', ' '};
  put32(b, w);
  put32(b, h);
  put32(b, type);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

TEST(TexturePow2, RoundingUpToPowersOfTwo) {
  // Sizes above the limit are cut to it, so 5000 gives 4096 and not 8192, and 0 becomes 1 so that
  // a texture never has an empty side.
  std::vector<std::pair<int32_t, int32_t>> cases = {{1, 1}, {3, 4}, {640, 1024}, {4096, 4096}, {5000, 4096}, {0, 1}};
  for (auto [asked, got] : cases) EXPECT_EQ(Textures_RoundUpPow2(asked), got) << asked;
  EXPECT_EQ(Textures_GetMaxSize(), 4096);
}

TEST_F(TextureTable, IdsAreReusedAfterFrees) {
  const uint32_t white = 0xFFFFFFFF;
  int32_t a = GR_Texture_CreateFromPixels(1, 1, &white, 4);
  int32_t b = GR_Texture_CreateFromPixels(1, 1, &white, 4);
  int32_t c = GR_Texture_CreateFromPixels(1, 1, &white, 4);
  EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 1, 2}));
  GR_Texture_Free(b);
  EXPECT_FALSE(GR_Texture_Exists(b));
  EXPECT_TRUE(GR_Texture_Exists(c));
  // The freed middle slot is handed out again while its neighbours keep their ids, so an id held
  // after a free can come to name another texture.
  EXPECT_EQ(GR_Texture_CreateFromPixels(1, 1, &white, 4), b);
  GR_Texture_Free(c);
  // Ids that name no texture are ignored. The next creation still returns c, so these calls did
  // not disturb the choice of a free slot.
  GR_Texture_Free(99);
  GR_Texture_Free(-1);
  EXPECT_EQ(GR_Texture_CreateFromPixels(1, 1, &white, 4), c);
}

TEST_F(TextureTable, LoosePixelsUseAPartOfAPowerOfTwoTexture) {
  std::vector<uint32_t> pixels(640 * 480, 0xFF112233);
  int32_t id = GR_Texture_CreateFromPixels(640, 480, pixels.data(), pixels.size() * 4);
  STexture* record = GR_Texture_GetHandle(id);
  ASSERT_NE(record, nullptr);
  // 640 x 480 is placed in the corner of a 1024 x 512 texture. Rows in the copy are therefore 1024
  // pixels apart, and the last loose pixel is at 1024 x 479 + 639.
  EXPECT_EQ(record->Width(), 1024);
  EXPECT_EQ(record->Height(), 512);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(record->pixels) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(record->pixels)[1024 * 479 + 639], 0xFF112233u);
  InitGraphicFunctions();
  // The built-ins report the used share of the texture: 640 / 1024 = 0.625 and 480 / 512 = 0.9375.
  // An id without a texture reports 1, so the width alone cannot tell whether a texture exists.
  EXPECT_EQ(Call("texture_get_width", {builtintest::Real(id)}).real(), 0.625);
  EXPECT_EQ(Call("texture_get_height", {builtintest::Real(id)}).real(), 0.9375);
  EXPECT_EQ(Call("texture_exists", {builtintest::Real(id)}).real(), 1);
  EXPECT_EQ(Call("texture_get_width", {builtintest::Real(id + 1)}).real(), 1);
  EXPECT_EQ(Call("texture_exists", {builtintest::Real(id + 1)}).real(), 0);
}

TEST_F(TextureTable, RawBlocksAreConvertedOnACopy) {
  // Type 0 stores the bytes as red, green, blue, alpha. The record wants alpha in the top byte and
  // blue in the lowest, so 11 22 33 44 becomes 0x44112233.
  Bytes rgba = rawBlock(2, 1, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  const Bytes before = rgba;
  int32_t id = GR_Texture_CreateFromImage(rgba.data(), rgba.size(), 0, 0);
  EXPECT_EQ(rgba, before);  // the loaded data stay as they were
  STexture* record = GR_Texture_GetHandle(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, kTextureKindARGB);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(record->pixels)[0], 0x44112233u);
  EXPECT_EQ(GR_Texture_GetWidth(id), 1.0f);

  // The two bytes read as the 16-bit value 0x4321. The conversion reverses its four fields, which
  // moves alpha from the lowest to the highest and gives 0x1234.
  Bytes argb4 = rawBlock(1, 1, 1, {0x21, 0x43});  // alpha 1, red 2, green 3, blue 4 from the lowest field up
  id = GR_Texture_CreateFromImage(argb4.data(), argb4.size(), 0, 0);
  record = GR_Texture_GetHandle(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, kTextureKindARGB4444);
  uint16_t pixel;
  std::memcpy(&pixel, record->pixels, 2);
  EXPECT_EQ(pixel, 0x1234);

  // One block has a type other than the two converted above; the other claims 4 x 4 pixels, 64
  // bytes, but carries 4. Both still get an id, so code must look at the handle as well as at
  // GR_Texture_Exists.
  Bytes unknownType = rawBlock(1, 1, 2, {0, 0, 0, 0});
  Bytes shortPixels = rawBlock(4, 4, 0, {0, 0, 0, 0});
  for (const Bytes* b : {&unknownType, &shortPixels}) {
    id = GR_Texture_CreateFromImage(b->data(), b->size(), 0, 0);
    EXPECT_TRUE(GR_Texture_Exists(id));  // a valid id without a texture: it draws untextured
    EXPECT_EQ(GR_Texture_GetHandle(id), nullptr);
  }
}

TEST_F(TextureTable, EncodedImagesKeepTheirOwnSize) {
  CBitmap32* image = CBitmap32::FromColour(3, 5, 0x0000FF);
  // A 3 x 5 BMP made by hand: 24-bit rows padded to 12 bytes.
  Bytes bmp = {'B', 'M'};
  // The file size is 14 + 40 bytes of headers plus five rows of 12 bytes, 114 in total. The pixels
  // begin at offset 54.
  put32(bmp, 54 + 60);
  put32(bmp, 0);
  put32(bmp, 54);
  put32(bmp, 40);
  put32(bmp, 3);
  put32(bmp, 5);
  // These four bytes are the plane count and the 24 bits per pixel. The six zero words after them
  // fill the header up to its stated 40 bytes.
  bmp.insert(bmp.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) put32(bmp, 0);
  // Each row has three red pixels in blue, green, red order, 9 bytes, and 3 bytes of padding.
  for (int i = 0; i < 5; ++i) bmp.insert(bmp.end(), {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
  // Raw 3 x 5 pixels would take 60 bytes; this data is recognised as an encoded image and decoded.
  // Such a texture is not rounded up to a power of two, so its used share is 1.
  int32_t id = GR_Texture_CreateFromPixels(3, 5, bmp.data(), bmp.size());
  STexture* record = GR_Texture_GetHandle(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Width(), 3);
  EXPECT_EQ(record->Height(), 5);
  EXPECT_EQ(GR_Texture_GetWidth(id), 1.0f);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(record->pixels)[0], 0xFFFF0000u);
  // A bitmap object takes the other route: like loose pixels it is rounded up, from 3 to 4. Null
  // gives -1.
  int32_t fromBitmap = GR_Texture_CreateFromBitmap32(image);
  EXPECT_EQ(GR_Texture_GetHandle(fromBitmap)->Width(), 4);
  EXPECT_EQ(GR_Texture_CreateFromBitmap32(nullptr), -1);
  delete image;
}

TEST_F(TextureTable, AlphaMapsAreWhite) {
  const uint8_t alpha[2] = {0x00, 0x80};
  int32_t id = GR_Texture_CreateFromAlphaMap(2, 1, alpha);
  ASSERT_TRUE(GR_Texture_Exists(id));
  const auto* p = reinterpret_cast<const uint32_t*>(GR_Texture_GetHandle(id)->pixels);
  // The colour stays white even where alpha is 0; only the top byte comes from the map. An empty
  // size is refused with -1.
  EXPECT_EQ(p[0], 0x00FFFFFFu);
  EXPECT_EQ(p[1], 0x80FFFFFFu);
  EXPECT_EQ(GR_Texture_CreateFromAlphaMap(0, 1, alpha), -1);
}

// A 22-byte page entry as the data file stores it.
Bytes pageEntry(std::vector<uint16_t> fields) {
  // Fields are stored low byte first. The caller has to pass eleven of them to make the 22 bytes
  // of an entry, as the length is not checked here.
  Bytes b;
  for (uint16_t f : fields) b.insert(b.end(), {static_cast<uint8_t>(f), static_cast<uint8_t>(f >> 8)});
  return b;
}

TEST_F(TextureTable, PageEntryValuesCannotBeForgedByNumbers) {
  std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFF);
  int32_t page = GR_Texture_CreateFromPixels(64, 32, pixels.data(), pixels.size() * 4);
  // The source rectangle is 16 x 8 at (8, 4), the trimmed one 16 x 8 at (1, 2), the full frame 20
  // x 12, and the page id comes last.
  Bytes bytes = pageEntry({8, 4, 16, 8, 1, 2, 16, 8, 20, 12, static_cast<uint16_t>(page)});
  const TPageEntry* entry = GR_TPage_Add(bytes.data(), 1000);
  EXPECT_EQ(GR_TPage_FromFileOffset(1000), entry);
  // An entry is found by its exact starting offset; 1001 lies inside its bytes and still finds
  // nothing.
  EXPECT_EQ(GR_TPage_FromFileOffset(1001), nullptr);
  EXPECT_EQ(entry->targetX, 1);
  EXPECT_EQ(entry->boundingHeight, 12);

  SValue value{};
  GR_TextureValue_SetEntry(&value, entry);
  STextureRef ref = GR_TextureValue_Resolve(&value);
  EXPECT_EQ(ref.kind, ETextureRef::PageEntry);
  EXPECT_EQ(ref.entry, entry);
  EXPECT_EQ(ref.id, page);
  double uv[4];
  GR_TextureValue_UVs(&value, uv);
  // Coordinates are the source rectangle divided by the 64 x 32 page: 8/64 and 4/32 for one
  // corner, 24/64 and 12/32 for the other.
  EXPECT_EQ((std::vector<double>(uv, uv + 4)), (std::vector<double>{0.125, 0.125, 0.375, 0.375}));

  // The same value taken by the id-only built-ins names no texture.
  InitGraphicFunctions();
  EXPECT_EQ(Call("texture_exists", {value}).real(), 0);
  EXPECT_EQ(Call("texture_get_width", {value}).real(), 1);

  // Numbers are ids, whatever their size; a handle naming no entry resolves to nothing.
  SValue big = builtintest::Real(static_cast<double>(GR_TPage_Handle(entry)));
  EXPECT_EQ(GR_TextureValue_Resolve(&big).kind, ETextureRef::Id);
  SValue stale{};
  // The tag is right but the table holds a single entry, so index 5 names nothing. The value
  // resolves to Bad, and its coordinates fall back to the whole texture.
  Value_SetPtr(&stale, reinterpret_cast<void*>(static_cast<uintptr_t>(kPageEntryTag | 5)));
  EXPECT_EQ(GR_TextureValue_Resolve(&stale).kind, ETextureRef::Bad);
  GR_TextureValue_UVs(&stale, uv);
  EXPECT_EQ((std::vector<double>(uv, uv + 4)), (std::vector<double>{0, 0, 1, 1}));
  SValue plain{};
  GR_TextureValue_SetId(&plain, page);
  GR_TextureValue_UVs(&plain, uv);
  EXPECT_EQ((std::vector<double>(uv, uv + 4)), (std::vector<double>{0, 0, 1, 1}));
  SValue none = builtintest::Real(-1);
  EXPECT_EQ(GR_TextureValue_Resolve(&none).kind, ETextureRef::None);
  // An entry that is not in the table has no handle and gives 0.
  TPageEntry outside{};
  EXPECT_EQ(GR_TPage_Handle(&outside), 0u);
}

// The resources' texture values: a background drawn from a page entry hands out that entry and its
// coordinates on the page; one with a texture of its own hands out the id and the whole texture; a
// resource that does not exist reports the built-in's message and gives no result.
TEST_F(TextureTable, ResourcesHandOutTheirPageEntryOrTheirTexture) {
  std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFF);
  int32_t page = GR_Texture_CreateFromPixels(64, 32, pixels.data(), pixels.size() * 4);
  Bytes bytes = pageEntry({8, 4, 16, 8, 0, 0, 16, 8, 16, 8, static_cast<uint16_t>(page)});
  const TPageEntry* entry = GR_TPage_Add(bytes.data(), 2000);
  Background_Init();
  int32_t onPage = Background_AddEmpty(), own = Background_AddEmpty();
  // This background has both an entry and a texture, and the entry takes precedence. The other one
  // has the texture alone.
  Background_Get(onPage)->entry = entry;
  Background_Get(onPage)->texture = page;
  Background_Get(own)->texture = page;
  InitGraphicFunctions();
  builtintest::ResetErrors();

  Call fromPage("background_get_texture", {builtintest::Real(onPage)});
  EXPECT_EQ(GR_TextureValue_Resolve(&fromPage.value()).entry, entry);
  // Copies the numbers out of a one-row array. Any other result gives an empty vector, so a wrong
  // kind fails the comparison instead of being read as an array.
  auto uvs = [](const Call& c) {
    std::vector<double> out;
    const SValueArray* a = c.value().kind == KIND_ARRAY ? c.value().value.array : nullptr;
    for (int32_t i = 0; a && a->rowCount == 1 && i < a->rows[0].length; ++i) out.push_back(a->rows[0].elements[i].value.real);
    return out;
  };
  EXPECT_EQ(uvs(Call("background_get_uvs", {builtintest::Real(onPage), builtintest::Real(0)})),
            (std::vector<double>{0.125, 0.125, 0.375, 0.375}));
  Call fromOwn("background_get_texture", {builtintest::Real(own)});
  EXPECT_EQ(GR_TextureValue_Resolve(&fromOwn.value()).kind, ETextureRef::Id);
  EXPECT_EQ(GR_TextureValue_Resolve(&fromOwn.value()).id, page);
  EXPECT_EQ(Call("texture_get_width", {fromOwn.value()}).real(), 1);
  EXPECT_EQ(uvs(Call("background_get_uvs", {builtintest::Real(own), builtintest::Real(0)})),
            (std::vector<double>{0, 0, 1, 1}));
  // Taking the error here shows that the calls so far reported none, so each message read below
  // belongs to its own call.
  EXPECT_EQ(builtintest::TakeError(), "");

  const struct {
    const char* name;
    const char* message;
  } missing[] = {{"background_get_texture", "Trying to get texture from non-existing background."},
                 {"sprite_get_texture", "Trying to get texture from non-existing sprite."},
                 {"font_get_texture", "trying to get texture from non-existing font"},
                 {"sprite_get_uvs", "Trying to get texture from non-existing sprite."}};
  for (const auto& m : missing) {
    // The same two arguments serve all four built-ins. The message is searched for within the
    // report, since the report holds more text than the message, and the result must still be the
    // number 0.
    Call c(m.name, {builtintest::Real(77), builtintest::Real(0)});
    EXPECT_EQ(c.value().kind, KIND_REAL) << m.name;
    EXPECT_EQ(c.real(), 0) << m.name;
    EXPECT_NE(builtintest::TakeError().find(m.message), std::string::npos) << m.name;
  }
  // The backgrounds hold a pointer to the entry and the id of the page, so they are reset before
  // TearDown frees both.
  Background_Init();
}

}  // namespace
