// Fixed byte layouts of the data file's records, little-endian: the loader reads them and the data file
// writer writes them.
// Fields named "...Text" hold the offset of a NUL-terminated text preceded by its u32 length; fields named
// "...Offset" hold the offset of a record; every offset counts from the first byte of the file, 0 = none.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are copied as they lie in memory");

namespace DataFileRecords {

struct ChunkHeader {
  char tag[4];
  uint32_t size;
};
static_assert(sizeof(ChunkHeader) == 8);

// GEN8 payload up to the room order of format 13; shorter formats keep the prefix before their room order.
struct Header {
  uint8_t debugDisabled;
  uint8_t formatVersion;
  uint16_t unused2;
  uint32_t fileNameText;
  uint32_t configNameText;
  int32_t lastInstanceId;
  int32_t lastTileId;
  int32_t gameId;
  uint32_t kept24[4];
  uint32_t displayNameText;
  uint32_t unused44[4];
  int32_t windowWidth;
  int32_t windowHeight;
  uint32_t infoFlags;
  uint32_t unused72[7];
  uint32_t text100;
  uint32_t kept104[2];
  uint32_t gamepadLow;
  uint32_t gamepadHigh;
  uint32_t steamAppId;
};
static_assert(sizeof(Header) == 124);
static_assert(offsetof(Header, displayNameText) == 40 && offsetof(Header, windowWidth) == 60);
static_assert(offsetof(Header, infoFlags) == 68 && offsetof(Header, text100) == 100);
static_assert(offsetof(Header, gamepadLow) == 112 && offsetof(Header, steamAppId) == 120);

// OPTN payload before its constant pairs.
struct Options {
  uint32_t fullScreen;
  uint32_t flag4;
  uint32_t newAudio;
  uint32_t flag12;
  uint32_t showCursor;
  uint32_t number20;
  uint32_t flag24, flag28;
  uint32_t windowColour;
  uint32_t changeDisplayMode;
  uint32_t colourDepth;
  uint32_t resolution;
  uint32_t frequency;
  uint32_t flag52;
  uint32_t number56;
  uint32_t fullScreenKey;
  uint32_t flags64[5];
  uint32_t number84;
  uint32_t freezeWhenInactive;
  uint32_t flag92;
  uint32_t unused96[2];
  uint32_t text104;
  uint32_t flag108;
  uint32_t flag112;
  uint32_t flag116;
  uint32_t unused120;
  uint32_t flag124;
  uint32_t abortOnAllErrors;
  uint32_t uninitialisedAreErrors;
  uint32_t flag136;
  uint32_t constantCount;
};
static_assert(sizeof(Options) == 144);
static_assert(offsetof(Options, windowColour) == 32 && offsetof(Options, fullScreenKey) == 60);
static_assert(offsetof(Options, freezeWhenInactive) == 88 && offsetof(Options, text104) == 104);
static_assert(offsetof(Options, abortOnAllErrors) == 128 && offsetof(Options, constantCount) == 140);

struct ConstantPair {
  uint32_t nameText;
  uint32_t valueText;
};
static_assert(sizeof(ConstantPair) == 8);

struct CodeEntry {
  uint32_t nameText;
  uint32_t length;  // bytes of bytecode that follow
};
static_assert(sizeof(CodeEntry) == 8);

// VARI and FUNC record.
struct Reference {
  uint32_t nameText;
  uint32_t occurrences;
  uint32_t firstAddress;
};
static_assert(sizeof(Reference) == 12);

struct Script {
  uint32_t nameText;
  uint32_t code;  // code index, or the offset of the source text
};
static_assert(sizeof(Script) == 8);

// An action record; data with code indices ends it after 14 words, source-text data after 16.
struct Action {
  uint32_t unused0[8];
  int32_t codeIndex;
  uint32_t unused36[5];
  uint32_t unused56;
  uint32_t sourceText;
};
static_assert(sizeof(Action) == 64);
static_assert(offsetof(Action, codeIndex) == 32 && offsetof(Action, sourceText) == 60);
inline constexpr uint32_t kActionSizeIndex = 56;
inline constexpr uint32_t kActionSizeText = 64;

// OBJT record of format 9 and later; before 6 it ends at +32, from 6 to 8 at +68.
struct Object {
  uint32_t nameText;
  int32_t sprite;
  uint32_t visible;
  uint32_t solid;
  int32_t depth;
  uint32_t persistent;
  int32_t parent;
  int32_t mask;
  uint32_t usesPhysics;
  uint32_t sensor;
  int32_t shape;
  float density;
  float restitution;
  int32_t group;
  float linearDamping;
  float angularDamping;
  uint32_t pointCount;
  float friction;
  uint32_t awake;
  uint32_t kinematic;
};
static_assert(sizeof(Object) == 80);
static_assert(offsetof(Object, usesPhysics) == 32 && offsetof(Object, pointCount) == 64);
static_assert(offsetof(Object, friction) == 68 && offsetof(Object, kinematic) == 76);
inline constexpr uint32_t kObjectSizeBefore6 = 32;
inline constexpr uint32_t kObjectSizeBefore9 = 68;
inline constexpr uint32_t kEventTypeCount = 12;

// ROOM record of format 6 and later; before 6 it ends at +56.
struct Room {
  uint32_t nameText;
  uint32_t captionText;
  int32_t width;
  int32_t height;
  int32_t speed;
  uint32_t persistent;
  uint32_t colour;
  uint32_t showColour;
  uint32_t creationCode;
  uint32_t flags;
  uint32_t backgroundsOffset;
  uint32_t viewsOffset;
  uint32_t instancesOffset;
  uint32_t tilesOffset;
  uint32_t usesPhysics;
  uint32_t unused60[4];
  float gravityX;
  float gravityY;
  float pixelsToMetres;
};
static_assert(sizeof(Room) == 88);
static_assert(offsetof(Room, creationCode) == 32 && offsetof(Room, tilesOffset) == 52);
static_assert(offsetof(Room, usesPhysics) == 56 && offsetof(Room, gravityX) == 76);
inline constexpr uint32_t kRoomSizeBefore6 = 56;
inline constexpr uint32_t kRoomFlagViews = 1, kRoomFlagClearViews = 2, kRoomFlagNoClearDisplay = 4;

struct RoomBackground {
  uint32_t visible;
  uint32_t foreground;
  int32_t background;
  int32_t x, y;
  uint32_t tileHorizontally, tileVertically;
  int32_t hspeed, vspeed;
  uint32_t stretch;
};
static_assert(sizeof(RoomBackground) == 40);

struct RoomView {
  uint32_t visible;
  int32_t x, y, width, height;
  int32_t portX, portY, portWidth, portHeight;
  int32_t hborder, vborder;
  int32_t hspeed, vspeed;
  int32_t object;
};
static_assert(sizeof(RoomView) == 56);

// A room's instance entry; the loaded room keeps these as they lie, its creation code then a position in
// the code list (-1 none).
struct Instance {
  int32_t x, y;
  int32_t object;
  int32_t id;
  int32_t creationCode;
  float xscale, yscale;
  uint32_t colour;  // blend in the low 24 bits, alpha x 255 in the top byte
  float rotation;   // degrees
};
static_assert(sizeof(Instance) == 36 && offsetof(Instance, creationCode) == 16 && offsetof(Instance, rotation) == 32);

// A room's tile entry, kept as it lies by the loaded room.
struct Tile {
  int32_t x, y;
  int32_t background;
  int32_t left, top, width, height;
  int32_t depth;
  int32_t id;
  float xscale, yscale;
  uint32_t colour;  // as for instances
};
static_assert(sizeof(Tile) == 48 && offsetof(Tile, id) == 32 && offsetof(Tile, colour) == 44);

struct Path {
  uint32_t nameText;
  uint32_t kind;
  uint32_t closed;
  uint32_t precision;
  uint32_t pointCount;
};
static_assert(sizeof(Path) == 20);

// A path's control point; the loaded path keeps its points in this form.
struct PathPoint {
  float x, y, speed;
};
static_assert(sizeof(PathPoint) == 12 && offsetof(PathPoint, speed) == 8);

struct Timeline {
  uint32_t nameText;
  uint32_t momentCount;
};
static_assert(sizeof(Timeline) == 8);

struct Moment {
  int32_t time;
  uint32_t eventOffset;  // an action list
};
static_assert(sizeof(Moment) == 8);

// SPRT record up to its frame count; the frame offsets, mask count and packed masks follow.
struct Sprite {
  uint32_t nameText;
  int32_t width, height;
  int32_t bboxLeft, bboxRight, bboxBottom, bboxTop;
  uint32_t transparent, smooth, preload;
  int32_t bboxMode;
  uint32_t precise;
  int32_t xOrigin, yOrigin;
  int32_t frameCount;
};
static_assert(sizeof(Sprite) == 60);
static_assert(offsetof(Sprite, bboxLeft) == 12 && offsetof(Sprite, transparent) == 28);
static_assert(offsetof(Sprite, bboxMode) == 40 && offsetof(Sprite, frameCount) == 56);

struct Background {
  uint32_t nameText;
  uint32_t transparent, smooth, preload;
  uint32_t pageEntryOffset;
};
static_assert(sizeof(Background) == 20);

// A texture-page entry: a rectangle of a shared page holding one image. The loaded game keeps these as
// they lie, the page index then replaced by the page's texture id.
struct TPageEntry {
  uint16_t sourceX, sourceY;               // top-left pixel on the page
  uint16_t sourceWidth, sourceHeight;      // the rectangle's size on the page
  uint16_t targetX, targetY;               // where the trimmed image starts inside the full frame
  uint16_t targetWidth, targetHeight;      // the size it is drawn at
  uint16_t boundingWidth, boundingHeight;  // the full frame before trimming
  int16_t texturePage;
};
static_assert(sizeof(TPageEntry) == 22 && offsetof(TPageEntry, texturePage) == 20);

struct Texture {
  uint32_t flags;
  uint32_t imageOffset;
};
static_assert(sizeof(Texture) == 8);

// FONT entry up to its glyph count; the glyph offsets follow.
struct Font {
  uint32_t nameText;
  uint32_t faceNameText;
  int32_t size;
  uint32_t bold, italic;
  uint32_t range;  // first in bits 0-15, charset in 16-23, anti-alias level + 1 in 24-31
  int32_t last;
  uint32_t pageEntryOffset;
  float xScale, yScale;
  uint32_t glyphCount;
};
static_assert(sizeof(Font) == 44 && offsetof(Font, pageEntryOffset) == 28);
inline constexpr uint32_t kFontCharacterTableBytes = 512;

struct Glyph {
  uint16_t code;
  int16_t x, y;
  int16_t width, height;
  int16_t advance;
  int16_t offset;
  uint16_t kerningCount;
};
static_assert(sizeof(Glyph) == 16);

struct Sound {
  uint32_t nameText;
  uint32_t kind;
  uint32_t extensionText;
  uint32_t fileNameText;
  uint32_t effects;
  float volume;
  float pan;
  uint32_t preload;
  int32_t waveIndex;
};
static_assert(sizeof(Sound) == 36 && offsetof(Sound, waveIndex) == 32);

// SHDR record up to its attribute count; the attribute name offsets follow.
struct Shader {
  uint32_t nameText;
  uint32_t kind;
  uint32_t sourceText[8];
  uint32_t attributeCount;
};
static_assert(sizeof(Shader) == 44);

struct ExtensionPackage {
  uint32_t folderText;
  uint32_t nameText;
  uint32_t thirdText;
  uint32_t fileCount;
};
static_assert(sizeof(ExtensionPackage) == 16);

struct ExtensionFile {
  uint32_t fileNameText;
  uint32_t finalFunctionText;
  uint32_t initFunctionText;
  int32_t kind;
  uint32_t functionCount;
};
static_assert(sizeof(ExtensionFile) == 20);

struct ExtensionFunction {
  uint32_t nameText;
  int32_t id;
  int32_t callKind;
  int32_t returnType;
  uint32_t externalNameText;
  uint32_t argumentCount;
};
static_assert(sizeof(ExtensionFunction) == 24);

}  // namespace DataFileRecords
