// Objects: the classes of game entities (default sprite, mask, depth and flags, a parent, the event
// handlers, the physics properties) and the program-wide object table read from the OBJT chunk.
// Each object keeps two lists of live, active instances: its own, and those of itself and every
// descendant. Until an object has a child the second holds what the first does, so it follows the
// first and shares its nodes; it takes nodes of its own when a child is linked. The parent relation has no cycle: the loader refuses one and `Object_SetParent` never
// makes one (`CObject::SetParent` leaves that check to its caller).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/DataView/DataFileRecords.h"
#include "engine/core/DataView/DataView.h"
#include "engine/core/Platform/Hash.h"
#include "engine/core/Platform/SLinkedList.h"
#include "engine/world/Object/Object_Access.h"

class CEvent;
class CInstance;

// Event types an object keeps handlers for (0..11) and the collision type, whose number is an object.
inline constexpr int32_t OBJECT_EVENT_TYPE_COUNT = 12;
inline constexpr int32_t OBJECT_EVENT_COLLISION = 4;
// Bits of CObject::flags.
inline constexpr uint32_t OBJECT_FLAG_SOLID = 1u;
inline constexpr uint32_t OBJECT_FLAG_VISIBLE = 2u;
inline constexpr uint32_t OBJECT_FLAG_PERSISTENT = 4u;
// The parent index the data file writes for "no parent"; any negative index means none.
inline constexpr int32_t OBJECT_NO_PARENT = -100;
// Buckets of the object table (bucket = index AND 511).
inline constexpr int32_t OBJECT_TABLE_BUCKETS = 512;

// An OBJT record's layout is DataFileRecords::Object (engine/core/DataView/DataFileRecords.h).

// A physics shape point of an object, as stored in the file.
struct SObjectPoint {
  float x;
  float y;
};
static_assert(sizeof(SObjectPoint) == 8, "OBJT shape point layout");

// The handlers of one event type, indexed by event number; a slot may be null.
struct SObjectEventList {
  int32_t count = 0;
  CEvent** events = nullptr;
};

class CInstanceQueryGrid;

class CObject {
 public:
  // Empty lists and events, the reset defaults of Clear, the index; no parent object.
  explicit CObject(int32_t index);
  // Clear, then both instance lists emptied.
  ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  // Objects live in tracked memory.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Flags visible only, sprite, parent and mask -1, depth 0, no parent object, no name, no events,
  // both instance lists emptied. The physics fields are left as they are.
  void Clear();
  // Clear, then reads the OBJT record at a file offset (fields by the data's format version; every
  // count and offset checked inside [recordOffset, end) or the whole data). False when the view failed.
  bool Load(DataView& view, uint32_t recordOffset, uint64_t end, int32_t formatVersion);
  // Frees the old name; copies the new one unless it is null or empty (then no name).
  void SetName(const char* text);
  // Compiles every present event in type then number order; false at the first failure.
  bool CompileEvents();

  // The handler in the slot (no parent search); null when missing or its code text is not set.
  CEvent* GetEvent(int32_t type, int32_t number) const;
  // The handler that instances of this object run for (type, number): this object's chain first, then
  // for a collision with an existing object, the chain again for each ancestor of that object.
  CEvent* FindEvent(int32_t type, int32_t number) const;
  // Whether this object or an ancestor has the handler (first step of FindEvent only).
  bool HasEvent(int32_t type, int32_t number) const;
  // True when index is this object's parent, grandparent and so on.
  bool IsAncestor(int32_t index) const;
  // Sets the parent index and pointer (looked up for indices 0 to 999999). The caller checks cycles
  // (Object_SetParent does); a negative index clears the parent.
  void SetParent(int32_t parentIndex);
  // The event list slot for (type, number), grown with null slots as needed; null for bad numbers.
  CEvent** EventSlot(int32_t type, int32_t number);

  // Appends to the own list, then to the all list of this object and each object up the parent chain;
  // the instance notes where (CInstance::listNodes).
  void AddInstance(CInstance* instance);
  // Removes the first matching node from the own list and from each all list up the parent chain: the
  // nodes the instance noted when they are still good (constant time for any list length), else found
  // by a search.
  void RemoveInstance(CInstance* instance);
  // Frees the nodes of both lists.
  void ClearInstanceLists();

  bool GetSolid() const { return (flags & OBJECT_FLAG_SOLID) != 0; }
  bool GetVisible() const { return (flags & OBJECT_FLAG_VISIBLE) != 0; }
  bool GetPersistent() const { return (flags & OBJECT_FLAG_PERSISTENT) != 0; }
  void SetSolid(bool on) { setFlag(OBJECT_FLAG_SOLID, on); }
  void SetVisible(bool on) { setFlag(OBJECT_FLAG_VISIBLE, on); }
  void SetPersistent(bool on) { setFlag(OBJECT_FLAG_PERSISTENT, on); }
  const char* GetName() const { return name; }

