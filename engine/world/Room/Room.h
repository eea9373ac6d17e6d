// Rooms: a level's size, speed, caption, colours, 8 background layers, 8 views, tiles, creation code,
// physics settings and the instances that live in it. A CRoom is either a room resource of the room
// table (built from a ROOM record or made at run time) or the current room, built from a resource when
// the game enters it. The active list keeps instances in ascending sorted depth (equal depths in
// insertion order), so drawing and dispatch never sort.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/DataView/DataFileRecords.h"
#include "engine/core/DataView/DataView.h"

class CCode;
class CInstance;
class CInstanceQueryGrid;
class CObject;
class CPhysicsWorld;
class IBuffer;

inline constexpr int32_t ROOM_BACKGROUND_COUNT = 8;
inline constexpr int32_t ROOM_VIEW_COUNT = 8;
// The tile array grows by this many tiles when full.
inline constexpr int32_t ROOM_TILE_GROWTH = 10;

// A room keeps its instance and tile entries as the ROOM record lays them out; once loaded, an instance's
// creationCode holds a position in the code list (-1 none).
using RoomInstanceEntry = DataFileRecords::Instance;
using RoomTileEntry = DataFileRecords::Tile;

struct SRoomBackground {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  float x = 0.0f, y = 0.0f;
  bool tileHorizontally = true, tileVertically = true;
  float hspeed = 0.0f, vspeed = 0.0f;
  float xscale = 1.0f, yscale = 1.0f;
  int32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
};

struct SRoomView {
  bool visible = false;
  int32_t x = 0, y = 0, width = 640, height = 480;                  // in the room
  int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;  // on the window
  float angle = 0.0f;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t object = -1;   // the followed object or instance
  int32_t surface = -1;  // target surface; -1 the window. Set only when the view is made.
};

// A tile; foreground tiles have a negative depth.
struct STile {
  float x, y;
  int32_t background;
  int32_t left, top, width, height;
  float depth;
  int32_t id;
  float xscale, yscale;
  int32_t blend;
  float alpha;
  bool visible;
};

// The instance and tile entries a room resource was made from. Shared, reference counted, by the rooms
// built from the resource; copied before a change while it is shared, so rooms never see each other's
// additions.
class CRoomRecord {
 public:
  static CRoomRecord* Create();
  CRoomRecord* Retain();
  void Release();
  // This record when only one holder has it, else a private copy (the caller's reference moves to it).
  CRoomRecord* MakePrivate();
  // Appends an entry, growing the arrays; returns its index.
  int32_t AddInstance(const RoomInstanceEntry& entry);
  int32_t AddTile(const RoomTileEntry& entry);

  static void* operator new(size_t size);
  static void operator delete(void* p);

  int32_t refCount = 1;
  uint32_t fileOffset = 0;  // the ROOM record in the data file; 0 for a record made at run time
  RoomInstanceEntry* instances = nullptr;
  int32_t instanceCount = 0;
  int32_t instanceCapacity = 0;
  RoomTileEntry* tiles = nullptr;
  int32_t tileCount = 0;
  int32_t tileCapacity = 0;
  // Entries whose creation code has text: without any, entering the room runs no instance creation
  // code and need not visit the code objects.
  int32_t instancesWithCode = 0;

 private:
  CRoomRecord() = default;
  ~CRoomRecord();
};

class CRoom {
 public:
  // Empty lists, 8 backgrounds and 8 views (each view's target surface -1), then Clear.
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // The reset values; drops the caption and creation code text; deletes every active and inactive
  // instance; frees the new-instance ids, the tiles and the record.
  void Clear();
  // Fills a room resource from its ROOM record at a file offset of the view, read by the data's format
  // version. Every count and offset is checked; false (the view records why) for a damaged record.
  bool LoadFromData(DataView& view, uint32_t recordOffset, int32_t formatVersion);
  // Builds this room from a resource: its settings, its record, copies of its instances and, with
  // fromRecord, the instances and tiles of its record (instance ids collected in newInstanceIds).
  void CreateFromResource(CRoom* resource, bool fromRecord);
  // Frees the new-instance ids.
  void ClearNewInstances();
  // room_add: an empty record (no instances, no tiles) and the reset settings.
  void CreateEmptyRecord();
  // room_instance_add: appends an entry with the next instance id, the position truncated, no creation
  // code, scales 1, colour 0xFFFFFFFF, rotation 0; returns the id.
  int32_t AddInstanceToRecord(float x, float y, int32_t object);
  // room_tile_add: appends a tile entry with the next tile id; returns the id.
  int32_t AddTileToRecord(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                          float y, float depth, float xscale, float yscale, uint32_t colour);

  // A new instance with the next instance id, in its object's lists, the active list and the id hash,
  // with its physics fixture. No event runs.
  CInstance* CreateInstance(float x, float y, int32_t object);
  // The same for an object the caller has looked up: `found` is the object of index `object` (not -1).
  CInstance* CreateInstance(float x, float y, int32_t object, CObject* found);
  // Removes the instance from the id hash and from its list, cleans it up and frees it.
  void DeleteInstance(CInstance* instance);
  // Deletes every active instance marked destroyed (dropped from the frame's depth-change list first).
  void DestroyMarkedInstances();
  // The same, skipping the walk when no instance was marked destroyed since this room's last sweep.
  void DestroyMarkedInstancesIfAny();
  void DeleteAllInstances();
  void DeleteAllInactive();
  // Moves reactivated instances back into the active list (and their object's lists), then newly
  // deactivated ones to the tail of the inactive list (out of their object's lists).
  void ApplyActivations();
  // Inserts into the active list after every instance of lower or equal depth; records the sorted depth.
  void AddToDepthList(CInstance* instance);
  // Unlinks from the active list (nothing when it is not there).
  void RemoveFromDepthList(CInstance* instance);
  // Appends to the tail of the inactive list.
  void AddToInactiveList(CInstance* instance);
  // Each background moves by its speeds, visible or not.
  void ScrollBackgrounds();
  // Copy the text, or free it for null.
  void SetCaption(const char* text);
  void SetCreationCodeText(const char* text);
  void SetName(const char* text);

