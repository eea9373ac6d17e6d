// Instances: the live entities of a room. Fields and defaults, the motion fields kept in step, the lazy
// bounding box and the collision tests, path following, two-phase object changes, the saved-game
// record, the physics fixture built from the object's shape, and the program-wide instance id hash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/core/Platform/Hash.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Platform/SLinkedList.h"

class CObject;
class CCode;
class CVariableList;
class CPhysicsObject;
class CPhysicsWorld;
class CSkeletonInstance;
class IBuffer;
struct SPhysicsFixtureDesc;

// The counts of destroy marks, of id changes and of solid flag changes (see Instance_DestroyMarks,
// Instance_IdChanges and Instance_SolidChanges), owned and moved by Instance.cpp; read inline, so that a
// query checking them makes no call.
struct SInstanceWords {
  uint64_t destroyMarks;
  uint64_t idChanges;
  uint64_t solidChanges;
};
extern SInstanceWords gInstanceWords;

inline constexpr int32_t INSTANCE_ALARM_COUNT = 12;
// Buckets of the instance id hash.
inline constexpr int32_t INSTANCE_HASH_BUCKETS = 512;
// The message of a saved instance whose value count differs from the game's slot count.
inline constexpr const char* INSTANCE_VARIABLE_MISMATCH =
    "WARNING! game_load variable mismatch - unpredictable results!\n";

// Path end actions.
inline constexpr int32_t PATH_END_STOP = 0;
inline constexpr int32_t PATH_END_RESTART = 1;
inline constexpr int32_t PATH_END_CONTINUE = 2;
inline constexpr int32_t PATH_END_REVERSE = 3;

// A bounding box in whole pixels, edges inclusive.
struct SInstanceBox {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// What an instance keeps while it follows a path or a time line, which most instances never do: made
// on the first write through EditTrack, read through Track (these defaults while there is none).
struct SInstanceTrack {
  float path_position = 0.0f;
  float path_positionprevious = 0.0f;
  float path_speed = 0.0f;
  float path_scale = 1.0f;
  float path_orientation = 0.0f;
  int32_t path_endaction = PATH_END_STOP;
  float pathStartX = 0.0f;
  float pathStartY = 0.0f;
  float timeline_position = 0.0f;
  float timeline_speed = 1.0f;
  int32_t timeline_index = -1;
};
inline constexpr SInstanceTrack INSTANCE_TRACK_DEFAULTS{};

// What few instances have, kept apart from the record (CInstance::rare): a physics body, a skeleton
// state, a creation code, a pending object change, alarms, a path or time line, slots. Made on the first
// write of any of them, freed with the record.
struct SInstanceRare {
  CPhysicsObject* physicsBody = nullptr;
  CSkeletonInstance* skeleton = nullptr;
  CCode* creationCode = nullptr;
  CObject* previousObject = nullptr;
  // The alarms, made when one is first set to anything but -1 (most instances never set one); null
  // while every alarm is -1.
  int32_t* alarms = nullptr;
  SInstanceTrack* track = nullptr;  // see Track
  SValue* slots = nullptr;          // slot count values when the game's code is compiled
  int32_t slotCount = 0;
};

class CInstance {
 public:
  // Zeroes every field, sets the object (SetObject), then the defaults. Variables: a zeroed slot array
  // when the slot count is positive, else an empty variable list. The creation serial is the step
  // counter's current value.
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
  // The same for a caller that has looked the object up: `found` is the object of objectIndex (not -1),
  // or null when there is none.
  CInstance(float x, float y, int32_t id, int32_t objectIndex, CObject* found, bool addToLists);
  // Runs Cleanup when it has not run yet.
  ~CInstance();
  // Records made this many later are fetched for writing when one is made.
  static constexpr size_t kRecordPrefetchAhead = 4;
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;
  // Instances live in the tracking allocator's small-block pool (counted, without a block header). Not
  // cleared: the constructor gives every field its value.
  static void* operator new(size_t size) {
    if (size != sizeof(CInstance)) return MemoryManager::AllocateSmall(size, false);
    MemoryManager::PrefetchCarveAhead<sizeof(CInstance)>(kRecordPrefetchAhead);
    return MemoryManager::AllocateSmallOf<sizeof(CInstance)>();
  }
  static void operator delete(void* p, size_t size) {
    if (size == sizeof(CInstance))
      MemoryManager::ReleaseSmallOf<sizeof(CInstance)>(p);
    else
      MemoryManager::ReleaseSmall(p, size);
  }

