/*
 * Brings the game data, from a file or from the program's own image, into one writable block and
 * turns its chunks into the engine's resource tables. RunnerLoadGame fills the block,
 * LoadGameHeader makes a first pass over header, code list and variable references, and
 * LoadGameData makes a second that fills the tables. The state sits in one LoaderState behind L(),
 * while results for other code go to Loader_Data(). Read failures gather in the shared view, and
 * checkView turns them into a refusal. Loaded records may point into the block, so they must be
 * released before resetState frees it.
 */
#include "engine/run/FrameLoop/Run_Load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_Function.h"
#include "engine/code/DLL.h"
#include "engine/code/Extension.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Files/Variable_WorkingDirectory.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/render/Graphics_API/Shader.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Path/Path.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/code/Script.h"
#include "engine/audio/Audio_Services.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/physics/Physics_Services.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/IniFile.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Platform/MemoryManager.h"

class IniFile;
// Declared ahead because readOptionsFile calls it from inside the unnamed namespace, while the
// definition stands outside it near the end.
void LoadOptionsIni(IniFile* ini);

namespace {

// Used for both halves of the gamepad options when the header is too old or too short to hold
// them, so all 64 bits are then set.
constexpr uint32_t kDefaultGamepadBits = 0xFFFFFFFFu;

// Kept apart from LoaderState so that resetState does not drop the installed hooks.
SLoaderHooks gLoaderHooks = {};

// Replaced as a whole by resetState. The struct has no destructor of its own for data, optionsIni
// and debugInfo, so a new owning pointer added here must also be released there.
struct LoaderState {
  uint8_t* data = nullptr;  // tracked writable copy of the whole file
  size_t size = 0;
  bool exitOnFailure = true;
  std::string lastError;

  uint32_t headerOffset = 0;  // payload offset of the header chunk
  uint8_t debugByte = 1;
  int32_t gameId = 0;
  int32_t lastInstanceId = 0;
  int32_t lastTileId = 0;
  uint64_t unused104 = 0;
  bool hasSounds = false;  // the sounds chunk lists at least one sound (read by the first pass)
  // This size stands when the header is older than version 8 or shorter than 72 bytes.
  int windowWidth = 1024;
  int windowHeight = 768;
  std::string configName;
  std::string fileTitle;
  // Filled while the header chunk is read, but handed to the room table only after the rooms are
  // loaded.
  std::vector<int32_t> roomOrder;

  // Noted when TPAG is met and used when TXTR is read. Zero means no TPAG so far, so the page
  // entries are read only if TPAG comes before TXTR in the file.
  uint32_t tpagOffset = 0;
  uint32_t tpagSize = 0;
  // One id per entry of the texture list, with -1 where no texture was made, so that positions
  // still match the page numbers in the file.
  std::vector<int32_t> textureIds;
  // Chunks by tag, for those loaded after the walk and for Loader_Chunk. A repeated tag keeps its
  // last chunk.
  std::map<std::string, DataChunk> chunks;

  // Null means the engine's own lookup, resolveVariableName or resolveFunctionName, is used.
  LoaderResolveFn resolveVariable = nullptr;
  LoaderResolveFn resolveFunction = nullptr;

