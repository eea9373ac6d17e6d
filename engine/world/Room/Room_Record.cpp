// Room records: the shared instance and tile entries, reading a ROOM record of the data file, and the
// records of rooms made at run time.
#include <cstring>
#include <new>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/world/Room/Room.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Whether running the code can do anything: all but a program made from no text or an empty one.
bool hasText(const CCode* code) {
  // Null code counts as having no text. Other code is ruled out only when all the conditions hold:
  // built from text, of program kind, with neither a compiled entry nor bytecode, and a source
  // that is null or starts with its terminator. Code of another kind, or code that came from an
  // index, therefore still counts.
  return code && !(code->fromText && code->kind == CODE_KIND_PROGRAM && !code->compiledEntry && !code->bytecode &&
                   (!code->source || !*code->source));
}

// Both counters hold the last id handed out, not the next free one.
int32_t gLastInstanceId = 0;
int32_t gLastTileId = 0;

// Grows an entry array to hold one more entry (capacity doubles, at least 4).
template <typename T>
void growFor(T*& items, int32_t count, int32_t& capacity) {
  // Callers write at items[count] straight afterwards, so on return capacity must exceed count.
  if (count < capacity) return;
  // Capacities run 0, 4, 8, 16; a private copy that starts full at 5 goes to 10. The doubling is
  // done in 64 bits so that it cannot overflow before the check below.
  int64_t grown = capacity < 4 ? 4 : static_cast<int64_t>(capacity) * 2;
  // Keeps the array's size in bytes within int32_t, and with it the narrowing of the new capacity.
  if (grown > INT32_MAX / static_cast<int64_t>(sizeof(T))) MemoryManager::OutOfMemory();
  // The block may move when it grows, so keep entry indexes across an append, not pointers to
  // entries.
  MemoryManager::ResizeRef(items, static_cast<size_t>(grown) * sizeof(T), __FILE__, __LINE__);
  capacity = static_cast<int32_t>(grown);
}

// Copies raw bytes, so T must be a plain record that owns nothing. No entries gives null, which
// matches the empty state of a new record.
template <typename T>
T* copyItems(const T* items, int32_t count) {
  if (count <= 0) return nullptr;
  auto* copy = static_cast<T*>(MEM_ALLOC_NOCLEAR(sizeof(T) * static_cast<size_t>(count)));
  std::memcpy(copy, items, sizeof(T) * static_cast<size_t>(count));
  return copy;
}

// Decides how a room's creation code word is read: as an index when true, as the offset of a text
// when false.
bool codeFromIndex() { return Code_NativeMode() || Loader_BytecodePresent(); }

// The list {count; offsets} at the word of a record: its offset, its count clamped to limit (negative:
// no limit); 0 entries for an offset of 0. A damaged list fails the view.
uint32_t readList(DataView& view, uint64_t wordAt, int64_t limit, const char* what, uint32_t* count) {
  *count = 0;
  // Two steps: wordAt is where the list's offset is stored, and that offset leads to the count.
  uint32_t list = view.U32(wordAt, what);
  if (list == 0 || !view.Ok()) return 0;
  // With a limit of 8, a list of 10 gives 8 and a list of 3 gives 3.
  uint32_t n = view.ListCount(list, view.Size(), what);
  *count = (limit >= 0 && n > limit) ? static_cast<uint32_t>(limit) : n;
  // This is the offset of the list itself, count included, as ListEntry expects it.
  return list;
}

// Flags are stored as whole 32-bit words, and any nonzero value is true.
bool readWord(DataView& view, uint64_t at, const char* what) { return view.U32(at, what) != 0; }