  // Leaves the old object's lists; stores the index (-1 becomes 0) and looks the object up; when it
  // exists, optionally joins its lists and takes mask, depth, solid, visible, persistent and sprite.
  void SetObject(int32_t objectIndex, bool addToLists);
  // Copies every field of the source except the creation serial, destroy-event-done, created, physics
  // body, previous object and list links; clears carried over. Variables are copied deeply.
  void CopyFrom(const CInstance* source, bool addToLists);
  // Leaves the object's lists, destroys the physics body, frees the variables and the skeleton state.
  void Cleanup();
  // Deletes a record that is in no room list: it leaves the id hash (Instance_RemoveFromHash), runs
  // Cleanup and is freed, in one pass (a sweep deletes many records one after another).
  static void Delete(CInstance* instance);
  // instance_change, first phase: queues the object change and the depth change, remembers the old
  // object, takes the new one's fields without touching any list.
  void ChangeObject(int32_t objectIndex);
  // The object whose lists hold the instance while it is listed: the one a pending object change left,
  // else its own. Activation uses it to leave and rejoin the lists.
  CObject* ListedObject() const {
    CObject* previous = PreviousObject();
    return previous ? previous : object;
  }
  // Second phase, at the frame's deferred step: leaves the previous object's lists, joins the new
  // object's, and (unless deactivated) is re-sorted into the room's list by depth.
  void ApplyObjectChange();

  // Setters; each marks the box dirty only when the value changes.
  void SetPosition(float newX, float newY);
  void SetImageXScale(float scale);
  void SetImageYScale(float scale);
  void SetImageAngle(float angle);
  void SetMaskIndex(int32_t index);
  // Stores the index (box always dirty), makes the skeleton state when needed, and resets an
  // image_index at or past the frame count to 0.
  void SetSpriteIndex(int32_t index);
  // The sprite's frame count (the animation's for a skeleton sprite); 0 without sprite, found without a
  // look-up (the frame's animation step asks it of every instance).
  int32_t GetImageNumber() { return sprite_index < 0 ? 0 : spriteImageNumber(); }
  // The skeleton state, made on first use for a skeleton sprite; null otherwise.
  CSkeletonInstance* GetSkeleton();
  // Alarms 0..11; -1 is off. Outside 0..11: -1, and setting does nothing.
  int32_t GetAlarm(int32_t i) const;
  void SetAlarm(int32_t i, int32_t value);
  void SetPathPosition(float position);
  void SetPathPositionPrevious(float position);
  void SetPathSpeed(float speed) { EditTrack().path_speed = speed; }
  void SetDepth(float value) { depth = value; }
  // Sets the solid flag, counting a change in Instance_SolidChanges.
  void SetSolid(bool value) {
    if (solid == value) return;
    solid = value;
    ++gInstanceWords.solidChanges;
  }

  // Motion: single-precision fields computed in double precision.
  void SetDirection(float d);
  void SetSpeed(float s);
  void SetHSpeed(float h);
  void SetVSpeed(float v);
  void AddMotion(float dir, float s);
  void ApplyFrictionGravity();
  void ComputeHVSpeed();
  void ComputeDirectionSpeed();

  // Starts a path (negative path: path_end). path_start passes scale 1, orientation 0 and
  // relative = not absolute.
  void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
  // One step along the path; true when its end was passed with a non-zero speed.
  bool UpdatePath();

  // The collision sprite: mask_index when 0 or more, else sprite_index.
  int32_t CollisionSprite() const { return mask_index >= 0 ? mask_index : sprite_index; }
  // Recomputes the box from the collision sprite, position, scales and angle; clears the dirty flag.
  // Edges are held to +-2^30 (a position beyond, an infinite one included, pins the box at that side);
  // when an edge comes out NaN (a NaN position, scale or angle) the box stays as it was.
  void ComputeBoundingBox();
  // The box, recomputed first when dirty (a skeleton's bounding attachments take precedence).
  const SInstanceBox& GetBoundingBox();
  // Marks the box for recomputing; a clean box that turns dirty is noted in the watched journal.
  void MarkBoxDirty() {
    if (!bboxDirty) noteBoxChange();
  }
  bool CollisionPoint(float px, float py, bool usePrecise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool usePrecise);
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool usePrecise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool usePrecise);
  bool CollisionInstance(CInstance* other, bool usePrecise);

