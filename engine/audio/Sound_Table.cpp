// The sound resource table of the older sound system: sounds from the data file and from files, their
// names, and the lookups the resource built-ins use.
#include <cstring>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/DataView/DataView.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Sound_Data.h"
#include "engine/audio/Sound_Legacy.h"
#include "engine/core/Files/Stream.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Keeps the sounds and their names in two parallel vectors, where the position is the sound's
// index and a null sound marks an unused or deleted one. Sound_Init fills the table from the data
// file, Wave_Init then gives those sounds their wave data by waveIndex, and Sound_Prepare without
// an argument then goes through them for preloading. The calls need that order, since each builds
// on the one before. Entries are emptied in place rather than erased, because scripts hold on to
// the index.
struct SoundTable {
  std::vector<CSound*> sounds;
  std::vector<char*> names;  // tracked texts
};

SoundTable& table() {
  static SoundTable t;
  return t;
}

// Empties one index but keeps both vectors at their length, so the sounds after it keep their
// indices.
void freeSlot(size_t i) {
  SoundTable& t = table();
  delete t.sounds[i];
  t.sounds[i] = nullptr;
  MEM_FREE(t.names[i]);
  t.names[i] = nullptr;
}

bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

CSound::~CSound() { Clear(); }

void CSound::Clear() {
  MEM_FREE(extension);
  MEM_FREE(fileName);
  extension = fileName = nullptr;
  if (data) DeleteStream(data);
  data = nullptr;
  kind = -1;
  preload = true;
  effects = 0;
  volume = 1.0;
  pan = 0.0;
  slot = -1;
  // Only dropped, not freed, unlike the two texts and the stream, which the sound owns.
  waveEntry = nullptr;
  waveLength = 0;
  waveIndex = -1;
}

bool CSound::LoadFromChunk(uint32_t at) {
  Clear();
  SoundEntry e;
  if (!Sound_ReadEntry(at, &e)) return false;
  kind = e.kind;
  extension = e.extension ? String_Duplicate(e.extension) : nullptr;
  fileName = e.fileName ? String_Duplicate(e.fileName) : nullptr;
  effects = static_cast<int32_t>(e.effects);
  volume = e.volume;
  pan = e.pan;
  preload = e.preload;
  // Only the number is kept here; Wave_Init later turns it into a pointer and a length.
  waveIndex = e.waveIndex;
  return true;
}

bool CSound::LoadFromFile(const char* file, int32_t newKind, bool newPreload) {
  Clear();
  if (!file || !File_Exists(file)) return false;
  extension = File_GetExtPart(file);
  fileName = File_GetNamePart(file);
  data = new CStream(0);
  data->LoadFile(file, 0);
  kind = newKind;
  preload = newPreload;
  if (preload) Prepare();
  return true;
}

void CSound::Prepare() {
  // An .mp3 of a kind other than 0 gets a slot without wave data and skips the volume step; with
  // kind 0 it loads like other sounds.
  if (kind != 0 && startsWith(extension, ".mp3")) {
    slot = Sound_LoadSlotFromMemory(nullptr, 0, kind);
    return;
  }
  // Wave data from the data file goes before a stream loaded from a file; with neither, or with a
  // negative kind, slot keeps its value.
  if (kind >= 0 && kind != 3) {
    if (waveEntry)
      slot = Sound_LoadSlotFromMemory(waveEntry, waveLength, kind);
    else if (data)
      slot = Sound_LoadSlotFromStream(data, kind);
  } else if (kind == 3) {
    slot = Sound_LoadSlotFromMemory(nullptr, 0, 3);
  }
  if (slot >= 0) Sound_SetVolume(slot, static_cast<float>(volume), 0);
}

int32_t CSound::GetSlot() {
  // A slot that could not be created stays negative, so the next call tries again.
  if (slot < 0) Prepare();
  return slot;
}