  IniFile* optionsIni = nullptr;
  std::string debugAddress;
  int32_t debugPort = 0;
  const uint8_t* debugInfo = nullptr;  // tracked block of the debug-information file
  size_t debugInfoSize = 0;
};

// A function-local static, so the state is constructed at its first use, whatever the start-up
// order of other files.
LoaderState& L() {
  static LoaderState s;
  return s;
}

// Ends the run for a damaged file: message, log and exit code 1 (tests only record it).
void refuse(const std::string& why) {
  LoaderState& s = L();
  // The first reason is kept, since later failures are often only its consequence.
  if (s.lastError.empty()) s.lastError = why;
  std::string text = "The game data file is damaged and cannot be loaded.\n" + why;
  DebugConsole->Output("%s\n", text.c_str());
  // With exitOnFailure off this returns, so a caller must stop by itself after refusing.
  if (!s.exitOnFailure) return;
  MessageBoxUTF8(text.c_str());
  std::exit(1);
}

// Refuses the file when the view recorded a failure; true when the data is still sound.
bool checkView() {
  // The reading functions only record a failure in the view and go on. Callers ask here at the
  // points where work must stop.
  if (Loader_Data().view.Ok()) return true;
  refuse(Loader_Data().view.Error());
  return false;
}

std::string tagText(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

// Walks the chunks of the FORM; false (and a failure) when one runs past the end.
bool walkChunks(std::vector<DataChunk>* out) {
  LoaderState& s = L();
  // Skips the FORM tag and its size word. After that, chunks follow one another directly, each an
  // 8-byte header and its payload.
  size_t off = 8;
  while (off < s.size) {
    if (s.size - off < 8) {
      Loader_Data().view.Fail("a chunk header is cut short at offset " + std::to_string(off));
      return false;
    }
    DataChunk c;
    // Only the four letters are copied. The tag is later read as a zero-terminated string, so
    // DataChunk itself must supply the zero after them.
    std::memcpy(c.tag, s.data + off, 4);
    uint32_t csize;
    std::memcpy(&csize, s.data + off + 4, 4);
    // Compared with the bytes left rather than added to the offset, so a huge size cannot wrap. In
    // a 100-byte file with a header at 60, at most 32 payload bytes are accepted.
    if (csize > s.size - off - 8) {
      Loader_Data().view.Fail("chunk " + tagText(s.data + off) + " runs past the end of the file");
      return false;
    }
    // Points at the payload, past the 8-byte header; the chunk readers count their field offsets
    // from here.
    c.offset = static_cast<uint32_t>(off + 8);
    c.size = csize;
    out->push_back(c);
    off += 8ull + csize;
  }
  return true;
}

// The FORM's size word must account for the whole file.
bool formMatches() {
  LoaderState& s = L();
  // The length is tested first, so the tag and size word are there to be compared. A FORM without
  // any chunk is refused too.
  if (s.size <= 8 || std::memcmp(s.data, "FORM", 4) != 0) return false;
  uint32_t formSize;
  std::memcpy(&formSize, s.data + 4, 4);
  // Added in 64 bits so that a size word near the 32-bit limit cannot wrap round to a small
  // length. A file of 1008 bytes must state 1000.
  return static_cast<uint64_t>(formSize) + 8 == s.size;
}

// Where the room count lies within the header payload. Fields added by newer versions push it on:
// the eight bytes at 104 move it to 112 in version 11, the two gamepad words to 120 in version 12,
// and the word at 120 to 124 in version 13.
int roomOrderOffset(int version) {
  if (version < 8) return 36;
  switch (version) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    default: return 100;
  }
}

void readRoomOrder(const DataChunk& c) {
  LoaderState& s = L();
  DataView& v = Loader_Data().view;
  s.roomOrder.clear();
  // The count comes first and the 4-byte room numbers follow it. In version 12 the count is at
  // 120, so entry 2 is at 120 + 4 + 8 = 132.
  uint64_t at = c.offset + static_cast<uint64_t>(roomOrderOffset(Loader_Data().formatVersion));
  uint32_t count = v.ListCount(at, static_cast<uint64_t>(c.offset) + c.size, "room order");
  for (uint32_t i = 0; i < count; ++i) s.roomOrder.push_back(v.S32(at + 4 + 4ull * i, "room order"));
}

void readHeaderFirstPass(const DataChunk& c) {
  LoaderState& s = L();
  DataView& v = Loader_Data().view;
  DebugConsole->Output("Get Header Information\n");
  // Fields within the first 40 bytes are read without further tests below, so a shorter chunk is
  // refused here. Later fields have their own version and size conditions.
  if (!v.Record(c.offset, std::min<uint32_t>(c.size, 72), "header") || c.size < 40) {
    v.Fail("header chunk too short");
    return;
  }
  s.headerOffset = c.offset;
  s.debugByte = v.U8(c.offset, "header");
  Loader_Data().formatVersion = v.U8(c.offset + 1, "header");
  const char* title = v.TextAt(c.offset + 4, "game file name");
  const char* config = v.TextAt(c.offset + 8, "configuration name");
  const char* display = c.size >= 44 ? v.TextAt(c.offset + 40, "display name") : nullptr;
  // A text that could not be read comes back as null and is stored as an empty string.
  s.fileTitle = title ? title : "";
  s.configName = config ? config : "";
  Loader_Data().displayName = display ? display : "";
  s.gameId = v.S32(c.offset + 20, "header");
  if (Loader_Data().formatVersion >= 11 && c.size >= 112) s.unused104 = v.U64(c.offset + 104, "header");
  // The low word lies at 112 and the high word at 116, hence the need for 120 bytes.
  Loader_Data().gamepadOptions = (Loader_Data().formatVersion >= 12 && c.size >= 120)
                         ? (static_cast<uint64_t>(v.U32(c.offset + 116, "header")) << 32) | v.U32(c.offset + 112, "header")
                         : (static_cast<uint64_t>(kDefaultGamepadBits) << 32 | kDefaultGamepadBits);
  if (Loader_Data().formatVersion >= 13 && c.size >= 124) Loader_Data().steamAppId = v.U32(c.offset + 120, "header");
  if (Loader_Data().formatVersion >= 8 && c.size >= 72) {
    s.windowWidth = v.S32(c.offset + 60, "header");
    s.windowHeight = v.S32(c.offset + 64, "header");
    Loader_Data().infoFlags = v.U32(c.offset + 68, "header");
  }
  if (Loader_Data().infoFlags & 0x1000) Runner_Settings().platformFlag = 1;
  // Must follow the reading of the display name and the flags, since both decide the folder.
  Runner_SetSaveFolder(Loader_Data().displayName.c_str(), (Loader_Data().infoFlags & 0x2000) != 0);
  // The level for GEN8. LoadGameData lowers it to 700 when the header chunk has one of the other
  // two tags.
  Loader_Data().formatLevel = 800;
  DebugConsole->Output("InitKSCFunctions\n");
  // Runs while the header chunk is handled. Functions it registers are therefore known when
  // LoadGameData patches the FUNC chunk.
  if (gLoaderHooks.registerBuiltIns) gLoaderHooks.registerBuiltIns();
}

int32_t resolveVariableName(const char* name) { return Code_Variable_Resolve(name); }

int32_t resolveFunctionName(const char* name) {
  int32_t id = -1;
  // Turns a failed lookup into -1, which patchReferences reads as not found.
  return Code_Function_Resolve(name, &id) ? id : -1;
}

// Follows a VARI or FUNC occurrence chain and writes the id into each operand word.
void patchReferences(const DataChunk& c, bool variables) {
  LoaderState& s = L();
  DataView& v = Loader_Data().view;
  // A record is three words: the name's offset, the number of occurrences and the address of the
  // first one.
  if (c.size % 12 != 0) {
    v.Fail(std::string(variables ? "VARI" : "FUNC") + " size is not a multiple of 12");
    return;
  }
  const char* what = variables ? "variable reference" : "function reference";
  for (uint32_t r = 0; r < c.size / 12 && v.Ok(); ++r) {
    uint64_t rec = c.offset + 12ull * r;
    const char* name = v.TextAt(rec, what);
    uint32_t count = v.U32(rec + 4, what);
    uint32_t addr = v.U32(rec + 8, what);
    if (!v.Ok()) return;
    // A resolver set through Loader_SetResolvers goes before the engine's own lookup.
    LoaderResolveFn resolve = variables ? (s.resolveVariable ? s.resolveVariable : resolveVariableName)
                                        : (s.resolveFunction ? s.resolveFunction : resolveFunctionName);
    int32_t id = resolve && name ? resolve(name) : -1;
    // A name that cannot be resolved is fatal, because the code would otherwise keep a chain
    // distance where an id belongs.
    if (id < 0) {
      char msg[512];
      std::snprintf(msg, sizeof msg, variables ? "Error on load\nUnable to find variable %s\n"
                                               : "Error on load\nUnable to find function %s\n",
                    name ? name : "");
      refuse(msg);
      return;
    }
    // An occurrence holds a 4-byte word, so a file of 1000 bytes has room for 250 at most. The
    // limit also ends a chain whose distance is 0, which would stay on one spot for the whole
    // count.
    if (count > s.size / 4) {
      v.Fail(std::string(what) + " chain longer than the file");
      return;
    }
    // Signed and 64 bits wide, so a backward distance that leads before the file shows up as
    // negative and is caught below.
    int64_t at = addr;
    for (uint32_t k = 0; k < count; ++k) {
      // The operand word lies 4 bytes after the occurrence's address, so those 4 bytes must be
      // inside the file.
      if (at < 0 || !v.Contains(static_cast<uint64_t>(at) + 4, 4)) {
        v.Fail(std::string(what) + " chain leaves the file");
        return;
      }
      uint8_t* word = s.data + at + 4;
      uint32_t w;
      std::memcpy(&w, word, 4);
      int64_t next;
      // The same word holds the distance to the next occurrence and then takes the id, so the
      // distance must be read first. Patching uses up the chain: a chunk can be patched only once
      // per loaded copy of the data.
      if (variables) {
        // The left shift drops the top three bits and the right shift spreads the sign. 0xA0000010
        // gives a distance of 16, and 0x1FFFFFFF gives -1.
        int32_t dist = static_cast<int32_t>(w << 3) >> 3;  // signed 29-bit distance
        next = at + dist;
        // The top three bits belong to the instruction and are kept. 0xA0000010 with id 5 becomes
        // 0xA0000005.
        w = (w & 0xE0000000u) | (static_cast<uint32_t>(id) & 0x1FFFFFFFu);
      } else {
        // Function references use the whole word, both for the distance and for the id.
        next = at + static_cast<int32_t>(w);
        w = static_cast<uint32_t>(id);
      }
      std::memcpy(word, &w, 4);
      at = next;
    }
  }
}

void readTextures(const DataChunk& c) {
  LoaderState& s = L();
  DataView& v = Loader_Data().view;
  uint64_t end = static_cast<uint64_t>(c.offset) + c.size;
  uint32_t count = v.ListCount(c.offset, end, "texture list");
  // Starts with -1 everywhere, so an entry that is skipped or not reached has no texture.
  s.textureIds.assign(count, -1);
  for (uint32_t i = 0; i < count && v.Ok(); ++i) {
    uint32_t entry = v.ListEntry(c.offset, i, 8, "texture entry");
    if (!entry) continue;
    uint32_t flags = v.U32(entry, "texture entry");
    uint32_t image = v.U32(entry + 4, "texture entry");
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    // An image offset of 0 means no image data; the texture is then requested with null bytes and
    // length 0.
    if (image) {
      if (image >= s.size) {
        v.Fail("texture image outside the file");
        return;
      }
      // The entry holds no image length. The limit is the end of this chunk, or the end of the
      // file for an image stored beyond it, and Loader_ImageLength cuts a PNG down to its real
      // size.
      uint64_t limit = image < end ? end - image : s.size - image;
      bytes = s.data + image;
      length = Loader_ImageLength(bytes, static_cast<size_t>(limit));
    }
    s.textureIds[i] = GR_Texture_CreateFromImage(bytes, length, 0, flags & 1);
  }
  // The page entries need the texture ids made above, which is why they are read here and not when
  // TPAG is met.
  if (!s.tpagOffset || !v.Ok()) return;
  uint64_t tend = static_cast<uint64_t>(s.tpagOffset) + s.tpagSize;
  uint32_t pages = v.ListCount(s.tpagOffset, tend, "texture page list");
  for (uint32_t i = 0; i < pages && v.Ok(); ++i) {
    uint32_t entry = v.ListEntry(s.tpagOffset, i, 22, "texture page entry");
    if (!entry) continue;
    // The last two bytes of the 22-byte record. Read as signed, so 0xFFFF is -1 and fails the
    // range test below.
    int16_t page = static_cast<int16_t>(v.U16(entry + 20, "texture page entry"));
    if (page >= 0 && static_cast<uint32_t>(page) < count) {
      // The page number in the data block is replaced by the texture's id, cut to 16 bits. This
      // works once per loaded copy, as the file's number is gone afterwards.
      uint16_t id = static_cast<uint16_t>(s.textureIds[page] & 0xFFFF);
      std::memcpy(s.data + entry + 20, &id, 2);
      // The table is given a pointer into the data block, so Runner_UnloadGame clears it before
      // the block is freed.
      GR_TPage_Add(s.data + entry, entry);
    } else {
      DebugConsole->Output("what!!!!\n");
      GR_TPage_Add(s.data + entry, entry);
    }
  }
}

// Reads a whole file into a new tracked block; false when it cannot be read.
bool readWholeFile(const char* name, uint8_t** out, size_t* size) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long n = ok ? std::ftell(f) : -1;
  // An empty file counts as unreadable, and the upper bound keeps the size within a signed 32-bit
  // number. Each step runs only if those before it succeeded, so fread is not reached without a
  // buffer size.
  ok = ok && n > 0 && n < 0x7FFFFFF0L && std::fseek(f, 0, SEEK_SET) == 0;
  uint8_t* buf = ok ? static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(n))) : nullptr;
  ok = ok && std::fread(buf, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
  std::fclose(f);
  if (!ok) {
    MEM_FREE(buf);
    return false;
  }
  *out = buf;
  *size = static_cast<size_t>(n);
  return true;
}