  // The saved-game record (typed buffer values; see the instance record of saved games).
  void Serialise(IBuffer* buffer);
  // Reads the record; joins the object's lists when not deactivated and addToLists is set. Saved
  // slot values beyond the slot count are read and dropped.
  void Deserialise(IBuffer* buffer, bool addToLists);

  // Fills the fixture description from the object's shape for a world of scale k (metres per pixel);
  // false (and the reports of the shape checks) when no fixture can be built.
  bool BuildPhysicsFixture(float k, SPhysicsFixtureDesc* out) const;
  // Builds and binds the fixture when the object uses physics, the sprite exists and there is a world.
  void CreatePhysicsFixture(CPhysicsWorld* world);
  // Destroys the current body in the world, then CreatePhysicsFixture when the object uses physics.
  void RebuildPhysicsBody(CPhysicsWorld* world);

  // Fields the frame's walks read for every instance come first, within two cache lines.
  // The first 32 bytes (in one cache line, see below) hold what a script's visit reads and writes: the
  // position, the box's dirty flag that a store of it tests, and the variable list, beside the room
  // list's forward link (prev, with the fields the drawing walks read, is in the next 96 bytes). The
  // rest of the 32 bytes holds small fields no walk reads.
  CInstance* next = nullptr;
  CVariableList* variables = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  bool bboxDirty = true;
  bool timeline_loop = false;
  bool outsideRoom = false;

 private:
  bool cleanedUp = false;

 public:
  // Where the lists of the object it is listed under hold it, as that object's AddInstance noted: its
  // node in the own list when that is its only node, else a tagged block of its nodes (the own list's,
  // then those of the all-lists up the parent chain that keep nodes of their own, in that order; see
  // Object_DropListing). Good while the objects' list epoch is still listEpoch (Object_ListEpoch); null
  // while unknown, and leaving the lists then searches them (listNodes lies further on).
  uint32_t listEpoch = 0;
  CObject* object = nullptr;
  float xprevious = 0.0f;
  float yprevious = 0.0f;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  float friction = 0.0f;
  float gravity = 0.0f;
  int32_t path_index = -1;
  int32_t sprite_index = -1;  // written through setSpriteField only (the count of sprite holders)
  float image_index = 0.0f;
  float image_speed = 1.0f;
  CInstance* prev = nullptr;  // the room list's back link, which the drawing walks follow
  float image_xscale = 1.0f;
  float image_yscale = 1.0f;
  // From here to the flags below, 32 bytes on a 32-byte step of the record: what a room start reads of
  // every new instance lies in one cache line (the pool's slabs start on a cache line, and while the
  // record's size is a multiple of 32 bytes each record starts on a 32-byte step of one).
  float depth = 0.0f;
  int32_t id = 0;
  int32_t object_index = 0;
  bool visible = false;
  // Written only through Instance_MarkDestroyed (so the frame sweeps it away) and Instance_SetDeactivated:
  // the id table keeps whether each id's instance is live beside it.
  bool destroyed = false;
  bool deactivated = false;
  bool timeline_running = false;
  uint64_t creationSerial = 0;
  // Written through SetSolid, or by the object's fields with the change counted: the queries' grid over the
  // solid instances is made again when any instance's flag changes.
  bool solid = false;
  bool persistent = false;
  bool destroyEventDone = false;
  bool carriedOver = false;
  bool created = false;
  bool precise = false;
  // When the game's code is not compiled the variables live in a list, made when first asked for
  // (VariableList); keepsList says the instance is of that kind.
  bool keepsList = false;

  // What few instances have (see SInstanceRare), then what drawing and collisions read.
 private:
  SInstanceRare* rare = nullptr;

 public:
  float image_angle = 0.0f;
  float image_alpha = 1.0f;
  uint32_t image_blend = 0xFFFFFF;
  int32_t mask_index = -1;
  float xstart = 0.0f;
  float ystart = 0.0f;
  float direction = 0.0f;
  float speed = 0.0f;
  float gravity_direction = 270.0f;
  float sortedDepth = 0.0f;
  SInstanceBox bbox = {0, 0, 0, 0};
  void* listNodes = nullptr;  // see listEpoch
  // The nodes the instance lends the id hash (Instance_AddToHash) and its object's own list (see
  // CObject::instances), free while their value is null: an instance listed once in each takes no node
  // of the pool for either.
  Hash<CInstance>::Node idNode = {};
  SLinkedList<CInstance>::Node ownNode = {};

