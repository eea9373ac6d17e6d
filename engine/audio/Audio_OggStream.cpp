// The streaming front and its worker threads. Each worker serves every fourth source, runs a 16 ms
// cycle, takes the commands the main thread left under its lock, and keeps two buffers per channel
// queued. A channel's playing flag is cleared by the worker only once the channel has really stopped
// (and only when no newer command waits), so a voice is never released while its source still plays.
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Timing.h"
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Audio_Ogg_Internal.h"

namespace {

// Holds a thread's lock for a scope.
class Held {
 public:
  // A null mutex is accepted and leaves the scope unlocked.
  explicit Held(CMutex* m) : m_m(m) {
    if (m_m) m_m->Lock();
  }
  ~Held() {
    if (m_m) m_m->Unlock();
  }
  // Copying is barred because two holders of one lock would unlock it twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  CMutex* m_m;
};

}  // namespace

COggThread::~COggThread() { Quit(); }

// Builds the channels for sources slot, slot + stride and so on, then starts the worker. With slot
// 2, stride 4, channelCount 3 and sourceCount 10 it makes channels for sources 2 and 6 and stops
// at 10. Does nothing when already running.
bool COggThread::Start(int32_t slot, int32_t stride, int32_t channelCount, int32_t sourceCount) {
  if (m_running) return true;
  m_channels.clear();
  m_log[0] = '\0';
  m_logPending = false;
  m_quit = false;
  m_slot = slot;
  // Two halves of 32768 bytes, used in turn by RefillBuffer.
  m_decode.assign(2 * kOggHalf, 0);
  m_half = 0;
  for (int32_t i = 0; i < channelCount; ++i) {
    int32_t source = slot + stride * i;
    if (source >= sourceCount) break;
    auto c = std::make_unique<SOggChannel>();
    c->CreateBuffers();
    c->sourceIndex = source;
    c->source = Audio_SourceName(source);
    m_channels.push_back(std::move(c));
  }
  m_commands.assign(m_channels.size(), 0);
  // The lock has to exist before the thread starts, since Run takes it at once.
  m_lock = std::make_unique<CMutex>("OggMutex");
  m_thread = std::make_unique<CThread>();
  m_running = true;
  if (!m_thread->Start(ThreadProc, this)) {
    // The error is read before Free, which destroys the thread object.
    LogConsole->Output("Error %d creating ogg thread\n", m_thread->GetLastError());
    Free();
    return false;
  }
  return true;
}

// Asks the worker to end, waits for it, prints its last messages, then frees. FlushLog needs the
// lock, so it comes before Free. Free clears m_running, so the destructor's later call returns at
// once.
void COggThread::Quit() {
  if (!m_running) return;
  {
    // The lock must be let go before Join: the worker takes it to read m_quit and would otherwise
    // wait for ever.
    Held h(m_lock.get());
    m_quit = true;
  }
  if (m_thread) m_thread->Join();
  FlushLog();
  Free();
}

void COggThread::Free() {
  m_thread.reset();
  for (auto& c : m_channels) c->Stop();
  m_channels.clear();
  m_lock.reset();
  m_decode.clear();
  m_commands.clear();
  m_running = false;
}

// Leaves a play command, replacing one the worker has not yet taken. The asset is kept as a
// pointer, so it must outlive its use by the worker.
void COggThread::Play(int32_t channel, CAudioAsset* asset, bool loop) {
  SOggChannel* c = Channel(channel);
  if (!c) return;
  Held h(m_lock.get());
  c->command = loop ? kOggPlay | kOggLoop : kOggPlay;
  c->commandAsset = asset;
  // Set here and not by the worker, or Tick could find the flag down before the command is taken
  // and release the voice.
  c->playing = true;
}

// Leaves the playing flag up; the worker lowers it once the channel is stopped.
void COggThread::Stop(int32_t channel) {
  SOggChannel* c = Channel(channel);
  if (!c) return;
  Held h(m_lock.get());
  c->command = kOggStop;
}

void COggThread::SetPaused(int32_t channel, bool paused) {
  SOggChannel* c = Channel(channel);
  if (!c) return;
  Held h(m_lock.get());
  // Acts on a play still waiting to be taken. Once the worker has it, the pause goes to the source
  // itself, in COggAudio::PauseSound.
  if (!(c->command & kOggPlay)) return;
  if (paused)
    c->command |= kOggPaused;
  else
    c->command &= static_cast<uint8_t>(~kOggPaused);
}

