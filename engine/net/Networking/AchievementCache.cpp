/*
 * Holds submissions in a doubly linked queue and hands them to a replaceable service one at a
 * time. Adding and loading share one path that copies each submission into its own heap record.
 * The replay is a state machine: it submits the head record, then stands still until
 * AchievementCache_SetState stores the answer. An accepted record is freed, a refused one goes to
 * the tail before a wait, and the whole file is rewritten after either. Saving and loading need a
 * player id, and the replay needs the login status set.
 */
#include "engine/net/Networking/AchievementCache.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Thread.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/System/Platform.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct Cache {
  SAchievementRecord* head = nullptr;
  SAchievementRecord* tail = nullptr;
  int32_t count = 0;
  int32_t state = ACHIEVEMENT_IDLE;
  SAchievementRecord* current = nullptr;
  int32_t backOff = 0;
  bool loggedIn = false;
};

Cache& cache() {
  static Cache c;
  return c;
}

CMutex& lock() {
  static CMutex m("comsachievementcache");
  return m;
}

const AchievementService kPlatformService = {Platform_SubmitScore, Platform_SubmitAchievement};
const AchievementService* gService = &kPlatformService;

// Lowest byte first whatever the host's byte order: 600 (0x258) is stored as 58 02 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Record and id share one block, so a single MEM_FREE releases both. The links stay unset until
// AchievementCache_Append fills them.
SAchievementRecord* makeRecord(uint32_t kind, const char* id, uint32_t value) {
  size_t n = std::strlen(id);
  auto* r = static_cast<SAchievementRecord*>(MEM_ALLOC(sizeof(SAchievementRecord) + n + 1));
  r->id = reinterpret_cast<char*>(r + 1);
  std::memcpy(r->id, id, n + 1);
  r->kind = kind;
  r->value = value;
  return r;
}

// One record of a file image from offset at: kind, a NUL-terminated id and the value. False when the
// record is cut short or names no kind this system writes.
bool parseRecord(const uint8_t* data, int32_t size, int32_t* at, uint32_t* kind, const char** id, uint32_t* value) {
  int32_t p = *at;
  if (size - p < 4) return false;
  *kind = getU32(data + p);
  if (*kind < 1 || *kind > 3) return false;
  p += 4;
  const void* nul = std::memchr(data + p, 0, static_cast<size_t>(size - p));
  if (!nul) return false;
  *id = reinterpret_cast<const char*>(data + p);
  // Steps past the NUL. With the id "ab" a record takes 4 + 3 + 4 = 11 bytes. The caller's offset
  // moves only on success, which is how AchievementCache_Load detects damage.
  p = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - data) + 1;
  if (size - p < 4) return false;
  *value = getU32(data + p);
  *at = p + 4;
  return true;
}

bool queueRecord(uint32_t kind, const char* id, uint32_t value) {
  if (cache().count > kAchievementCacheLimit) return false;
  AchievementCache_Append(makeRecord(kind, id ? id : "", value));
  return true;
}

}  // namespace

void AchievementCache_CreateLock() { lock(); }

void AchievementCache_Add(uint32_t kind, const char* id, const uint32_t* value) {
  if (!queueRecord(kind, id, value ? *value : 0)) return;
  AchievementCache_Save();
}

void AchievementCache_Append(SAchievementRecord* record) {
  Cache& c = cache();
  record->next = nullptr;
  record->previous = c.tail;
  (c.tail ? c.tail->next : c.head) = record;
  c.tail = record;
  ++c.count;
}

// The record must be in the queue. It is not freed, so the caller has to free it or append it
// again.
void AchievementCache_Unlink(SAchievementRecord* record) {
  Cache& c = cache();
  (record->previous ? record->previous->next : c.head) = record->next;
  (record->next ? record->next->previous : c.tail) = record->previous;
  record->next = record->previous = nullptr;
  --c.count;
}

bool AchievementCache_RemoveAndSave(SAchievementRecord* record) {
  AchievementCache_Unlink(record);
  // The replay's pointer is cleared before the free, otherwise it would dangle.
  if (cache().current == record) cache().current = nullptr;
  MEM_FREE(record);
  return AchievementCache_Save();
}

bool AchievementCache_FileName(char* out, int32_t size) {
  const char* player = Platform_GetPlayerId();
  if (!player || !*player) return false;
  // snprintf returns the full length it needed, so a cut name counts as failure: with 512 bytes, a
  // 491-character id plus the 20-character suffix just fits.
  return std::snprintf(out, static_cast<size_t>(size), "%s%s", player, "achievementcache.dat") < size;
}