// The room's size is needed for stretching, so the caller must have read width and height first.
void readBackground(DataView& view, uint32_t at, SRoomBackground* bg, int32_t roomWidth, int32_t roomHeight) {
  const char* what = "room background";
  bg->visible = readWord(view, at + offsetof(DataFileRecords::RoomBackground, visible), what);
  bg->foreground = readWord(view, at + offsetof(DataFileRecords::RoomBackground, foreground), what);
  bg->index = view.S32(at + offsetof(DataFileRecords::RoomBackground, background), what);
  bg->x = static_cast<float>(view.S32(at + offsetof(DataFileRecords::RoomBackground, x), what));
  bg->y = static_cast<float>(view.S32(at + offsetof(DataFileRecords::RoomBackground, y), what));
  bg->tileHorizontally = readWord(view, at + offsetof(DataFileRecords::RoomBackground, tileHorizontally), what);
  bg->tileVertically = readWord(view, at + offsetof(DataFileRecords::RoomBackground, tileVertically), what);
  bg->hspeed = static_cast<float>(view.S32(at + offsetof(DataFileRecords::RoomBackground, hspeed), what));
  bg->vspeed = static_cast<float>(view.S32(at + offsetof(DataFileRecords::RoomBackground, vspeed), what));
  // Blend and alpha are not read from the record, so they get fixed values; the scales stay 1
  // unless the background is stretched.
  bg->blend = 0xFFFFFF;
  bg->alpha = 1.0f;
  bg->xscale = 1.0f;
  bg->yscale = 1.0f;
  bool stretch = readWord(view, at + offsetof(DataFileRecords::RoomBackground, stretch), what);
  int32_t width = 0, height = 0;
  // Stretching needs the hook to be set and to report a size. A 320 pixel wide background in a 640
  // wide room gets xscale 2.
  if (stretch && World_Hooks().backgroundSize && World_Hooks().backgroundSize(bg->index, &width, &height)) {
    bg->xscale = Room_StretchScale(roomWidth, width);
    bg->yscale = Room_StretchScale(roomHeight, height);
  }
}

// The view entry is read as 14 consecutive 32-bit words, the last at byte 52. The target surface
// is not among them and is left as it was.
void readView(DataView& view, uint32_t at, SRoomView* v) {
  const char* what = "room view";
  int32_t w[14];
  for (int i = 0; i < 14; ++i) w[i] = view.S32(at + 4ull * i, what);
  v->visible = w[0] != 0;
  v->x = w[1];
  v->y = w[2];
  v->width = w[3];
  v->height = w[4];
  v->portX = w[5];
  v->portY = w[6];
  v->portWidth = w[7];
  v->portHeight = w[8];
  v->angle = 0.0f;
  v->hborder = w[9];
  v->vborder = w[10];
  v->hspeed = w[11];
  v->vspeed = w[12];
  v->object = w[13];
}

}  // namespace

// A zero or negative size never reaches the division. For example, 640 over 256 gives 2.5.
float Room_StretchScale(int32_t roomSize, int32_t backgroundSize) {
  if (backgroundSize <= 0) return 1.0f;
  return static_cast<float>(roomSize) / static_cast<float>(backgroundSize);
}

// Takes the last id already in use: after setting 100, the next instance gets 101.
void Room_SetLastInstanceId(int32_t n) { gLastInstanceId = n; }
void Room_SetLastTileId(int32_t n) { gLastTileId = n; }
int32_t Room_GetLastInstanceId() { return gLastInstanceId; }
int32_t Room_GetLastTileId() { return gLastTileId; }
int32_t Room_NextInstanceId() { return ++gLastInstanceId; }
int32_t Room_NextTileId() { return ++gLastTileId; }

void* CRoomRecord::operator new(size_t size) { return MEM_ALLOC(size); }
void CRoomRecord::operator delete(void* p) { MEM_FREE(p); }

// The new record starts with a count of 1, which is the caller's reference, so no Retain is
// needed.
CRoomRecord* CRoomRecord::Create() { return new CRoomRecord(); }

// Reached through Release when the last reference goes. The entries hold plain values, so freeing
// the two arrays is enough.
CRoomRecord::~CRoomRecord() {
  MEM_FREE(instances);
  MEM_FREE(tiles);
}

CRoomRecord* CRoomRecord::Retain() {
  ++refCount;
  return this;
}

// The caller must not touch its pointer afterwards, since this may have been the last reference.
void CRoomRecord::Release() {
  if (--refCount <= 0) delete this;
}