void COggThread::FlushLog() {
  if (!m_lock) return;
  Held h(m_lock.get());
  if (!m_logPending) return;
  LogConsole->Output("(%d): ", m_slot);
  // Passed as an argument because file and sound names in the text may hold percent signs.
  LogConsole->Output("%s", m_log);
  m_log[0] = '\0';
  m_logPending = false;
}

bool COggThread::ChannelPlaying(int32_t channel) {
  SOggChannel* c = Channel(channel);
  if (!c) return false;
  Held h(m_lock.get());
  return c->playing;
}

// If Stop was taken and a Play arrives before this runs, the waiting command keeps the flag up for
// the new sound.
void COggThread::ClearPlaying(SOggChannel& c) {
  Held h(m_lock.get());
  if (c.command == 0) c.playing = false;
}

// Gathers the worker's messages for FlushLog to print on the caller's thread. It takes the lock
// itself, so don't call it with the lock held. A line is cut at 255 characters, and text that no
// longer fits in m_log is dropped.
void COggThread::Log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Held h(m_lock.get());
  size_t used = std::strlen(m_log);
  if (used < sizeof m_log - 1) {
    std::snprintf(m_log + used, sizeof m_log - used, "%s", line);
    m_logPending = true;
  }
}

int COggThread::ThreadProc(CThread* thread) { return static_cast<COggThread*>(thread->GetArgument())->Run(); }

int COggThread::Run() {
  for (;;) {
    int64_t start = Timing_Microseconds();
    bool quit;
    {
      // Commands are copied and cleared in one short hold, so opening and decoding below run
      // without blocking the main thread.
      Held h(m_lock.get());
      quit = m_quit;
      for (size_t i = 0; i < m_channels.size(); ++i) {
        SOggChannel& c = *m_channels[i];
        m_commands[i] = c.command;
        if (c.command) c.asset = c.commandAsset;
        c.command = 0;
      }
    }
    // Commands taken in the same pass as the quit flag are dropped.
    if (quit) break;
    for (size_t i = 0; i < m_channels.size(); ++i) {
      SOggChannel& c = *m_channels[i];
      uint8_t command = m_commands[i];
      if (command == 0 && c.state == 0) continue;
      // A play also stops first, so the old decoder and queue are gone before StartChannel opens
      // the new sound.
      if ((command & kOggPlay) || command == kOggStop) c.Stop();
      if (command == kOggStop) ClearPlaying(c);
      if (command & kOggPlay) {
        StartChannel(c, (command & kOggLoop) != 0);
        // Covers a pause asked for before the play was taken: the source is started and paused in
        // the same pass.
        if ((command & kOggPaused) && c.state != 0) Audio_Device().SourcePause(c.source);
      }
      if (c.state != 0) ServiceChannel(c, c.state == 2);
    }
    int64_t elapsedMs = static_cast<int64_t>(static_cast<double>(Timing_Microseconds() - start) * 0.001);
    // Work of 5 ms leaves a sleep of 11 ms; 16 ms or more leaves none.
    if (16 - elapsedMs > 0) CThread::Sleep(static_cast<int>(16 - elapsedMs));
  }
  StopAllChannels();
  return 0;
}

void COggThread::StopAllChannels() {
  for (auto& c : m_channels) {
    c->Stop();
    Held h(m_lock.get());
    c->playing = false;
  }
}

bool COggThread::OpenFile(SOggChannel& c) {
  const char* path = c.asset ? c.asset->filePath : nullptr;
  int code = Ogg_OpenFile(&c.decoder, path);
  if (code == 1) {
    Log("Could not open Ogg file %s\n", path ? path : "");
    return false;
  }
  if (code < 0) {
    Log("ov_open error %d\n", code);
    return false;
  }
  return true;
}

bool COggThread::OpenMemory(SOggChannel& c) {
  int code = Ogg_OpenMemory(&c, c.asset);
  if (code < 0) {
    Log("ov_open_callbacks error %d\n", code);
    return false;
  }
  return true;
}