void resetState() {
  LoaderState& s = L();
  // The resolvers and the exit flag are set by callers ahead of a load, so they are carried over
  // the reset.
  LoaderResolveFn rv = s.resolveVariable, rf = s.resolveFunction;
  bool exitOnFailure = s.exitOnFailure;
  // The owned blocks must go before the assignment below, which overwrites the pointers to them.
  MEM_FREE(s.data);
  delete s.optionsIni;
  MEM_FREE(const_cast<uint8_t*>(s.debugInfo));
  Code_SetDebugTables(nullptr, 0, 0, 0);
  s = LoaderState{};
  // Also drops the view, which would otherwise still refer to the freed block.
  Loader_Data() = SLoadedData{};
  s.resolveVariable = rv;
  s.resolveFunction = rf;
  s.exitOnFailure = exitOnFailure;
}

// Reads "options.ini" beside the game file when it exists.
void readOptionsFile(const char* gameFile) {
  std::string name = gameFile;
  size_t cut = name.rfind('/');
  // The backslash is tried only when the name has no forward slash. A bare file name has neither,
  // and then no options file is looked for.
  if (cut == std::string::npos) cut = name.rfind('\\');
  if (cut == std::string::npos) return;
  std::string path = name.substr(0, cut) + "/options.ini";
  DebugConsole->Output("Checking if INIFile %s Exists\n", path.c_str());
  int32_t size = 0;
  char* text = static_cast<char*>(LoadSave_ReadWholeFile(path.c_str(), &size));
  if (!text) {
    DebugConsole->Output("!!!!No INI File %s\n", path.c_str());
    return;
  }
  // The bytes read come with a size; the copy gives them the closing zero that OpenFromString
  // needs through c_str.
  std::string copy(text, static_cast<size_t>(size));
  MEM_FREE(text);
  LoaderState& s = L();
  // Owned by the state and deleted by resetState. If the text cannot be parsed the object stays,
  // but no option is applied.
  s.optionsIni = new IniFile();
  if (!s.optionsIni->OpenFromString(copy.c_str())) return;
  LoadOptionsIni(s.optionsIni);
}