// The caller must store the result in place of its old pointer. With two holders, the copy starts
// at 1 for the caller and the original drops to 1 for the other.
CRoomRecord* CRoomRecord::MakePrivate() {
  if (refCount <= 1) return this;
  CRoomRecord* copy = Create();
  copy->fileOffset = fileOffset;
  copy->instances = copyItems(instances, instanceCount);
  // The copy has no spare room, so the next append grows it.
  copy->instanceCount = copy->instanceCapacity = instanceCount;
  copy->tiles = copyItems(tiles, tileCount);
  copy->tileCount = copy->tileCapacity = tileCount;
  copy->instancesWithCode = instancesWithCode;
  Release();
  return copy;
}

// Does not update instancesWithCode; whoever adds an entry with creation code has to count it.
int32_t CRoomRecord::AddInstance(const RoomInstanceEntry& entry) {
  growFor(instances, instanceCount, instanceCapacity);
  instances[instanceCount] = entry;
  return instanceCount++;
}

int32_t CRoomRecord::AddTile(const RoomTileEntry& entry) {
  growFor(tiles, tileCount, tileCapacity);
  tiles[tileCount] = entry;
  return tileCount++;
}

// The room is cleared first, so a record that fails the size check leaves a reset room without a
// record. Damage found later leaves the room partly filled, and the false result is the only sign.
bool CRoom::LoadFromData(DataView& view, uint32_t at, int32_t formatVersion) {
  Clear();
  uint32_t size = formatVersion >= 6 ? sizeof(DataFileRecords::Room) : DataFileRecords::kRoomSizeBefore6;
  if (!view.Record(at, size, "room")) return false;
  const char* what = "room";
  record = CRoomRecord::Create();
  record->fileOffset = at;
  SetName(view.TextAt(at + offsetof(DataFileRecords::Room, nameText), "room name"));
  SetCaption(view.TextAt(at + offsetof(DataFileRecords::Room, captionText), "room caption"));
  room_width = view.S32(at + offsetof(DataFileRecords::Room, width), what);
  room_height = view.S32(at + offsetof(DataFileRecords::Room, height), what);
  room_speed = view.S32(at + offsetof(DataFileRecords::Room, speed), what);
  room_persistent = readWord(view, at + offsetof(DataFileRecords::Room, persistent), what);
  background_colour = view.S32(at + offsetof(DataFileRecords::Room, colour), what);
  background_showcolour = readWord(view, at + offsetof(DataFileRecords::Room, showColour), what);

  // Holds a code index or a text offset, depending on codeFromIndex.
  uint32_t codeWord = view.U32(at + offsetof(DataFileRecords::Room, creationCode), what);
  ownsCreationCode = true;
  if (codeFromIndex()) {
    SetCreationCodeText("");
    int32_t index = static_cast<int32_t>(codeWord);
    // A negative index, such as 0xFFFFFFFF read as -1, means the room has no creation code.
    if (index >= 0) creationCode = CCode::ConstructFromIndex(index, false);
  } else {
    SetCreationCodeText(view.Text(codeWord, "room creation code"));
    // Built from the room's own copy of the text; an empty text makes no code object.
    if (creationCodeText && *creationCodeText) creationCode = CCode::ConstructFromText(creationCodeText, false);
  }

  uint32_t flags = view.U32(at + offsetof(DataFileRecords::Room, flags), what);
  view_enabled = (flags & DataFileRecords::kRoomFlagViews) != 0;
  clearViewsWithWindowColour = (flags & DataFileRecords::kRoomFlagClearViews) != 0;
  // The stored bit has the opposite sense: a record without it does clear the display.
  clearDisplay = (flags & DataFileRecords::kRoomFlagNoClearDisplay) == 0;

  if (formatVersion >= 6) {
    usesPhysics = readWord(view, at + offsetof(DataFileRecords::Room, usesPhysics), what);
    // Gravity is stored as a float but kept as a whole number, and the physics world below is
    // given the whole number too.
    gravityX = Convert_RealToInt32(view.F32(at + offsetof(DataFileRecords::Room, gravityX), what));
    gravityY = Convert_RealToInt32(view.F32(at + offsetof(DataFileRecords::Room, gravityY), what));
    pixelsToMetres = view.F32(at + offsetof(DataFileRecords::Room, pixelsToMetres), what);
    if (usesPhysics) {
      const SWorldHooks& hooks = World_Hooks();
      // Needs the scale and the room speed, both read by now.
      physicsWorld = hooks.physicsCreate ? hooks.physicsCreate(pixelsToMetres, room_speed) : nullptr;
      if (hooks.physicsSetGravity)
        hooks.physicsSetGravity(physicsWorld, static_cast<float>(gravityX), static_cast<float>(gravityY));
    }
  }

  // A record may list more than 8 backgrounds or views; only the first 8 have a layer to go to.
  uint32_t count = 0;
  uint32_t list =
      readList(view, at + offsetof(DataFileRecords::Room, backgroundsOffset), ROOM_BACKGROUND_COUNT, "room backgrounds", &count);
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t entry = view.ListEntry(list, i, sizeof(DataFileRecords::RoomBackground), "room background");
    // A missing entry leaves its layer at the reset values and does not shift later ones: entry 3
    // always fills backgrounds[3].
    if (entry) readBackground(view, entry, &backgrounds[i], room_width, room_height);
  }
  list = readList(view, at + offsetof(DataFileRecords::Room, viewsOffset), ROOM_VIEW_COUNT, "room views", &count);
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t entry = view.ListEntry(list, i, sizeof(DataFileRecords::RoomView), "room view");
    if (entry) readView(view, entry, &views[i]);
  }

  list = readList(view, at + offsetof(DataFileRecords::Room, instancesOffset), -1, "room instances", &count);
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t entry = view.ListEntry(list, i, sizeof(RoomInstanceEntry), "room instance");
    // Skipped entries leave no gap, so an index in the record can be lower than the position in
    // the file's list.
    if (!entry) continue;
    RoomInstanceEntry e;
    // Works on a local copy, so replacing the code field does not alter the data file's bytes.
    std::memcpy(&e, view.Data() + entry, sizeof e);
    // The entry keeps the code-list position of its creation code from here on.
    e.creationCode = Code_Add(e.creationCode, false);
    if (hasText(Code_GetByIndex(e.creationCode))) ++record->instancesWithCode;
    record->AddInstance(e);
  }
  list = readList(view, at + offsetof(DataFileRecords::Room, tilesOffset), -1, "room tiles", &count);
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t entry = view.ListEntry(list, i, sizeof(RoomTileEntry), "room tile");
    if (!entry) continue;
    RoomTileEntry e;
    std::memcpy(&e, view.Data() + entry, sizeof e);
    record->AddTile(e);
  }
  // The loops merely stop when the view fails, so this one result covers every read above.
  return view.Ok();
}

