// The older sound system, for games whose options clear the new-audio flag: sound resources (CSound)
// from the SOND chunk or added from files, a table of slots, and the sound device, which plays each
// loaded sample on 4 OpenAL sources of its own and music files through media command strings. The
// device is started and ticked for every game: its start-up opens the OpenAL device and context both
// sound systems share, and its shut-down closes them. With -noaudio every operation does nothing.
#pragma once
#include <cstdint>

#include "engine/audio/Sound_Table.h"

struct DataChunk;
class CStream;
struct SoundSample;

class CSound {
 public:
  CSound() = default;
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  void Clear();
  // From the SOND entry at a file offset; false when the entry is damaged.
  bool LoadFromChunk(uint32_t entryOffset);
  bool LoadFromFile(const char* file, int32_t kind, bool preload);
  void Prepare();
  void PrepareIfPreload() {
    if (preload) Prepare();
  }
  int32_t GetSlot();
  void Release() { slot = -1; }

  int32_t kind = -1;
  char* extension = nullptr;
  char* fileName = nullptr;
  CStream* data = nullptr;
  bool preload = true;
  int32_t effects = 0;
  double volume = 1.0;
  double pan = 0.0;
  int32_t slot = -1;
  const uint8_t* waveEntry = nullptr;
  uint32_t waveLength = 0;
  int32_t waveIndex = -1;
};

// The sound device: one per process, its state kept in Sound_Hardware.cpp.
class SoundHardware {
 public:
  static bool Init();
  // Stops the device: quits the audio engine and closes OpenAL; nothing when it never started.
  static void Quit();
  static void Tick();
  static SoundSample* Load(const uint8_t* bytes, uint32_t length);
  static void Free(SoundSample* sample);
  static void Play(SoundSample* sample, bool loop);
  static void Stop(SoundSample* sample);
  static bool Playing(SoundSample* sample);
  // A null sample with music true is the music marker.
  static void SetVolume(SoundSample* sample, bool music, float volume, int32_t milliseconds);
  static void SetMasterVolume(float volume);
  static float MasterVolume();
  static void PlayMP3(const char* name, bool loop);
  static void PlayMIDI(const char* name, bool loop);
  static void StopMusic();
  static bool PlayingMP3();
  // The source names of a sample (4), for tests.
  static const uint32_t* SampleSources(const SoundSample* sample);
  static float SampleVolume(const SoundSample* sample);
};

void Sound_InitHardware();
// Starts opening the audio device while the rest of start-up goes on (nothing with -noaudio); the
// device is taken by Sound_InitHardware, or closed by SoundHardware::Quit when nothing took it.
void Sound_OpenHardwareAhead();
// Starts making what the first sound needs (the mixer) while the rest of start-up goes on, for a game
// that has sounds (nothing with -noaudio); a game without leaves it to its first sound.
void Sound_PrepareHardwareAhead();
bool Sound_Init(const DataChunk& sond);
bool Wave_Init(const DataChunk& audo);
bool Sound_Prepare();
void Sound_Clear();
void Sound_DeleteAll();
int32_t Sound_Count();
CSound* Sound_Get(int32_t index);

// Slots.
int32_t Sound_NewSlot(int32_t kind);
int32_t Sound_LoadSlotFromMemory(const uint8_t* bytes, uint32_t length, int32_t kind);
int32_t Sound_LoadSlotFromStream(CStream* stream, int32_t kind);
SoundSample* Sound_SlotSample(int32_t slot);
int32_t Sound_SlotKind(int32_t slot);
// Frees every slot and its sample.
void Sound_FreeSlots();

void Sound_Play(const char* fileName, int32_t slot, bool loop);
void Sound_Stop(const char* fileName, int32_t slot);
bool Sound_IsPlaying(const char* fileName, int32_t slot);
void Sound_StopAll();
void Sound_SetVolume(int32_t slot, float volume, int32_t milliseconds);
void SoundHardware_CheckError();

// Music through media command strings.
void MP3_Open(const char* name, bool loop);
void MP3_Stop();
void MP3_Pause();
void MP3_Resume();
void MP3_SetVolume(float volume);
bool MP3_IsPlaying();
bool MP3_GetMode();
int32_t MP3_AliasNumber();
// Installs the player that plays decoded music through the engine's OpenAL device.
void Sound_InstallMusicPlayer();