// Reads the debug-information file (the game file's name with ".tbdebug") and logs its chunks.
void readDebugFile(const char* gameFile) {
  std::string name = gameFile;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  // For example "demo.dat" becomes "demo.tbdebug".
  std::string path = name.substr(0, dot) + ".tbdebug";
  int32_t size = 0;
  uint8_t* data = static_cast<uint8_t*>(LoadSave_ReadWholeFile(path.c_str(), &size));
  if (!data) return;
  LoaderState& s = L();
  // The state takes over the block, even if the checks below end the logging early; resetState
  // frees it.
  s.debugInfo = data;
  s.debugInfoSize = static_cast<size_t>(size);
  uint32_t formSize = 0;
  if (size < 8) return;
  std::memcpy(&formSize, data + 4, 4);
  if (static_cast<uint64_t>(formSize) + 8 != static_cast<uint64_t>(size)) return;
  size_t off = 8;
  while (off + 8 <= s.debugInfoSize) {
    uint32_t csize;
    std::memcpy(&csize, data + off + 4, 4);
    // This walk only writes the log, so a chunk that runs past the end stops it without refusing
    // the game.
    if (csize > s.debugInfoSize - off - 8) break;
    char tag[5] = {};
    std::memcpy(tag, data + off, 4);
    DebugConsole->Output("Process Chunk: %s   %d\n", tag, static_cast<int>(csize));
    off += 8ull + csize;
  }
}

// The data the program carries in its own image (set before start-up); null when it carries none.
const uint8_t* gCarriedData = nullptr;
// Both lie outside LoaderState, so a reset before loading does not lose them.
size_t gCarriedSize = 0;

}  // namespace

