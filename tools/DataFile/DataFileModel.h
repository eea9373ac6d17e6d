// The in-memory description of a game data file: plain structs that DataFile_Write turns into bytes.
// Every default below is the value the writer puts in the file when the description leaves a field alone.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How code fields of scripts, events, moments and creation code are written.
enum class CodeMode {
  Text,   // each code field is the offset of its source text (0 for none); CODE, VARI and FUNC stay empty
  Index,  // each code field is a code index (-1 for none): a compiled-code table or the CODE entries
};

// Game code: source text in CodeMode::Text, a code index in CodeMode::Index.
struct CodeDesc {
  std::string text;
  int32_t index = -1;
};

// An image: RGBA pixels (4 bytes per pixel, row-major) when given, else the PNG file at path.
struct ImageDesc {
  std::string path;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

struct HeaderDesc {
  // The header chunk's tag: "GEN8", or "GEN7" or "GENL" for the older format, whose script texts (code
  // mode text) are stored in the older stream form.
  std::string tag = "GEN8";
  uint8_t debugDisabled = 1;  // bit 0 clear: debug mode; the whole byte 0: the debug server is considered
  uint8_t formatVersion = 13;
  std::string fileName = "game";
  std::string configName = "Default";
  std::string displayName = "game";
  int32_t lastInstanceId = -1;  // -1: the highest instance id of the rooms (at least 100000)
  int32_t lastTileId = -1;      // -1: the highest tile id of the rooms (at least 10000000)
  int32_t gameId = 0;
  int32_t windowWidth = 640;
  int32_t windowHeight = 480;
  uint32_t infoFlags = 0;
  uint64_t gamepadOptions = ~uint64_t{0};
  uint32_t steamAppId = 0;
};

struct ConstantDesc {
  std::string name;
  std::string value;
};

struct OptionsDesc {
  bool fullScreen = false;
  bool newAudio = true;
  bool showCursor = true;
  uint32_t windowColour = 0xFFFFFF;
  bool changeDisplayMode = false;
  int32_t colourDepth = 0;
  int32_t resolution = 0;
  int32_t frequency = 0;
  bool fullScreenKey = true;
  bool freezeWhenInactive = false;
  bool abortOnAllErrors = false;
  bool uninitialisedVariablesAreErrors = false;
  std::vector<ConstantDesc> constants;
};

// A CODE entry carrying bytecode words (only with CodeMode::Index).
struct CodeEntryDesc {
  std::string name;
  std::vector<uint32_t> words;
};

// One occurrence of a variable or function reference: the instruction at byte `offset` of code entry `code`.
struct OccurrenceDesc {
  int32_t code = 0;
  uint32_t offset = 0;
};

// A VARI or FUNC record: the name and its occurrences, chained through the operand words in file order.
struct ReferenceDesc {
  std::string name;
  std::vector<OccurrenceDesc> occurrences;
};

struct SpriteDesc {
  std::string name;
  std::vector<ImageDesc> frames;  // all of one size
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  int32_t bboxMode = 0;            // 0 automatic, 1 full frame, 2 manual (bbox below)
  std::array<int32_t, 4> bbox{};   // left, top, right, bottom (manual mode)
  bool precise = true;             // precise sprites carry one collision mask per frame
  // Whether a transparent sprite's frames go onto the page trimmed to their pixels whose alpha is not 0
  // (their page entries give the offsets and the full size) or whole; unset: the game's trimSprites.
  std::optional<bool> trim;
  // A vector sprite: its blob from the ".tbs" file `vector`, or given in `vectorBlob`; `frames` is unused.
  std::string vector;
  std::vector<uint8_t> vectorBlob;
  bool IsVector() const { return !vector.empty() || !vectorBlob.empty(); }
  // A skeleton sprite: the ".json" file `skeleton` with the ".atlas" beside it and the page image that the
  // atlas names first; or given in memory as the texts and the page's PNG bytes. `frames` is unused.
  std::string skeleton;
  std::string skeletonJson;
  std::string skeletonAtlas;
  std::vector<uint8_t> skeletonPage;
  bool IsSkeleton() const { return !skeleton.empty() || !skeletonJson.empty(); }
};

struct BackgroundDesc {
  std::string name;
  ImageDesc image;
  bool transparent = false;
  bool smooth = false;
  bool preload = true;
};

struct FontDesc {
  std::string name;
  std::string path;      // the TrueType file rasterised with FreeType
  std::string faceName;  // empty: none
  int32_t size = 12;     // points at 72 dpi, so pixels
  bool bold = false;
  bool italic = false;
  int32_t first = 32;
  int32_t last = 127;
  int32_t charset = 0;
  int32_t antiAlias = -1;  // -1: not given
  float xScale = 1.0f;
  float yScale = 1.0f;
};

struct SoundDesc {
  std::string name;
  std::string path;           // WAV, AU or Ogg file embedded in AUDO; empty with no data: no AUDO entry
  std::vector<uint8_t> data;  // the file's bytes when given in memory
  std::string extension;      // empty: from the path (".wav"), else ".wav"
  std::string fileName;       // empty: name + extension
  int32_t kind = -1;          // -1: 102 (compressed) for Ogg data, 0 otherwise
  uint32_t effects = 0;
  float volume = 1.0f;
  float pan = 0.0f;
  bool preload = true;
};

struct PathPointDesc {
  float x = 0, y = 0, speed = 100;
};

struct PathDesc {
  std::string name;
  int32_t kind = 0;  // 0 straight, 1 smooth
  bool closed = true;
  int32_t precision = 4;
  std::vector<PathPointDesc> points;
};

struct ScriptDesc {
  std::string name;
  CodeDesc code;
};

struct ShaderDesc {
  std::string name;
  uint32_t kind = 0;                   // bit 31 is not written (no precompiled programs)
  std::array<std::string, 8> sources;  // four vertex/fragment pairs; pair 2 (items 4 and 5) is the HLSL pair
  std::vector<std::string> attributes;
};

struct MomentDesc {
  int32_t time = 0;
  CodeDesc code;
};

struct TimelineDesc {
  std::string name;
  std::vector<MomentDesc> moments;
};

struct EventDesc {
  int32_t type = 0;    // 0..11
  int32_t number = 0;
  CodeDesc code;
};

struct ObjectPhysicsDesc {
  bool uses = false;
  bool sensor = false;
  int32_t shape = 1;
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t group = 0;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  std::vector<std::array<float, 2>> points;
};

struct ObjectDesc {
  std::string name;
  int32_t sprite = -1;
  bool visible = true;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -100;  // below 0: no parent
  int32_t mask = -1;
  ObjectPhysicsDesc physics;
  std::vector<EventDesc> events;  // written per type in the order given
};

struct RoomBackgroundDesc {
  bool visible = false;
  bool foreground = false;
  int32_t background = -1;
  int32_t x = 0, y = 0;
  bool tileHorizontally = true;
  bool tileVertically = true;
  int32_t hspeed = 0, vspeed = 0;
  bool stretch = false;
};

struct RoomViewDesc {
  bool visible = false;
  int32_t x = 0, y = 0, width = 640, height = 480;
  int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t object = -1;
};

struct InstanceDesc {
  int32_t x = 0, y = 0;
  int32_t object = 0;
  int32_t id = -1;  // -1: the next instance id
  CodeDesc creationCode;
  float xScale = 1.0f, yScale = 1.0f;
  uint32_t colour = 0xFFFFFF;  // blend colour, low 24 bits
  float alpha = 1.0f;          // written as alpha x 255 in the top byte of the colour word
  float rotation = 0.0f;
};

struct TileDesc {
  int32_t x = 0, y = 0;
  int32_t background = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t depth = 1000000;
  int32_t id = -1;  // -1: the next tile id
  float xScale = 1.0f, yScale = 1.0f;
  uint32_t colour = 0xFFFFFF;
  float alpha = 1.0f;
};

struct RoomDesc {
  std::string name;
  std::string caption;
  int32_t width = 640, height = 480;
  int32_t speed = 30;
  bool persistent = false;
  uint32_t colour = 0xC0C0C0;
  bool showColour = true;
  CodeDesc creationCode;
  bool enableViews = false;
  bool clearViewBackground = false;
  bool clearDisplay = true;
  std::vector<RoomBackgroundDesc> backgrounds;  // at most 8; the rest are written with the defaults
  std::vector<RoomViewDesc> views;              // at most 8
  std::vector<InstanceDesc> instances;
  std::vector<TileDesc> tiles;
  bool usesPhysics = false;
  float gravityX = 0.0f, gravityY = 10.0f;
  float pixelsToMetres = 0.1f;
};

struct ExtensionFunctionDesc {
  std::string name;
  int32_t id = 0;
  int32_t callKind = 12;   // 12 cdecl, other stdcall
  int32_t returnType = 2;  // 1 string, otherwise real
  std::string externalName;
  std::vector<int32_t> argumentTypes;  // 1 string, 2 real
};

struct ExtensionFileDesc {
  std::string fileName;
  std::string finalFunction;
  std::string initFunction;
  int32_t kind = 1;  // 1 external library, 2 script-language file, 4 log-only file
  std::vector<ExtensionFunctionDesc> functions;
};

struct ExtensionDesc {
  std::string folder;
  std::string name;
  std::string third;
  std::vector<ExtensionFileDesc> files;
};

// A texture page entry written as given (eleven u16 fields), after the entries of the packed images.
struct PageEntryDesc {
  uint16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
  uint16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
  uint16_t boundingWidth = 0, boundingHeight = 0;
  int16_t texturePage = 0;
};

// The whole game. An empty std::optional slot is written as offset 0 (no resource at that index).
struct GameDescription {
  HeaderDesc header;
  OptionsDesc options;
  CodeMode codeMode = CodeMode::Text;
  std::vector<int32_t> roomOrder;        // empty: every present room in index order
  std::vector<std::string> strings;      // first entries of STRG, in this order (bytecode string indices)
  std::vector<CodeEntryDesc> codeEntries;
  std::vector<ReferenceDesc> variables;  // VARI
  std::vector<ReferenceDesc> functions;  // FUNC
  std::vector<std::optional<ExtensionDesc>> extensions;
  std::vector<std::optional<SoundDesc>> sounds;
  std::vector<std::optional<SpriteDesc>> sprites;
  std::vector<std::optional<BackgroundDesc>> backgrounds;
  std::vector<std::optional<PathDesc>> paths;
  std::vector<std::optional<ScriptDesc>> scripts;
  std::vector<std::optional<ShaderDesc>> shaders;
  std::vector<std::optional<FontDesc>> fonts;
  std::array<uint16_t, 256> characterTable = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(i);
    return t;
  }();
  std::vector<std::optional<TimelineDesc>> timelines;
  std::vector<std::optional<ObjectDesc>> objects;
  std::vector<std::optional<RoomDesc>> rooms;
  uint32_t texturePageSize = 2048;  // largest side of a texture page (a power of two)
  bool trimSprites = true;          // the frames of transparent sprites that leave `trim` unset are trimmed
  std::vector<ImageDesc> pageImages;         // packed with no resource; their TPAG entries follow the fonts'
  std::vector<PageEntryDesc> pageEntries;    // hand-made TPAG entries, last
};