// Opens the asset from file or memory, fills up to two buffers and starts the source. Each failing
// path clears the playing flag, so that Tick can release the voice.
void COggThread::StartChannel(SOggChannel& c, bool loop) {
  bool opened = c.asset && (c.asset->streamed ? OpenFile(c) : OpenMemory(c));
  if (!opened) {
    ClearPlaying(c);
    return;
  }
  c.info = ov_info(&c.decoder, -1);
  if (!Ogg_PlayableChannels(c.info)) {
    Log("Ogg stream %s has %d channels: only mono and stereo sounds are played\n",
        c.asset->name ? c.asset->name : "", c.info ? c.info->channels : 0);
    ov_clear(&c.decoder);
    // The info belongs to the decoder, so the pointer is dropped along with it.
    c.info = nullptr;
    ClearPlaying(c);
    return;
  }
  c.state = loop ? 2 : 1;
  IAudioDevice& d = Audio_Device();
  // Discards an older error, so the checks below report their own calls.
  d.GetError();
  d.Sourcei(c.source, AL_BUFFER, 0);
  if (int e = d.GetError(); e != AL_NO_ERROR) Log("AL Error %x detaching buffer\n", e);
  // Looping is done by rewinding the decoder. A source looping by itself would repeat its queue
  // and never report buffers as processed.
  d.Sourcei(c.source, AL_LOOPING, AL_FALSE);
  if (int e = d.GetError(); e != AL_NO_ERROR) Log("AL Error %x set looping to false\n", e);
  if (RefillBuffer(c, c.buffers[0], loop) > 0) {
    // A sound that fits in one buffer is queued alone: 20000 decoded bytes fill the first and
    // leave nothing for the second.
    int count = RefillBuffer(c, c.buffers[1], loop) > 0 ? 2 : 1;
    d.SourceQueueBuffers(c.source, count, c.buffers);
    d.SourcePlay(c.source);
  } else {
    c.Stop();
    ClearPlaying(c);
  }
}

// Decodes up to 32768 bytes into the current half, uploads them and returns the count; 0 means the
// end of the data or a read error. In 16-bit stereo a full half is 8192 frames, about 186 ms at
// 44100 Hz, far longer than one worker cycle.
long COggThread::RefillBuffer(SOggChannel& c, uint32_t buffer, bool loop) {
  uint8_t* half = m_decode.data() + (m_half ? kOggHalf : 0);
  long filled = 0;
  bool rewound = false;
  // ov_read may return less than asked, so it is called until the half is full.
  while (filled < kOggHalf) {
    int bitstream = 0;
    long n = ov_read(&c.decoder, reinterpret_cast<char*>(half + filled), static_cast<int>(kOggHalf - filled), &bitstream);
    if (n < 0) {
      Log("ov_read error: %d\n", static_cast<int>(n));
      m_half ^= 1;
      return 0;
    }
    if (n == 0) {
      // A second empty read straight after a rewind ends the loop, or a stream without samples
      // would spin here for ever.
      if (!loop || rewound) break;
      int code = ov_raw_seek(&c.decoder, 0);
      if (code != 0) {
        Log("ov_raw_seek error %d\n", code);
        break;
      }
      rewound = true;
      continue;
    }
    rewound = false;
    filled += n;
  }
  if (filled > 0) {
    int format = c.info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    Audio_Device().BufferData(buffer, format, half, static_cast<int>(filled), static_cast<int>(c.info->rate));
  }
  m_half ^= 1;
  return filled;
}

// Refills and requeues each buffer the source has finished, then looks at whether the source has
// run dry.
void COggThread::ServiceChannel(SOggChannel& c, bool loop) {
  IAudioDevice& d = Audio_Device();
  int processed = d.GetSourcei(c.source, AL_BUFFERS_PROCESSED);
  for (int i = 0; i < processed; ++i) {
    uint32_t b = 0;
    d.SourceUnqueueBuffers(c.source, 1, &b);
    if (RefillBuffer(c, b, loop) == 0)
      c.state = 3;
    else
      d.SourceQueueBuffers(c.source, 1, &b);
  }
  if (d.GetSourcei(c.source, AL_SOURCE_STATE) != AL_STOPPED) return;
  // State 3 alone does not end the channel, since the other buffer may still be sounding. In
  // another state a stopped source ran out before its refill and is started again.
  if (c.state == 3) {
    c.Stop();
    ClearPlaying(c);
  } else {
    d.SourcePlay(c.source);
  }
}

COggAudio::~COggAudio() { Quit(); }

// Creates the thread objects without starting them. threadCount must be above zero. The channel
// count is rounded up to a multiple of it: 10 sources on 4 threads give 12, so 3 per thread.
void COggAudio::Init(int32_t threadCount, int32_t sourceCount, int32_t musicSource) {
  Quit();
  m_threadCount = threadCount;
  m_sourceCount = sourceCount;
  m_channelCount = threadCount * ((sourceCount + threadCount - 1) / threadCount);
  m_musicSource = musicSource;
  for (int32_t t = 0; t < threadCount; ++t) m_threads.push_back(new COggThread);
}