void Runner_SetGameData(const uint8_t* data, size_t size) {
  // Null or empty input therefore leaves the loader reset and without data.
  resetState();
  LoaderState& s = L();
  if (!data || size == 0) return;
  // A copy is needed because loading writes ids into the block; the caller's bytes stay as they
  // are.
  s.data = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(size));
  std::memcpy(s.data, data, size);
  s.size = size;
  Loader_Data().view = DataView(s.data, s.size);
}

// The setting outlasts resetState, so it can be made before the load.
void Loader_SetExitOnFailure(bool exit) { L().exitOnFailure = exit; }
const std::string& Loader_LastError() { return L().lastError; }

void Runner_SetCarriedData(const uint8_t* data, size_t size) {
  // Only the pointer is kept, so the bytes must stay valid until RunnerLoadGame copies them. A
  // size of 0 counts as carrying no data.
  gCarriedData = size > 0 ? data : nullptr;
  gCarriedSize = gCarriedData ? size : 0;
}

// The table is copied, and null clears all the hooks.
void Loader_SetHooks(const SLoaderHooks* hooks) { gLoaderHooks = hooks ? *hooks : SLoaderHooks{}; }

void Runner_OnWadFound(const void*, size_t) {}

void RunnerLoadGame() {
  RunSettings& rs = Runner_Settings();
  DebugConsole->Output("RunnerLoadGame: %s\n", rs.gameFileName ? rs.gameFileName : "(null)");
  // Carried data takes precedence over a file name already set in the run settings.
  if (gCarriedData) {
    // The program's own data: its file name is the program's path, and the loader patches a private copy.
    MEM_FREE(rs.gameFileName);
    rs.gameFileName = String_Duplicate(GetProgramPath());
    Variable_SetWorkingDirectory();
    // Must come before the two reads below, which store their results in the state being reset.
    resetState();
    readOptionsFile(rs.gameFileName);
    readDebugFile(rs.gameFileName);
    DebugConsole->Output("Reading File %s\n", rs.gameFileName);
    LoaderState& s = L();
    s.data = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(gCarriedSize));
    std::memcpy(s.data, gCarriedData, gCarriedSize);
    s.size = gCarriedSize;
    Loader_Data().view = DataView(s.data, s.size);
    if (s.size >= 4 && std::memcmp(s.data, "FORM", 4) == 0) {
      DebugConsole->Output("IFF wad found\n");
      Runner_OnWadFound(s.data, s.size);
    }
    return;
  }
  if (!rs.gameFileName || !*rs.gameFileName) {
    char* picked = gLoaderHooks.selectGameFile ? gLoaderHooks.selectGameFile() : nullptr;
    if (!picked) {
      // A person who cancels the dialog needs no message; a run with no dialog to show is told why.
      if (Dialogs_IsHeadless()) MessageBoxUTF8("Unable to find game!!");
      std::exit(1);
    }
    MEM_FREE(rs.gameFileName);
    // The settings take over the picked name and a later load releases it with MEM_FREE, so the
    // hook must return a block that allows this.
    rs.gameFileName = picked;
  }
  DebugConsole->Output("RunnerLoadGame() - %s\n", rs.gameFileName);
  Variable_SetWorkingDirectory();
  resetState();
  LoaderState& s = L();
  readOptionsFile(rs.gameFileName);
  readDebugFile(rs.gameFileName);
  DebugConsole->Output("Reading File %s\n", rs.gameFileName);
  // Fills the state directly. On failure both fields keep the null and 0 left by resetState, which
  // the test below relies on.
  if (readWholeFile(rs.gameFileName, &s.data, &s.size)) {
    DebugConsole->Output("Loaded File %s(%d)\n", rs.gameFileName, static_cast<int>(s.size));
    Loader_Data().view = DataView(s.data, s.size);
  } else {
    DebugConsole->Output("FAILED to load File %s\n", rs.gameFileName);
  }
  if (!s.data) {
    MessageBoxUTF8("Unable to find game!!");
    std::exit(1);
  }
  // Only reports the find. Data without the tag gets past this point and is refused by
  // LoadGameHeader.
  if (s.size >= 4 && std::memcmp(s.data, "FORM", 4) == 0) {
    DebugConsole->Output("IFF wad found\n");
    Runner_OnWadFound(s.data, s.size);
  }
}