  // The saved-game record. Save reports the fatal physics error for a room with physics and writes all
  // the same. Load reads into a fresh room; false when the buffer ran out.
  void Save(IBuffer* buffer);
  bool Load(IBuffer* buffer, bool registerInstances);
  // Destroys the physics world, frees the texts, clears the room.
  void Free();

  // Tiles (the tile built-ins use them through the current room).
  int32_t AddTile(const STile& tile);
  int32_t FindTile(int32_t id);
  int32_t FindTileAt(float x, float y, bool foreground);
  void DeleteTilesAt(float x, float y, bool foreground);
  void DeleteTile(int32_t index);
  int32_t FindTileInLayer(float depth, float x, float y) const;
  void HideTileLayer(float depth);
  void ShowTileLayer(float depth);
  void ShiftTileLayer(float depth, float dx, float dy);
  void SetTileLayerDepth(float depth, float newDepth);
  void DeleteTileLayer(float depth);
  void DeleteTileLayerAt(float depth, float x, float y);
  void SortTiles();
  void ClearTiles();

  int32_t lastFoundTile = -1;
  CRoom* self = this;
  char* room_caption = nullptr;
  int32_t room_speed = 30;
  int32_t room_width = 640;
  int32_t room_height = 480;
  bool room_persistent = false;
  int32_t background_colour = 0xC0C0C0;
  bool background_showcolour = true;
  SRoomBackground backgrounds[ROOM_BACKGROUND_COUNT];
  bool view_enabled = false;
  bool clearViewsWithWindowColour = false;  // with views on, the window is cleared before the views
  bool clearDisplay = false;                // the pre-draw step clears the display
  SRoomView views[ROOM_VIEW_COUNT];
  char* creationCodeText = nullptr;
  CCode* creationCode = nullptr;
  bool usesPhysics = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0.0f;
  CInstance* activeFirst = nullptr;
  CInstance* activeLast = nullptr;
  int32_t activeCount = 0;
  CInstance* inactiveFirst = nullptr;
  CInstance* inactiveLast = nullptr;
  int32_t inactiveCount = 0;
  uint64_t listChanges = 0;  // grows with every change of the active or inactive list
  std::unique_ptr<CInstanceQueryGrid> queryGrid;  // the queries' grid over the active list, made on demand
  // The solid queries' grid over the active list's solid instances, made on demand; its version is
  // listChanges + Instance_SolidChanges() (both only grow, so the sum moves when either does). Beside it,
  // the listChanges it was made at and the solid queries asked since.
  std::unique_ptr<CInstanceQueryGrid> solidGrid;
  uint64_t solidGridList = 0;
  uint32_t solidGridAsked = 0;
  int32_t* newInstanceIds = nullptr;
  // Beside each id, the instance made for it: what looking the id up gives as long as
  // Instance_IdChanges() has not moved since newInstanceIdChanges (taken before the first was made).
  CInstance** newInstances = nullptr;
  uint64_t newInstanceIdChanges = 0;
  int32_t newInstanceCount = 0;
  int32_t newInstanceCapacity = 0;  // grows by doubling
  uint64_t sweptMarks = 0;          // Instance_DestroyMarks() when the last sweep began
  CRoomRecord* record = nullptr;  // the source record, shared with the resource
  CPhysicsWorld* physicsWorld = nullptr;
  int32_t tileCount = 0;
  int32_t tileCapacity = 0;
  STile* tiles = nullptr;
  char* name = nullptr;

 private:
  bool ownsCreationCode = false;  // resources own their code; rooms built from them share it
  void clearSettings();
  void deleteList(CInstance*& first, CInstance*& last, int32_t& count);
  CInstance* deleteMarkedRun(CInstance* first, bool forget);
  void buildFromRecord();
  void copyInstancesOf(const CRoom* resource);
  void appendNewInstance(CInstance* instance);
  // Room for count entries in newInstanceIds and newInstances (a record's instances, known before they
  // are made).
  void reserveNewInstances(int32_t count);
  void removeTileAt(int32_t index);
  void reserveTiles(int32_t count);
};

// What a room asks of the frame: an instance about to be deleted leaves the frame's deferred lists, and
// whether those lists hold any instance at all (deleting instances adds none, so a sweep asks once and
// skips the first for every record while they are empty). A null entry does nothing; without the
// second, every record is handed to the first.
struct SRoomHooks {
  void (*forgetInstance)(CInstance* instance);
  bool (*holdsDeferred)();
};
// Puts the hooks in place (copied); null clears them.
void Room_SetHooks(const SRoomHooks* hooks);

// The scale that stretches a background of backgroundSize pixels over roomSize pixels; 1 when the
// background has no size.
float Room_StretchScale(int32_t roomSize, int32_t backgroundSize);

// The process-wide id counters, set from the data file's header; each new instance or tile takes the
// next value.
void Room_SetLastInstanceId(int32_t n);
void Room_SetLastTileId(int32_t n);
int32_t Room_GetLastInstanceId();
int32_t Room_GetLastTileId();
// Advances a counter and returns the new id.
int32_t Room_NextInstanceId();
int32_t Room_NextTileId();