// Maps a source to its thread and channel, starting the worker on first use. With 4 threads,
// source 9 is channel 2 of thread 1.
COggThread* COggAudio::GetThreadForSource(int32_t sourceIndex, int32_t* channel) {
  if (sourceIndex < 0 || sourceIndex >= m_sourceCount || m_threadCount <= 0) return nullptr;
  COggThread* t = m_threads[sourceIndex % m_threadCount];
  *channel = sourceIndex / m_threadCount;
  if (!t->Running()) {
    if (!t->Start(sourceIndex % m_threadCount, m_threadCount, m_channelCount / m_threadCount, m_sourceCount))
      return nullptr;
    if (m_musicSource >= 0 && m_musicSource % m_threadCount == sourceIndex % m_threadCount) {
      m_musicThread = t;
      m_musicChannel = t->Channel(m_musicSource / m_threadCount);
    }
  }
  return t;
}

bool COggAudio::PlaySound(int32_t sourceIndex, CAudioAsset* asset, bool loop) {
  // A streamed asset needs its path resolved beforehand, which Audio_StartVoice does; one decoded
  // from memory has no need of it.
  if (asset->streamed && !asset->filePath) {
    LogConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", asset->name ? asset->name : "");
    return false;
  }
  int32_t channel = 0;
  COggThread* t = GetThreadForSource(sourceIndex, &channel);
  if (!t || !t->Channel(channel)) return false;
  t->Play(channel, asset, loop);
  return true;
}

void COggAudio::StopSound(int32_t sourceIndex) {
  int32_t channel = 0;
  if (COggThread* t = GetThreadForSource(sourceIndex, &channel)) t->Stop(channel);
}

void COggAudio::PauseSound(int32_t sourceIndex) {
  IAudioDevice& d = Audio_Device();
  uint32_t s = Audio_SourceName(sourceIndex);
  int state = d.GetSourcei(s, AL_SOURCE_STATE);
  if (state == AL_PLAYING) {
    d.SourcePause(s);
    return;
  }
  if (state == AL_PAUSED) return;
  int32_t channel = 0;
  // Neither playing nor paused: the play may still be waiting for the worker, so the pause is put
  // on that command.
  if (COggThread* t = GetThreadForSource(sourceIndex, &channel)) t->SetPaused(channel, true);
}

void COggAudio::ResumeSound(int32_t sourceIndex) {
  IAudioDevice& d = Audio_Device();
  uint32_t s = Audio_SourceName(sourceIndex);
  int state = d.GetSourcei(s, AL_SOURCE_STATE);
  if (state == AL_PAUSED) {
    d.SourcePlay(s);
    return;
  }
  if (state == AL_PLAYING) return;
  int32_t channel = 0;
  if (COggThread* t = GetThreadForSource(sourceIndex, &channel)) t->SetPaused(channel, false);
}

// Releases the voices whose channel has finished. It relies on voices[i] using source i, as
// Audio_AllocateVoice sets up.
void COggAudio::Tick(std::vector<CAudioVoice*>& voices, CAudioVoice* music) {
  int32_t voiceCount = static_cast<int32_t>(voices.size());
  for (COggThread* t : m_threads) {
    if (!t->Running()) continue;
    t->FlushLog();
    for (int32_t i = 0; i < t->ChannelCount(); ++i) {
      int32_t source = t->Channel(i)->sourceIndex;
      // A thread's sources ascend, so the rest of its channels have no voice either.
      if (source >= voiceCount) break;
      CAudioVoice* v = voices[source];
      if (v->active && v->streamed && !t->ChannelPlaying(i)) Audio_ReleaseVoice(v);
    }
  }
  if (music && music->active && music->streamed && m_musicThread && m_musicChannel) {
    int32_t channel = m_musicSource / m_threadCount;
    if (!m_musicThread->ChannelPlaying(channel)) Audio_ReleaseVoice(music);
  }
}

void COggAudio::Quit() {
  for (COggThread* t : m_threads) {
    t->Quit();
    delete t;
  }
  m_threads.clear();
  // Both music pointers refer to the threads just deleted.
  m_musicChannel = nullptr;
  m_musicThread = nullptr;
}