  uint32_t flags = OBJECT_FLAG_VISIBLE;
  int32_t sprite = -1;
  int32_t depth = 0;
  int32_t parent = -1;
  int32_t mask = -1;
  char* name = nullptr;
  int32_t index = 0;
  bool usesPhysics = false;
  bool sensor = false;
  int32_t shape = 0;
  int32_t group = 0;
  float density = 0.5f;
  float restitution = 0.1f;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  int32_t pointCount = 0;
  SObjectPoint* points = nullptr;
  CObject* parentObject = nullptr;
  SObjectEventList events[OBJECT_EVENT_TYPE_COUNT];
  SLinkedList<CInstance> instances{true};  // own live, active instances, in order of addition (their own nodes)
  SLinkedList<CInstance> instancesRecursive{true};  // those of this object and of every descendant
  std::unique_ptr<CInstanceQueryGrid> queryGrid;    // the queries' grid over instancesRecursive, made on demand
  // A live instance of instancesRecursive, with the id changes (plus one) at which looking its id up was
  // seen to give it (0 until seen).
  struct SLiveEntry {
    CInstance* instance;
    uint64_t foundAt;
  };
  // The live instances of instancesRecursive in list order as far as the ordinal searches have read the
  // list (node: the next one to read, null once read to its end), kept while the list's changes and the
  // world's destroy marks stay what they were. items holds room for capacity entries; freed with the lists.
  struct SLiveCursor {
    uint64_t changes = ~uint64_t{0};
    uint64_t marks = 0;
    SLinkedList<CInstance>::Node* node = nullptr;
    SLiveEntry* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
  } liveCursor;
  // The live instances of instancesRecursive in list order (neither destroyed nor deactivated) as they
  // were at the list's change count `changes`, the world's destroy marks `marks` and the count of
  // unsettlings `unsettled` (see Object_UnsettleLiveCopies): what a collection of live instances gives
  // instead of walking the list. settled: no activation waited then. While the list only grows by appends
  // (its removals stay), the copy is brought up to date from its own items and the nodes after `last`.
  // Made on demand, freed with the lists.
  struct SListCopy {
    uint64_t changes = ~uint64_t{0};
    uint64_t marks = 0;
    uint64_t unsettled = 0;
    uint64_t removals = ~uint64_t{0};            // the list's removals then
    SLinkedList<CInstance>::Node* last = nullptr;  // the list's last node then (null: it was empty)
    bool settled = false;
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // How many items, from the last back, were marked destroyed since the copy was made: a mark that sets
    // an instance's flag finds it at that place (a with visits the items from the last, so one destroying
    // each instance it visits marks them in that order). Held while no destroyed record was revived since
    // (Instance_Revivals was `revivals`); bringing the copy up to date then drops them unread.
    int32_t destroyedBehind = 0;
    uint64_t revivals = 0;
  } listCopy;
  // Gives the all-list nodes of its own before an object is linked to this one as its child.
  void PrepareForChild();

 private:
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  void freeEvents();
  void freePoints();
  bool loadEvents(DataView& view, uint32_t tableOffset, uint64_t end);
};

// Gives back what the instance noted of where the lists hold it (CInstance::listNodes) and forgets it;
// leaving the lists then searches them.
void Object_DropListing(CInstance* instance);

// Creates the empty table (512 buckets); count 0. An earlier table is freed first.
void Object_Init();
// Reads the OBJT chunk: the count N, then N record offsets (0 leaves an index without an object).
// Refuses (false, the view records why, the table left empty) a damaged chunk and a parent chain with
// a cycle. Links the parents. An empty chunk gives an empty table.
bool Object_Load(const DataChunk& chunk);
// Sets the parent object of every object whose parent index lies in 0..99999 and names an object.
void Object_LinkParents();
// Logs and compiles every object's events in table order; false at the first failure. Links parents.
bool Object_Prepare();

bool Object_Exists(int32_t index);
// The object's name; "<undefined>" without such an object ("" for an object without a name).
const char* Object_GetName(int32_t index);
// The count of index slots (read from OBJT plus those added); the next index Object_Add gives.
int32_t Object_Count();
// The table itself, for walks in table order (null before Object_Init).
Hash<CObject>* Object_Table();
// Whether any object of the table keeps its own handler for (type, number): when none does, no instance
// answers the event, so a walk over the instances for it can be skipped.
bool Object_AnyHasEvent(int32_t type, int32_t number);
// object_add: a new object named "__newobject<index>" with the reset defaults; returns its index.
int32_t Object_Add();
// Removes the index from the table and destroys the object. Its live instances are taken out of every
// list and keep no pointer to it; children lose their parent pointer (their instances are re-listed
// under their own chain). False when there is no such object.
bool Object_Delete(int32_t index);
// Where that count is kept (the word never moves), for code that tests it on every event.
const uint32_t* Object_TableChangesWord();
// object_set_parent's checks: 0 done, 1 the parent does not exist, 2 it would make a cycle, -1 no
// object. A negative parent clears the parent.
int32_t Object_SetParent(int32_t index, int32_t parentIndex);
// Empties both instance lists of every object (instances untouched).
void Object_ClearAllInstanceLists();
// Destroys every object and the table; count 0.
void Object_Free();
void Object_Shutdown();

// Whether any object's sprite word had bit 31 set with bits 28..30 clear (never cleared again).
bool Object_SpriteFlag();
