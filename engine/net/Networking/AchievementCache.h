// The achievement cache: achievement and score submissions waiting for the platform's achievement
// service, a queue in memory mirrored in the save-area file "<player id>achievementcache.dat", replayed
// one submission per frame with a back-off of 600 frames after a refusal. Main thread only.
//
// The file is outside input: it is checked whole before anything of it is queued, and a file that is
// not a clean run of records is ignored with a message on the log console.
#pragma once
#include <cstdint>

struct SAchievementRecord {
  SAchievementRecord* next;
  SAchievementRecord* previous;
  uint32_t kind;  // 1 a score; 2 and 3 achievements
  char* id;       // stored right behind the record, in the same block
  uint32_t value; // raw bits: s32 for kind 1, f32 for kinds 2 and 3
};

// Replay states.
enum AchievementReplayState : int32_t {
  ACHIEVEMENT_IDLE = 0,
  ACHIEVEMENT_WAITING = 1,
  ACHIEVEMENT_ACCEPTED = 2,
  ACHIEVEMENT_REFUSED = 3,
  ACHIEVEMENT_BACKING_OFF = 4,
};
inline constexpr int32_t kAchievementBackOffFrames = 600;
// Adds are refused while the count is above this, so the queue holds at most 2049 records.
inline constexpr int32_t kAchievementCacheLimit = 2048;

// Creates the lock "comsachievementcache" (InitTobrinFunctions, before the load).
void AchievementCache_CreateLock();
// Queues a submission (nothing when the count is above the limit) and saves the file.
void AchievementCache_Add(uint32_t kind, const char* id, const uint32_t* value);
void AchievementCache_Append(SAchievementRecord* record);
void AchievementCache_Unlink(SAchievementRecord* record);
bool AchievementCache_RemoveAndSave(SAchievementRecord* record);
// Writes the whole queue as the file; false when nothing was written.
bool AchievementCache_Save();
// Reads the file into an empty queue (then saves it once, so records past the limit leave the file).
void AchievementCache_Load();
// One step of the replay (the platform tick, once per frame).
void AchievementCache_Process();
void Achievements_SetLoginStatus(bool loggedIn);
bool Achievements_LoggedIn();

// What the replay and the tests look at.
int32_t AchievementCache_Count();
const SAchievementRecord* AchievementCache_Head();
int32_t AchievementCache_State();
// The service's answer for the record handed over: ACHIEVEMENT_ACCEPTED or ACHIEVEMENT_REFUSED.
void AchievementCache_SetState(int32_t state);
int32_t AchievementCache_BackOff();
// The file name: "%s%s" of the player id and "achievementcache.dat"; false without a player id.
bool AchievementCache_FileName(char* out, int32_t size);
// Frees every record and resets the replay (tests and program end).
void AchievementCache_Clear();
// The submissions the replay hands to the platform layer go through these (tests replace them).
struct AchievementService {
  bool (*submitScore)(int32_t kind, const char* id, int32_t value);
  bool (*submitAchievement)(int32_t kind, const char* id, float value);
};
// Null puts the platform layer back; the previous service is returned.
const AchievementService* AchievementCache_SetService(const AchievementService* service);