  // The path and time-line state (the defaults while the instance has none of its own).
  const SInstanceTrack& Track() const { return rare && rare->track ? *rare->track : INSTANCE_TRACK_DEFAULTS; }
  // The same for writing: made, with the defaults, when the instance has none yet.
  SInstanceTrack& EditTrack() { return rare && rare->track ? *rare->track : makeTrack(); }
  // Whether the instance has a path and time-line state of its own.
  bool HasTrack() const { return rare && rare->track; }

  // The variable list, made on first use; null when the variables live in slots.
  CVariableList* VariableList();
  // The slot values when the game's code is compiled (null otherwise), and their count.
  SValue* Slots() const { return rare ? rare->slots : nullptr; }
  int32_t SlotCount() const { return rare ? rare->slotCount : 0; }
  // The physics body bound to the instance, or null; setting one binds it (not destroying the old one).
  CPhysicsObject* PhysicsBody() const { return rare ? rare->physicsBody : nullptr; }
  void SetPhysicsBody(CPhysicsObject* body) {
    if (body || rare) editRare().physicsBody = body;
  }
  // The skeleton state when there is one (GetSkeleton makes it); setting one does not free the old one.
  CSkeletonInstance* Skeleton() const { return rare ? rare->skeleton : nullptr; }
  void SetSkeleton(CSkeletonInstance* state) {
    if (state || rare) editRare().skeleton = state;
  }
  // The room's instance creation code the instance runs at its room's start (not owned), or null.
  CCode* CreationCode() const { return rare ? rare->creationCode : nullptr; }
  void SetCreationCode(CCode* code) {
    if (code || rare) editRare().creationCode = code;
  }
  // The object a pending object change left (see ChangeObject), or null.
  CObject* PreviousObject() const { return rare ? rare->previousObject : nullptr; }
  void SetPreviousObject(CObject* previous) {
    if (previous || rare) editRare().previousObject = previous;
  }

 private:
  SInstanceRare& editRare() { return rare ? *rare : makeRare(); }
  SInstanceRare& makeRare();
  void freeRare();
  SInstanceTrack& makeTrack();
  void copyAlarms(const CInstance* source);
  void freeAlarms();
  // Takes the object's mask, depth, solid flag, visibility, persistence and sprite. The solid flag is
  // written as a new record's (which joins the room's list afterwards, moving the list's version): a
  // caller changing a record that may be listed counts the change (countSolidChange).
  void takeObjectFields();
  void countSolidChange(bool wasSolid) {
    if (solid != wasSolid) ++gInstanceWords.solidChanges;
  }
  void takeSprite(int32_t index, bool resetWithoutSprite);
  void setSpriteField(int32_t index);
  int32_t spriteImageNumber();
  void freeVariables();
  void cleanUp();
  void leaveHash();
  void copyVariables(const CInstance* source);
  bool prepareCollisionBox();
  void noteBoxChange();
  bool skeletonTest(CInstance* other, bool fromOther, bool usePrecise);
};

static_assert(sizeof(CInstance) % 64 == 0, "records start on cache lines of their slab");

// A hint for the walks over a room's list: records made one after another lie one after another in
// their pool, and the list keeps the order they were made in unless depths differ, so the record
// `ahead` places further on in memory is likely one the walk reaches soon. Its front fields (the ones
// the walks read) are fetched, never read: a wrong guess costs cache lines, nothing else.
inline constexpr ptrdiff_t INSTANCE_PREFETCH_AHEAD = 24;  // records ahead of a walk, measured best
inline void Instance_PrefetchAhead(const CInstance* instance, ptrdiff_t ahead) {
  uintptr_t at = reinterpret_cast<uintptr_t>(instance) +
                 static_cast<uintptr_t>(ahead * static_cast<ptrdiff_t>(sizeof(CInstance)));
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 127));
}