void CRoom::CreateEmptyRecord() {
  Clear();
  record = CRoomRecord::Create();
}

int32_t CRoom::AddInstanceToRecord(float px, float py, int32_t object) {
  // Makes the record private before appending, so rooms already built from this resource keep
  // their old entries.
  record = record ? record->MakePrivate() : CRoomRecord::Create();
  RoomInstanceEntry e{};
  e.x = Convert_RealToInt32(px);
  e.y = Convert_RealToInt32(py);
  e.object = object;
  e.id = Room_NextInstanceId();
  // Without code, the entry leaves instancesWithCode correct as it is.
  e.creationCode = -1;
  e.xscale = 1.0f;
  e.yscale = 1.0f;
  e.colour = 0xFFFFFFFFu;
  e.rotation = 0.0f;
  record->AddInstance(e);
  return e.id;
}

int32_t CRoom::AddTileToRecord(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                               float px, float py, float depth, float xscale, float yscale, uint32_t colour) {
  record = record ? record->MakePrivate() : CRoomRecord::Create();
  RoomTileEntry e{};
  e.x = Convert_RealToInt32(px);
  e.y = Convert_RealToInt32(py);
  e.background = background;
  e.left = left;
  e.top = top;
  e.width = width;
  e.height = height;
  // Depth becomes a whole number like the position, while the scales keep their fractions.
  e.depth = Convert_RealToInt32(depth);
  e.id = Room_NextTileId();
  e.xscale = xscale;
  e.yscale = yscale;
  e.colour = colour;
  record->AddTile(e);
  return e.id;
}
