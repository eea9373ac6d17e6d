// The audio engine's records, shared by its files only: assets, voices, emitters, the listener, the
// streaming front and the engine state that owns them all. Everything here is used on the main thread,
// except the channels of the streaming threads (Audio_Ogg_Internal.h).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio/Audio.h"

struct CAudioEmitter;
class SoundHardware;

inline constexpr int32_t kMusicVoiceId = 200000;
inline constexpr int32_t kFirstVoiceId = 200001;

struct CAudioAsset {
  char* name = nullptr;       // the SOND file-name text ("snd_nono.wav"), tracked
  float volume = 1.0f;
  float pitch = 1.0f;
  const uint8_t* waveEntry = nullptr;  // the AUDO entry: u32 length, then the bytes
  int32_t waveIndex = -1;
  uint32_t waveLength = 0;    // the entry's byte count, checked against the data file
  int32_t buffer = 0;         // 0 until prepared; -1 once deleted
  float volumeStep = 0.0f;
  int32_t volumeSteps = 0;
  bool streamed = false;
  bool compressed = false;
  bool decompressOnLoad = false;
  const uint8_t* oggData = nullptr;
  uint32_t oggLength = 0;
  char* filePath = nullptr;   // tracked
  float length = -1.0f;

  CAudioAsset() = default;
  ~CAudioAsset();
  CAudioAsset(const CAudioAsset&) = delete;
  CAudioAsset& operator=(const CAudioAsset&) = delete;
  bool IsStreamedOrCompressed() const { return streamed || compressed; }
  // Fills the asset from a 36-byte SOND entry; false when the entry's texts are damaged.
  bool LoadFromChunk(uint32_t entryOffset);
  void Prepare();
};

struct CAudioVoice {
  bool loop = false;
  bool active = false;
  bool streamed = false;
  bool stopping = false;
  int32_t sourceIndex = -1;
  int32_t voiceId = 0;
  int32_t assetIndex = 0;
  float priority = 1.0f;
  float pitch = 1.0f;
  float gain = 1.0f;
  float gainStep = 0.0f;
  int32_t gainSteps = 0;
  CAudioEmitter* emitter = nullptr;
};

struct CAudioEmitter {
  float position[3] = {};
  float velocity[3] = {};
  bool active = false;
  float falloffRef = 100.0f;
  float falloffMax = 100000.0f;
  float falloffFactor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  std::vector<CAudioVoice*> voices;

  void Reset();
  void AddVoice(CAudioVoice* voice);
  void RemoveVoice(CAudioVoice* voice);
  void ClearVoices() { voices.clear(); }
};

struct CAudioListener {
  float position[3] = {};
  float velocity[3] = {};
  float orientation[6] = {0, 0, -1, 0, 0, 1};

  void Apply();
  void SetGain(float gain);
};

struct SOggChannel;
class COggThread;

// The streaming front: up to four worker threads, each serving the sources s with s mod 4 = its slot.
class COggAudio {
 public:
  COggAudio() = default;
  ~COggAudio();
  COggAudio(const COggAudio&) = delete;
  COggAudio& operator=(const COggAudio&) = delete;

  void Init(int32_t threadCount, int32_t sourceCount, int32_t musicSource);
  bool PlaySound(int32_t sourceIndex, CAudioAsset* asset, bool loop);
  void StopSound(int32_t sourceIndex);
  void PauseSound(int32_t sourceIndex);
  void ResumeSound(int32_t sourceIndex);
  void Tick(std::vector<CAudioVoice*>& voices, CAudioVoice* music);
  void Quit();
  // The thread of a source (started on first use) and the channel index inside it; null when the
  // source is outside the pool or its thread could not start.
  COggThread* GetThreadForSource(int32_t sourceIndex, int32_t* channel);
  int32_t ThreadCount() const { return m_threadCount; }
  int32_t ChannelCount() const { return m_channelCount; }
  COggThread* Thread(int32_t t) { return t >= 0 && t < static_cast<int32_t>(m_threads.size()) ? m_threads[t] : nullptr; }

 private:
  std::vector<COggThread*> m_threads;
  int32_t m_threadCount = 0;
  int32_t m_channelCount = 0;
  int32_t m_sourceCount = 0;
  int32_t m_musicSource = -1;
  SOggChannel* m_musicChannel = nullptr;
  COggThread* m_musicThread = nullptr;
};

struct QueuedMusic {
  int32_t assetIndex = -1;
  bool loop = false;
  bool pending = false;
};

// The engine state: one per process, owned by Audio_Engine.cpp.
struct AudioEngine {
  bool newAudio = false;
  bool audioOff = false;
  std::vector<uint32_t> sources;
  int32_t sourceCount = 128;
  int32_t voiceLimit = 127;
  int32_t musicSource = 127;
  std::vector<CAudioVoice*> voices;
  CAudioVoice* music = nullptr;
  std::vector<CAudioAsset*> assets;
  std::vector<CAudioEmitter*> emitters;
  CAudioListener* listener = nullptr;
  QueuedMusic queuedMusic;
  int32_t nextVoiceId = kFirstVoiceId;
  SoundHardware* legacyDevice = nullptr;
  COggAudio ogg;
};

AudioEngine& Audio_Engine();
// The engine is in use: the new-audio flag is set and audio is not off.
bool Audio_InUse();
// The OpenAL name of a pool source, 0 outside the pool.
uint32_t Audio_SourceName(int32_t sourceIndex);
CAudioAsset* Audio_AssetOf(const CAudioVoice* voice);
// The number of ticks a fade of t milliseconds takes at the current room speed (at least 1).
int32_t Audio_FadeSteps(int32_t milliseconds);
// Logs the message with the pending OpenAL error code, when there is one; true when there was.
bool Audio_LogPendingError(const char* format);
// Deletes every voice and the music voice, and empties the emitters' voice lists.
void Audio_FreeVoices();
// Deletes the source pool.
void Audio_DeleteSources();

// Ogg decoding shared by the streaming threads and the main thread (Audio_OggDecode.cpp).
uint32_t DecompressOgg(CAudioAsset* asset);
float Ogg_GetSoundLength(CAudioAsset* asset);
// Looks for a streamed asset's file in the game folder once; true when it has a path.
bool Audio_FindStreamPath(CAudioAsset* asset);