// Starts fetching the fields a room start reads and writes of each new instance (object, destroyed,
// carried-over and created flags), which share one cache line.
inline void Instance_PrefetchState(const CInstance* instance) {
  MemoryManager::PrefetchForWrite(&instance->depth);
}

// While a journal is set, every instance whose clean box turns dirty is appended to it (the collision
// dispatcher's broad phase keeps its index current this way); null stops the watch.
void Instance_WatchBoxChanges(std::vector<CInstance*>* journal);
// The box-change log the instance query grids read: once started, every instance whose clean box turns
// dirty is appended; a log grown past its bound is emptied and its epoch advances.
void Instance_StartBoxLog();
const std::vector<CInstance*>& Instance_BoxLog();
uint64_t Instance_BoxLogEpoch();

// How an instance reaches the frame's deferred lists and the room's instance list. Each entry may be
// null (then nothing happens); the frame and the room put their routines here.
struct SInstanceHooks {
  void (*deferObjectChange)(CInstance* instance);  // the frame's object-change list
  void (*deferDepthChange)(CInstance* instance);   // the frame's depth-change list
  void (*resortInRoom)(CInstance* instance);       // out of the room's active list and back by depth
  // Walks the instances kept outside the id hash (room objects of persistent rooms, carried-over ones).
  void (*forEachStoredInstance)(bool (*visit)(CInstance* instance, void* context), void* context);
};
// Puts hooks in place (copied); null clears them all.
void Instance_SetHooks(const SInstanceHooks* hooks);

// The number of variable slots of an instance when the game's code is compiled (0: variable lists).
void Instance_SetSlotCount(int32_t count);

// The process-wide step counter behind creation serials. A pass takes the current value and adds one;
// it visits only instances whose serial is not greater than the value it took.
// Marks the instance destroyed (to be deleted by the room's next sweep) and counts the mark.
void Instance_MarkDestroyed(CInstance* instance);
// Sets or clears the instance's deactivated flag (nothing else: the lists are the activation's to move).
void Instance_SetDeactivated(CInstance* instance, bool deactivated);
// Counts the instances marked destroyed so far (by Instance_MarkDestroyed, a copy or a saved record);
// a room whose last sweep saw the same count has nothing to delete.
inline uint64_t Instance_DestroyMarks() { return gInstanceWords.destroyMarks; }
// How many instance records are alive with a sprite_index of 0 or more (in any room, active or not, or
// outside every room). While it is 0 and no object has a draw event, drawing the instances draws nothing.
int64_t Instance_SpriteHolders();
uint64_t Instance_CurrentSerial();
uint64_t Instance_TakeSerial();

// The instance id hash (512 buckets, made at program load): every instance of the current room,
// active or not. Instances enter and leave it only through Instance_AddToHash and
// Instance_RemoveFromHash, which keep the direct id index beside it.
Hash<CInstance>* Instance_Hash();
void Instance_AddToHash(CInstance* instance);
// Makes room in the id index for `count` more ids (a room about to place that many instances).
void Instance_ReserveIds(int32_t count);
// Removes the instance's id entry (the first node holding this instance).
void Instance_RemoveFromHash(CInstance* instance);
// Counts the changes that can make looking an id up give another instance than before: a node leaving
// the hash, the hash emptied, an id added while it is already there. An instance added with an id new
// to the hash is what looking that id up gives for as long as this count stays the same.
inline uint64_t Instance_IdChanges() { return gInstanceWords.idChanges; }
// Counts the changes of any instance's solid flag (each SetSolid that changed it).
inline uint64_t Instance_SolidChanges() { return gInstanceWords.solidChanges; }
// Where the id changes and the destroy marks are kept (the words never move), for code below the world
// that keeps what an id's lookup gave while both stay.
const uint64_t* Instance_IdChangesWord();
const uint64_t* Instance_DestroyMarksWord();
// Deletes every instance of the hash (each through Cleanup) and empties it.
void Instance_FreeAll();

// The temporary instance that library initialisation code runs with: at 0, 0 with id 0 and object 0,
// outside the room (in no list and not in the id hash); and its deletion.
CInstance* Instance_CreateTemporary();
void Instance_DestroyTemporary(CInstance* instance);

// Called by Object_Delete: every instance of the object's own list, of the hash and of the stored-instance
// walk whose object or previous object is this one drops the pointer (the object index is kept).
void Instance_ForgetObject(const CObject* object);
