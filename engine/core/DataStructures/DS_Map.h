// CDS_Map: the script map from keys to values, iterated by bucket (the program's CRC-32 of the key AND
// bucket count - 1) and then by insertion into the bucket; lookups go through the table's index. A map
// owns the maps and lists that its marked values name (DS_IsMarked): clearing or destroying it
// destroys them. The keys are the map's own: a short string key's text lies inside its entry's record
// (MapEntry_KeyInside), so whoever keeps a key copies it, and nothing but the map releases or takes one.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/DS_Internal.h"
#include "engine/core/DataStructures/DS_MapTable.h"

// The hash of a key: CRC32_String of a string's text (a string without text as the empty text), else
// CRC32_Buffer of the 8 payload bytes (CRC32_Bytes8).
uint32_t DS_MapKeyHash(const SValue* key);

class CDS_Map final {
 public:
  // A walk over the entries in iteration order; the entry last returned may be deleted before Next.
  class Iterator {
   public:
    explicit Iterator(const MapTable* table) : m_table(table) {}
    MapEntry* First() {
      m_following = m_table->First();
      return Next();
    }
    MapEntry* Next() {
      MapNode* n = m_following;
      if (!n) return nullptr;
      m_following = n->next;
      return &n->entry;
    }

   private:
    const MapTable* m_table;
    MapNode* m_following = nullptr;
  };

  CDS_Map() : CDS_Map(DS_MAP_DEFAULT_BUCKETS) {}
  // buckets below 1 are taken as 1 and above 4194304 as 4194304; only a power of two uses all buckets.
  explicit CDS_Map(int32_t buckets);
  // Clears (destroying owned structures) and frees the buckets. Not virtual: no class derives from a map,
  // and each map is one small record.
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;
  // Maps are small records of the memory manager's pool.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // The first entry of the key's bucket with the same hash and a key equal by Value_Equal, or null.
  MapEntry* Find(const SValue* key) const {
    if (MapNode* m = atMemo(key)) return &m->entry;
    return findApart(key);
  }
  bool Exists(const SValue* key) const { return Find(key) != nullptr; }
  // Adds copies of key and value; false (nothing changed) when the key is present.
  bool Add(const SValue* key, const SValue* value);
  // Add of a copy of key and the value itself (left real 0 when added, untouched when the key is present).
  bool AddTaking(const SValue* key, SValue* value);
  // Replaces or adds; out (released or fresh), when given, receives the old value, or a copy of the new
  // one when the key was absent (DS_CopyOut: without marks).
  void Set(const SValue* key, const SValue* value, SValue* out = nullptr);
  // True when the key existed (value replaced); false when it was added.
  bool Replace(const SValue* key, const SValue* value) {
    // A real over a value that owns nothing, at the memo's node, is stored without the call.
    MapNode* m = atMemo(key);
    if (!m || Value_Kind(value) != KIND_REAL || Value_KindHoldsBlock(Value_Kind(&m->entry.value)))
      return replaceApart(key, value);
    m->entry.value.value = value->value;
    m->entry.value.kind = value->kind;
    return true;
  }
  // Removes the entry (an owned structure is not destroyed); false when absent.
  bool Delete(const SValue* key);
  bool Empty() const { return table.Count() == 0; }
  int32_t Size() const { return table.Count(); }
  // Becomes a copy of other in other's iteration order. Owned structures are copied too, so the two maps
  // never own the same structure; the structures this map owned before are left alone.
  void Copy(const CDS_Map* other);
  // Destroys the owned structures, then removes every entry.
  void Clear();
  // Keys in iteration order (buckets ascending, each in insertion order), or null. FindNext and
  // FindPrevious match keys exactly: same kind, strings by bytes, reals by ==, others by payload bits.
  const SValue* FindFirst() const;
  const SValue* FindLast() const;
  const SValue* FindNext(const SValue* key) const;
  const SValue* FindPrevious(const SValue* key) const;
  // The map text form (a new block the caller frees; "" for an empty map).
  void WriteToString(char** out) const;
  // Replaces the entries by those of a map text (a key named twice gives two entries). A text that does
  // not follow the form gives false and leaves the map as it was.
  bool ReadFromString(const char* text);
  // Add of a string key and, as value, the text when given, else the real.
  bool AddKeyValue(const char* key, double real, const char* text);
  // Add of a string key and the tracked text block as its value, kept without a copy; the block is freed
  // when the key is present (false).
  bool AddKeyTakingText(const char* key, char* text);
  int32_t BucketCount() const { return table.BucketCount(); }
  Iterator Begin() const { return Iterator(&table); }

  MapTable table;
  SDSOwnerState owner;

 private:
  friend class CDS_Reaper;
  friend class CDS_Cloner;
  MapNode* findNode(const SValue* key, uint32_t keyHash) const;
  // The table's memo (MapTable::Memo) when a string key equal to its key is sought; else null. Value_Equal
  // of two strings depends on their texts alone, so such a key finds what the memo's lookup found: the
  // same hash, and the same first equal node of its group.
  MapNode* atMemo(const SValue* key) const {
    MapNode* m = table.Memo();
    if (!m || Value_Kind(key) != KIND_STRING) return nullptr;
    const char* a = m->entry.key.value.text;
    const char* b = key->value.text;
    return a == b || (a && b && MapTextsEqual(a, b)) ? m : nullptr;
  }
  // Find and Replace past the memo.
  MapEntry* findApart(const SValue* key) const;
  bool replaceApart(const SValue* key, const SValue* value);
  // Makes a node found by a string key the table's memo.
  void remember(const SValue* key, MapNode* node) const;
  // The node that the last walk by key reached, when it is the one Find gives for the key; else null.
  MapNode* atCursor(const SValue* key, uint32_t keyHash) const;
  // findNode through a probe of the table (MapTable::SlotOf), which an insert or removal may reuse.
  MapNode* findAt(const SValue* key, uint32_t keyHash, const uintptr_t* slot) const;
  // The probe of a key after readying the table for one more entry.
  uintptr_t* probeForAdd(const SValue* key, uint32_t keyHash);
  MapNode* findExact(const SValue* key) const;
  // A new entry with copies of key and value, at the end of its bucket.
  MapEntry* appendCopy(const SValue* key, const SValue* value);
  MapEntry* appendCopy(const SValue* key, const SValue* value, uint32_t keyHash);
  MapEntry* appendCopyAt(const SValue* key, const SValue* value, uint32_t keyHash, uintptr_t* slot);
  // Removes every entry, releasing keys and values; owned structures are left alone.
  void removeEntries();
  // Removes every entry in one walk, handing each value's owned structure to the reaper first.
  void takeEntries(CDS_Reaper& reaper);
  // Appends copies of other's entries, marks included (no nested copies).
  void copyEntries(const CDS_Map* other);
};