// The parameters are not used; the data comes from the loader's state, so RunnerLoadGame or
// Runner_SetGameData must have run before.
void LoadGameHeader(const uint8_t*, size_t) {
  LoaderState& s = L();
  if (!formMatches()) {
    refuse("The file is not a game data file, or its FORM size does not match its length.");
    return;
  }
  std::vector<DataChunk> chunks;
  if (!walkChunks(&chunks)) {
    // walkChunks has already recorded the reason in the view; this call turns it into the refusal.
    checkView();
    return;
  }
  for (const DataChunk& c : chunks) {
    // An empty chunk has no payload, so not even its list count could be read.
    if (c.size == 0) continue;
    std::string tag = c.tag;
    if (tag == "GEN7" || tag == "GEN8" || tag == "GENL") {
      readHeaderFirstPass(c);
    } else if (tag == "CODE") {
      DebugConsole->Output("Code_Load()\n");
      Loader_Data().bytecodePresent = true;
      Loader_Data().codeCount = Loader_Data().view.ListCount(c.offset, static_cast<uint64_t>(c.offset) + c.size, "code list");
      Loader_Data().codeListOffset = c.offset;
      // The returned offsets are dropped. The calls are made so that an entry without room for 8
      // bytes is recorded as a failure, which checkView finds below.
      for (uint32_t i = 0; i < Loader_Data().codeCount; ++i) Loader_Data().view.ListEntry(c.offset, i, 8, "code entry");
    } else if (tag == "STRG") {
      DebugConsole->Output("ID_STRG\n");
      Loader_Data().stringCount = Loader_Data().view.ListCount(c.offset, static_cast<uint64_t>(c.offset) + c.size, "string list");
      Loader_Data().stringListOffset = c.offset;
    } else if (tag == "VARI") {
      DebugConsole->Output("VARI_Load()\n");
      // Variables are patched in this pass and functions in LoadGameData, so each chain is
      // followed just once.
      patchReferences(c, true);
    } else if (tag == "SOND" && c.size >= 4) {
      uint32_t count = 0;
      // The chunk starts with its number of sounds. The sounds themselves are loaded in the second
      // pass.
      std::memcpy(&count, s.data + c.offset, 4);
      s.hasSounds = count > 0;
    }
    // Checked after each chunk, so that nothing further is read once one has proved damaged.
    if (!checkView()) return;
  }
}

bool LoadGameData() {
  LoaderState& s = L();
  DebugConsole->Output("LoadGameData()\n");
  DebugConsole->Output("initialise everything!\n");
  // The tables are emptied first, so a second load does not add to the records of an earlier one.
  Path_Clear();
  Script_Clear();
  TimeLine_Init();
  Object_Init();
  Room_Init();
  Sprite_Init();
  Background_Init();
  Font_Init();
  Option_SetDefaults();
  Sound_Clear();
  s.chunks.clear();
  // Becomes false for an unknown chunk, while loading goes on. Damage, in contrast, returns false
  // at once.
  bool result = true;
  if (!formMatches()) return result;
  std::vector<DataChunk> chunks;
  if (!walkChunks(&chunks)) {
    checkView();
    return false;
  }
  for (const DataChunk& c : chunks) {
    DebugConsole->Output("Process Chunk: %s   %d\n", c.tag, static_cast<int>(c.size));
    if (c.size == 0) continue;
    std::string tag = c.tag;
    // Recorded before the chunk is handled, since sprites, backgrounds, fonts and shaders are
    // loaded from this map after the walk.
    s.chunks[tag] = c;
    if (tag == "GEN7" || tag == "GEN8" || tag == "GENL") {
      if (tag != "GEN8") Loader_Data().formatLevel = 700;
      s.headerOffset = c.offset;
      // Read again before readRoomOrder, which needs the version to find the list.
      Loader_Data().formatVersion = Loader_Data().view.U8(c.offset + 1, "header");
      s.gameId = Loader_Data().view.S32(c.offset + 20, "header");
      s.lastInstanceId = Loader_Data().view.S32(c.offset + 12, "header");
      s.lastTileId = Loader_Data().view.S32(c.offset + 16, "header");
      if (Loader_Data().formatVersion >= 8 && c.size >= 72) {
        s.windowWidth = Loader_Data().view.S32(c.offset + 60, "header");
        s.windowHeight = Loader_Data().view.S32(c.offset + 64, "header");
        Loader_Data().infoFlags = Loader_Data().view.U32(c.offset + 68, "header");
      }
      readRoomOrder(c);
      Room_SetLastInstanceId(s.lastInstanceId);
      Room_SetLastTileId(s.lastTileId);
    } else if (tag == "OPTN") {
      if (!Option_Load(s.data + c.offset, c.size, s.data, static_cast<uint32_t>(s.size), Loader_Data().formatVersion))
        Loader_Data().view.Fail("options chunk is damaged");
    } else if (tag == "TPAG") {
      // Only the place is noted; readTextures reads the entries once the textures exist.
      s.tpagOffset = c.offset;
      s.tpagSize = c.size;
    } else if (tag == "TXTR") {
      readTextures(c);
    } else if (tag == "FUNC") {
      patchReferences(c, false);
    } else if (tag == "PATH") {
      if (!Path_Load(c)) Loader_Data().view.Fail("paths chunk is damaged");
    } else if (tag == "TMLN") {
      if (!TimeLine_Load(c)) Loader_Data().view.Fail("time lines chunk is damaged");
    } else if (tag == "OBJT") {
      if (!Object_Load(c)) Loader_Data().view.Fail("objects chunk is damaged");
    } else if (tag == "ROOM") {
      if (!Room_Load(c)) Loader_Data().view.Fail("rooms chunk is damaged");
    } else if (tag == "SCPT") {
      if (!Script_Load(c)) Loader_Data().view.Fail("scripts chunk is damaged");
    } else if (tag == "SOND") {
      Sound_LoadChunk(c);
    } else if (tag == "AUDO") {
      Sound_LoadDataChunk(c);
    } else if (tag == "EXTN") {
      if (!Extension_Load(c)) Loader_Data().view.Fail("extensions chunk is damaged");
    } else if (tag == "SPRT" || tag == "BGND" || tag == "SHDR" || tag == "FONT" || tag == "DAFL" ||
               tag == "CODE" || tag == "VARI" || tag == "STRG" || tag == "HELP") {
      // Kept for the resource that owns the records.
    } else {
      int32_t asNumber;
      std::memcpy(&asNumber, c.tag, 4);
      DebugConsole->Output("unknown Chunk %s:%d\n", c.tag, static_cast<int>(asNumber));
      result = false;
    }
    if (!checkView()) return false;
  }
  // Sprites point at page entries, which are read with the textures.
  if (s.chunks.count("SPRT") && !Sprite_Load(s.data, s.size, s.chunks["SPRT"].offset, s.chunks["SPRT"].size)) {
    // The loader only reports success or not, so the reason is put into the view here and
    // checkView refuses with it.
    Loader_Data().view.Fail("sprites chunk is damaged");
    checkView();
    return false;
  }
  if (s.chunks.count("BGND") &&
      !Background_Load(s.data, s.size, s.chunks["BGND"].offset, s.chunks["BGND"].size)) {
    Loader_Data().view.Fail("backgrounds chunk is damaged");
    checkView();
    return false;
  }
  if (s.chunks.count("FONT") && !Font_Load(s.data, s.size, s.chunks["FONT"].offset, s.chunks["FONT"].size)) {
    Loader_Data().view.Fail("fonts chunk is damaged");
    checkView();
    return false;
  }
  // Done even when the file has no SHDR chunk, so that no shader of an earlier game remains.
  Shader_FreeAll();
  if (s.chunks.count("SHDR") && !Shader_Load(s.data, s.size, s.chunks["SHDR"].offset, s.chunks["SHDR"].size)) {
    Loader_Data().view.Fail("shaders chunk is damaged");
    checkView();
    return false;
  }
  // Names are looked up in the tables just read.
  Code_Constant_ForgetResourceNames();
  // The room order of the header is handed to the room table once its rooms are read.
  RoomOrder_Load(s.roomOrder.data(), static_cast<int32_t>(s.roomOrder.size()));
  std::string codeError;
  // The check supplies its own text, which becomes the reason given in the refusal.
  if (!Code_CheckTable(&codeError)) {
    Loader_Data().view.Fail(codeError);
    checkView();
    return false;
  }
  return result;
}

