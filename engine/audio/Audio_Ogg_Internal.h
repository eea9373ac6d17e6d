// The streaming threads' records: one channel per served source, decoded into two OpenAL buffers that
// stay queued on the source. The main thread leaves commands in a channel under the thread's lock; the
// decoder, the buffers and the channel state belong to the worker while it runs.
#pragma once
#include <tremor/ivorbisfile.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Base/Thread.h"
#include "engine/audio/Audio_Internal.h"

inline constexpr uint8_t kOggPlay = 1;
inline constexpr uint8_t kOggLoop = 2;
inline constexpr uint8_t kOggPaused = 4;
inline constexpr uint8_t kOggStop = 8;
inline constexpr int kOggHalf = 32768;

struct SOggChannel {
  OggVorbis_File decoder{};
  vorbis_info* info = nullptr;
  uint32_t buffers[2] = {};
  uint32_t source = 0;
  int32_t sourceIndex = -1;
  CAudioAsset* asset = nullptr;
  int32_t readPosition = 0;
  int32_t state = 0;  // 0 closed, 1 playing, 2 playing and looping, 3 data exhausted
  bool buffersMade = false;
  bool playing = false;
  uint8_t command = 0;
  CAudioAsset* commandAsset = nullptr;

  SOggChannel() = default;
  ~SOggChannel();
  SOggChannel(const SOggChannel&) = delete;
  SOggChannel& operator=(const SOggChannel&) = delete;
  void CreateBuffers();
  void Stop();
};

// The callbacks that decode a channel's asset from its Ogg bytes in memory.
ov_callbacks Ogg_MemCallbacks();
// Opens a decoder over an asset's Ogg bytes through the channel (read position 0); the vorbisfile code.
int Ogg_OpenMemory(SOggChannel* channel, CAudioAsset* asset);
// Opens a decoder over a file; the vorbisfile code, or 1 when the file cannot be opened.
int Ogg_OpenFile(OggVorbis_File* decoder, const char* path);
// The channel count of an open decoder's stream, and whether it is one we play (mono or stereo).
bool Ogg_PlayableChannels(const vorbis_info* info);

class COggThread {
 public:
  COggThread() = default;
  ~COggThread();
  COggThread(const COggThread&) = delete;
  COggThread& operator=(const COggThread&) = delete;

  // Starts the worker for slot t serving sources t, t + stride, ... below sourceCount; false on failure.
  bool Start(int32_t slot, int32_t stride, int32_t channelCount, int32_t sourceCount);
  void Quit();
  void Free();
  void Play(int32_t channel, CAudioAsset* asset, bool loop);
  void Stop(int32_t channel);
  void SetPaused(int32_t channel, bool paused);
  void FlushLog();
  // The channel's playing flag, read under the lock.
  bool ChannelPlaying(int32_t channel);
  int32_t ChannelCount() const { return static_cast<int32_t>(m_channels.size()); }
  SOggChannel* Channel(int32_t i) { return i >= 0 && i < ChannelCount() ? m_channels[i].get() : nullptr; }
  bool Running() const { return m_running; }

 private:
  static int ThreadProc(CThread* thread);
  int Run();
  void StartChannel(SOggChannel& c, bool loop);
  void ServiceChannel(SOggChannel& c, bool loop);
  long RefillBuffer(SOggChannel& c, uint32_t buffer, bool loop);
  bool OpenFile(SOggChannel& c);
  bool OpenMemory(SOggChannel& c);
  void StopAllChannels();
  // Clears the playing flag unless a new command waits for the channel.
  void ClearPlaying(SOggChannel& c);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  char m_log[2048] = {};
  bool m_logPending = false;
  bool m_quit = false;
  bool m_running = false;
  std::vector<std::unique_ptr<SOggChannel>> m_channels;
  int32_t m_slot = -1;
  std::vector<uint8_t> m_decode;
  int m_half = 0;
  std::vector<uint8_t> m_commands;
  std::unique_ptr<CMutex> m_lock;
  std::unique_ptr<CThread> m_thread;
};