bool AchievementCache_Save() {
  char name[512];
  if (!AchievementCache_FileName(name, sizeof name)) return false;
  std::vector<uint8_t> image;
  for (const SAchievementRecord* r = cache().head; r; r = r->next) {
    putU32(image, r->kind);
    image.insert(image.end(), r->id, r->id + std::strlen(r->id) + 1);
    putU32(image, r->value);
  }
  return LoadSave_WriteFile(name, image.data(), image.size());
}

void AchievementCache_Load() {
  char name[512];
  // Loading into a filled queue would duplicate its records.
  if (cache().count != 0 || !AchievementCache_FileName(name, sizeof name)) return;
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(LoadSave_ReadSaveFile(name, &size));
  if (!data) return;
  // The whole file must be a clean run of records before any of it is trusted.
  int32_t at = 0;
  uint32_t kind = 0, value = 0;
  const char* id = nullptr;
  while (at < size && parseRecord(data, size, &at, &kind, &id, &value)) {
  }
  // The first pass only checks; stopping before the end means a bad record.
  if (at < size) {
    if (LogConsole) LogConsole->Output("The achievement cache file %s is damaged and was ignored\n", name);
  } else {
    at = 0;
    while (at < size && parseRecord(data, size, &at, &kind, &id, &value)) queueRecord(kind, id, value);
    // One write keeps the file in step, without the records beyond the limit.
    if (size > 0) AchievementCache_Save();
  }
  MEM_FREE(data);
}

void AchievementCache_Process() {
  Cache& c = cache();
  // While logged out or empty, everything stands still, the back-off countdown included.
  if (!c.loggedIn || c.count == 0) return;
  lock().Lock();
  switch (c.state) {
    case ACHIEVEMENT_IDLE: {
      SAchievementRecord* r = c.head;
      if (!r) break;
      c.current = r;
      // Set before the call, so an answer stored during the call is not overwritten.
      c.state = ACHIEVEMENT_WAITING;
      if (r->kind == 1) {
        int32_t score;
        std::memcpy(&score, &r->value, 4);
        gService->submitScore(static_cast<int32_t>(r->kind), r->id, score);
      } else if (r->kind == 2 || r->kind == 3) {
        float value;
        // Copies the bits without converting them: 0x3F800000 arrives as 1.0.
        std::memcpy(&value, &r->value, 4);
        gService->submitAchievement(static_cast<int32_t>(r->kind), r->id, value);
      } else {
        // A kind with no service call is dropped, since it would otherwise block the head.
        AchievementCache_RemoveAndSave(r);
        c.backOff = kAchievementBackOffFrames;
        c.state = ACHIEVEMENT_BACKING_OFF;
      }
      break;
    }
    case ACHIEVEMENT_ACCEPTED:
      if (c.current) AchievementCache_RemoveAndSave(c.current);
      c.state = ACHIEVEMENT_IDLE;
      break;
    case ACHIEVEMENT_REFUSED:
      c.backOff = kAchievementBackOffFrames;
      c.state = ACHIEVEMENT_BACKING_OFF;
      if (c.current) {
        // Moving the refused record to the tail lets the others go first. Unlinking must come
        // before appending, which overwrites both links.
        AchievementCache_Unlink(c.current);
        AchievementCache_Append(c.current);
      }
      AchievementCache_Save();
      c.current = nullptr;
      break;
    case ACHIEVEMENT_BACKING_OFF:
      // A count of 600 takes 600 passes to reach 0, one more to become idle, and the next pass
      // submits.
      if (c.backOff <= 0)
        c.state = ACHIEVEMENT_IDLE;
      else
        --c.backOff;
      break;
    // Waiting lands here, so no second submission starts before the answer.
    default:
      break;
  }
  lock().Unlock();
}

void Achievements_SetLoginStatus(bool loggedIn) { cache().loggedIn = loggedIn; }
bool Achievements_LoggedIn() { return cache().loggedIn; }
int32_t AchievementCache_Count() { return cache().count; }
const SAchievementRecord* AchievementCache_Head() { return cache().head; }
int32_t AchievementCache_State() { return cache().state; }
void AchievementCache_SetState(int32_t state) { cache().state = state; }
int32_t AchievementCache_BackOff() { return cache().backOff; }

void AchievementCache_Clear() {
  Cache& c = cache();
  while (SAchievementRecord* r = c.head) {
    c.head = r->next;
    MEM_FREE(r);
  }
  // Also clears the login status, but leaves the chosen service in place.
  c = Cache{};
}

// Only the pointer is kept, so the service must outlive its use here.
const AchievementService* AchievementCache_SetService(const AchievementService* service) {
  const AchievementService* previous = gService;
  gService = service ? service : &kPlatformService;
  return previous;
}