bool Runner_InitGraphics() {
  const GameOptions& o = Option_Get();
  (void)o;
  if (Option_Word(kOptChangeDisplay)) {
    // The option words are indexes into these tables. Resolution 3 gives 800 by 600 and frequency
    // 1 gives 60, while index 0 or one past the table gives -1.
    static const int widths[] = {-1, 320, 640, 800, 1024, 1280, 1600};
    static const int heights[] = {-1, 240, 480, 600, 768, 1024, 1200};
    static const int rates[] = {-1, 60, 70, 85, 100, 120};
    uint32_t res = Option_Word(kOptResolution), freq = Option_Word(kOptFrequency), depth = Option_Word(kOptColourDepth);
    int w = res <= 6 ? widths[res] : -1, h = res <= 6 ? heights[res] : -1;
    int hz = freq <= 5 ? rates[freq] : -1;
    int bits = depth == 1 ? 16 : depth == 2 ? 32 : -1;
    GR_Display_SetAll(w, h, hz, bits);
  }
  DebugConsole->Output("GR_D3D_Init()\n");
  // The textures below are set up only after this has succeeded.
  if (!GR_D3D_Init(Runner_WindowWidth(), Runner_WindowHeight(), Runner_InfoFlags())) return false;
  DebugConsole->Output("Background_InitTextures()\n");
  Background_InitTextures();
  DebugConsole->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  DebugConsole->Output("Font_InitTextures()\n");
  Font_InitTextures();
  return true;
}

bool Runner_PrepareResources() {
  DebugConsole->Output("Extension_Prepare() \n");
  // The steps run in a fixed order, and the first that fails shows its message and ends the
  // preparation. Extensions and constants go before the steps that compile code.
  if (!Extension_Prepare()) {
    MessageBoxUTF8("Failed to prepare extension packages.");
    return false;
  }
  DebugConsole->Output("Code_Constant_Prepare() \n");
  if (!Code_Constant_Prepare()) {
    MessageBoxUTF8("Failed to define the constants.");
    return false;
  }
  DebugConsole->Output("Script_Prepare() \n");
  if (!Script_Prepare()) {
    MessageBoxUTF8("Failed to compile the scripts.");
    return false;
  }
  DebugConsole->Output("TimeLine_Prepare() \n");
  if (!TimeLine_Prepare()) {
    MessageBoxUTF8("Failed to compile the actions in the time lines.");
    return false;
  }
  DebugConsole->Output("Object_Prepare() \n");
  if (!Object_Prepare()) {
    MessageBoxUTF8("Failed to compile the actions in the objects.");
    return false;
  }
  DebugConsole->Output("Room_Prepare() \n");
  if (!Room_Prepare()) {
    MessageBoxUTF8("Failed to compile the creation code of the rooms.");
    return false;
  }
  DebugConsole->Output("Sound_Prepare() \n");
  if (!Sound_PrepareAll()) {
    MessageBoxUTF8("Failed to prepare the sounds.");
    return false;
  }
  // Only a log line: the graphics are set up by Runner_InitGraphics, not here.
  DebugConsole->Output("InitGraphics() \n");
  DebugConsole->Output("Finished PrepareGame() \n");
  return true;
}

void Loader_FreeResources() {
  // The engine's tables are released before Runner_UnloadGame, which frees the data block that
  // loaded records may point into.
  Room_Free();
  Instance_FreeAll();
  Object_Free();
  Object_Shutdown();
  Extension_Free();
  DLL_Shutdown();
  Script_Shutdown();
  Code_FreeList();
  Runner_UnloadGame();
  Option_Free();
}