bool Sound_Init(const DataChunk& sond) {
  LogConsole->Output("Sound_Init()\n");
  Sound_Clear();
  std::vector<uint32_t> entries;
  Sound_ReadList(sond, "sound", &entries);
  SoundTable& t = table();
  t.sounds.assign(entries.size(), nullptr);
  t.names.assign(entries.size(), nullptr);
  for (size_t i = 0; i < entries.size(); ++i) {
    // A zero entry leaves a null at its index, so the other sounds keep the data file's numbering.
    if (entries[i] == 0) continue;
    CSound* s = new CSound;
    SoundEntry e;
    // The entry is read here for its name, which LoadFromChunk does not keep, and again in
    // LoadFromChunk for the other fields.
    if (!Sound_ReadEntry(entries[i], &e) || !s->LoadFromChunk(entries[i])) {
      LogConsole->Output("Sound %d of the data file is damaged and is left out\n", static_cast<int>(i));
      delete s;
      continue;
    }
    t.sounds[i] = s;
    t.names[i] = e.name ? String_Duplicate(e.name) : nullptr;
  }
  return true;
}

bool Wave_Init(const DataChunk& audo) {
  LogConsole->Output("Wave_Init()\n");
  std::vector<uint32_t> entries;
  Sound_ReadList(audo, "sound data", &entries);
  for (CSound* s : table().sounds) {
    if (!s) continue;
    s->waveEntry = nullptr;
    s->waveLength = 0;
    // With 5 entries, waveIndex 4 is the last that passes; 5 or -1 leaves the sound without wave
    // data, as set just above.
    if (s->waveIndex < 0 || s->waveIndex >= static_cast<int32_t>(entries.size()) || entries[s->waveIndex] == 0) continue;
    if (!Sound_WaveEntry(entries[s->waveIndex], &s->waveEntry, &s->waveLength))
      LogConsole->Output("Sound data %d of the data file is damaged and is left out\n", static_cast<int>(s->waveIndex));
  }
  return true;
}

bool Sound_Prepare() {
  for (CSound* s : table().sounds)
    if (s) s->PrepareIfPreload();
  return true;
}

void Sound_Clear() {
  SoundTable& t = table();
  for (size_t i = 0; i < t.sounds.size(); ++i) freeSlot(i);
  t.sounds.clear();
  t.names.clear();
}

void Sound_DeleteAll() {
  Sound_Clear();
  Sound_FreeSlots();
  Audio_FreeAll();
}

// Counts empty indices too, so this is one past the highest index, not the number of present
// sounds.
int32_t Sound_Count() { return static_cast<int32_t>(table().sounds.size()); }

CSound* Sound_Get(int32_t index) {
  SoundTable& t = table();
  return index >= 0 && index < static_cast<int32_t>(t.sounds.size()) ? t.sounds[index] : nullptr;
}

bool Sound_Exists(int32_t index) { return Sound_Get(index) != nullptr; }

const char* Sound_GetName(int32_t index) {
  if (!Sound_Exists(index)) return "<undefined>";
  const char* n = table().names[index];
  return n ? n : "";
}

bool Sound_GetInfo(int32_t index, int32_t* kind, bool* preload) {
  CSound* s = Sound_Get(index);
  if (!s) return false;
  if (kind) *kind = s->kind;
  if (preload) *preload = s->preload;
  return true;
}

int32_t Sound_Find(const char* name) {
  if (!name) return -1;
  SoundTable& t = table();
  // Of several sounds with the same name the lowest index wins; case matters.
  for (size_t i = 0; i < t.sounds.size(); ++i)
    if (t.sounds[i] && t.names[i] && std::strcmp(t.names[i], name) == 0) return static_cast<int32_t>(i);
  return -1;
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload) {
  SoundTable& t = table();
  // Appending does not fill a deleted index: with 10 entries the new sound gets 10, even if 3 is
  // empty.
  int32_t index = static_cast<int32_t>(t.sounds.size());
  t.sounds.push_back(new CSound);
  t.names.push_back(String_Duplicate(file ? file : ""));
  return t.sounds[index]->LoadFromFile(file, kind, preload) ? index : -1;
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload) {
  SoundTable& t = table();
  // A range check instead of Sound_Exists lets a deleted index be filled again; the name entry is
  // left as it was.
  if (index < 0 || index >= static_cast<int32_t>(t.sounds.size())) return false;
  delete t.sounds[index];
  t.sounds[index] = new CSound;
  return t.sounds[index]->LoadFromFile(file, kind, preload);
}

bool Sound_Delete(int32_t index) {
  if (!Sound_Exists(index)) return false;
  freeSlot(static_cast<size_t>(index));
  return true;
}

void Sound_Release(int32_t index) {
  if (CSound* s = Sound_Get(index)) s->Release();
}

void Sound_Prepare(int32_t index) {
  if (CSound* s = Sound_Get(index)) s->Prepare();
}