void Runner_UnloadGame() {
  Shader_FreeAll();  // their texts lie in the game data
  // The ids must be used before resetState below, which clears the list that holds them.
  for (int32_t id : L().textureIds) GR_Texture_Free(id);
  GR_TPage_Clear();
  Path_Free();
  TimeLine_Free();
  resetState();
}

size_t Loader_ImageLength(const uint8_t* data, size_t limit) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Data that is not a PNG cannot be measured here, so the whole limit is returned, as it is for a
  // PNG that breaks off.
  if (!data || limit < 8 || std::memcmp(data, kPng, 8) != 0) return limit;
  size_t off = 8;
  // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte check value, so 12 bytes
  // is the smallest.
  while (limit - off >= 12) {
    // PNG lengths have the high byte first, unlike the words read by memcpy elsewhere in the
    // loader.
    uint32_t len = static_cast<uint32_t>(data[off]) << 24 | static_cast<uint32_t>(data[off + 1]) << 16 |
                   static_cast<uint32_t>(data[off + 2]) << 8 | data[off + 3];
    // Compared with what is left after the 12 fixed bytes, so the step below cannot pass the
    // limit.
    if (len > limit - off - 12) return limit;
    bool end = std::memcmp(data + off + 4, "IEND", 4) == 0;
    off += 12ull + len;
    // The length includes the end chunk itself: an empty IEND at offset 100 gives 112.
    if (end) return off;
  }
  return limit;
}

void Loader_SetResolvers(LoaderResolveFn variables, LoaderResolveFn functions) {
  // Null brings back the engine's own lookup. The choice outlasts resetState, so it may be made
  // before the load.
  L().resolveVariable = variables;
  L().resolveFunction = functions;
}

// The pointer is valid until the next reset, and the bytes differ from the file wherever
// references and page numbers were patched.
const uint8_t* Runner_GameData() { return L().data; }
size_t Runner_GameDataSize() { return L().size; }
DataChunk Loader_Chunk(const char* tag) {
  // The map is filled by LoadGameData, so before that pass, or for a null or absent tag, the
  // result is a default DataChunk.
  auto it = L().chunks.find(tag ? tag : "");
  return it == L().chunks.end() ? DataChunk{} : it->second;
}
int Runner_WindowWidth() { return L().windowWidth; }
int Runner_WindowHeight() { return L().windowHeight; }
uint8_t Runner_HeaderDebugByte() { return L().debugByte; }
int32_t Loader_GameId() { return L().gameId; }
int32_t Loader_LastInstanceId() { return L().lastInstanceId; }
bool Loader_HasSounds() { return L().hasSounds; }
const char* Loader_ConfigName() { return L().configName.c_str(); }
int32_t Loader_RoomOrderCount() { return static_cast<int32_t>(L().roomOrder.size()); }
const int32_t* Loader_RoomOrder() { return L().roomOrder.data(); }
int32_t Loader_TextureCount() { return static_cast<int32_t>(L().textureIds.size()); }
int32_t Loader_TextureId(int32_t index) {
  LoaderState& s = L();
  // The answer -1 covers both an index outside the list and, from the stored value below, an entry
  // without a texture.
  if (index < 0 || index >= static_cast<int32_t>(s.textureIds.size())) return -1;
  return s.textureIds[index];
}

void LoadOptionsIni(IniFile* ini) {
  if (!ini) return;
  RunSettings& rs = Runner_Settings();
  for (const char* key : {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait", "OrientPortraitFlipped"}) {
    (void)(ini->ReadInt("DEFAULT", key, 1) != 0);  // orientation has no meaning on this platform
  }
  // The key is looked for first, so a file that does not mention it leaves the present setting
  // alone.
  if (ini->FindKey("DEFAULT", "Debug")) {
    int32_t debug = ini->ReadInt("DEFAULT", "Debug", 0);
    rs.debugMode = debug != 0;
    if (debug != 0) {
      rs.debugOverlayFlags = 2;
      Physics_InstallAssertHook();
    }
  }
  IO_ReadVirtualKeyConfig(ini);
  if (ini->FindKey("DEFAULT", "Trace")) rs.callTrace = ini->ReadInt("DEFAULT", "Trace", 0) != 0;
  if (ini->FindKey("DEFAULT", "NewDebugger")) rs.newDebugger = ini->ReadInt("DEFAULT", "NewDebugger", 0) != 0;
  if (const char* ip = ini->ReadString("DEFAULT", "debugIP", nullptr)) {
    LoaderState& s = L();
    std::string text = ip;
    // Split at the last colon: "host:6502" gives the address "host" and port 6502. A port also
    // turns the new debugger on, even after NewDebugger=0, because this is read later.
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
      s.debugPort = static_cast<int32_t>(std::atol(text.c_str() + colon + 1));
      s.debugAddress = text.substr(0, colon);
      rs.newDebugger = 1;
    } else {
      s.debugAddress = text;
    }
    DebugConsole->Output("debugIP=%s Port=%d\n", s.debugAddress.c_str(), static_cast<int>(s.debugPort));
  }
}

const char* Loader_DebugAddress() { return L().debugAddress.c_str(); }
// Stays 0 unless debugIP was given with a port.
int32_t Loader_DebugPort() { return L().debugPort; }
