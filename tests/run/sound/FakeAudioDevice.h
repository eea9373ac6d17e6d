// A sound device for tests: it records the calls the engine makes, keeps each source's properties and
// state, and lets a test set states and errors. Queued buffers can be drained at once (each queued
// buffer counts as processed, and a source with nothing left stops), so streaming is tested without
// waiting for a mixer.
#pragma once
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/Audio_Device.h"

// Keeps sources and buffers in maps by name, writes the engine's calls into them and lets a test
// read them back as copies. Nothing plays: a source changes state when the engine or a test says
// so, or, with drain set, when its state is asked for after its queue has run empty. One mutex
// guards the maps, the pending error and the name counter, while openResult, drain and sourceLimit
// are plain fields for a test to set beforehand. Looking up an unknown name adds a default entry
// instead of failing, so a wrong name shows up as default values or a higher count.
class FakeAudioDevice final : public IAudioDevice {
 public:
  struct Source {
    int state = AL_INITIAL;
    int buffer = 0;
    int looping = 0;
    int relative = 0;
    std::map<int, float> f;                  // AL_GAIN, AL_PITCH, ...
    std::map<int, std::vector<float>> v3;    // AL_POSITION, AL_VELOCITY
    std::vector<uint32_t> queue;
    // Only grows: unqueuing takes nothing off, so a test can tell how much was streamed in total.
    int64_t queuedBytes = 0;                 // every byte ever queued
    // Counts every SourcePlay, including one that resumes a paused source or restarts a stopped
    // one.
    int plays = 0;
  };
  struct Buffer {
    int format = 0, size = 0, frequency = 0, channels = 1, bits = 16;
  };

  bool openResult = true;
  bool drain = false;          // queued buffers are processed at once
  // A request that would pass this makes no source at all, not just the ones that still fit.
  int sourceLimit = 100000;    // GenSources fails beyond this many live sources
  int distanceModel = 0;
  std::map<int, float> listenerf;
  std::map<int, std::vector<float>> listenerv;

  bool Open() override { return openResult; }
  void Close() override {}
  bool HasContext() override { return true; }
  int GetError() override {
    std::lock_guard<std::mutex> l(m);
    int e = pendingError;
    // Reading clears the error, as alGetError does, so one set by a test reaches only the next
    // caller.
    pendingError = AL_NO_ERROR;
    return e;
  }
  int GetAlutError() override { return 0; }
  const char* AlutErrorText(int) override { return "fake"; }

  void GenSources(int n, uint32_t* names) override {
    std::lock_guard<std::mutex> l(m);
    if (static_cast<int>(sources.size()) + n > sourceLimit) {
      pendingError = AL_OUT_OF_MEMORY;
      return;
    }
    for (int i = 0; i < n; ++i) {
      // Sources and buffers draw from the same counter, so no number names both, and 0 stays free
      // to mean none.
      names[i] = nextName++;
      sources[names[i]] = Source{};
    }
  }
  void DeleteSources(int n, const uint32_t* names) override {
    std::lock_guard<std::mutex> l(m);
    for (int i = 0; i < n; ++i) sources.erase(names[i]);
  }
  void Sourcei(uint32_t s, int p, int v) override {
    std::lock_guard<std::mutex> l(m);
    Source& x = sources[s];
    if (p == AL_BUFFER) x.buffer = v;
    if (p == AL_LOOPING) x.looping = v;
    if (p == AL_SOURCE_RELATIVE) x.relative = v;
  }
  void Sourcef(uint32_t s, int p, float v) override {
    std::lock_guard<std::mutex> l(m);
    sources[s].f[p] = v;
  }
  void Source3f(uint32_t s, int p, float x, float y, float z) override {
    std::lock_guard<std::mutex> l(m);
    sources[s].v3[p] = {x, y, z};
  }
  int GetSourcei(uint32_t s, int p) override {
    std::lock_guard<std::mutex> l(m);
    Source& x = sources[s];
    if (p == AL_SOURCE_STATE) {
      // The queuedBytes test spares sources that play one fixed buffer: their queue is always
      // empty, and without it they would stop at the first query. A streaming source asked before
      // it has been refilled does stop.
      if (drain && x.state == AL_PLAYING && x.queue.empty() && x.queuedBytes > 0) x.state = AL_STOPPED;
      return x.state;
    }
    // Without drain no buffer ever counts as processed, so a stream stays at its first fill.
    if (p == AL_BUFFERS_PROCESSED) return drain ? static_cast<int>(x.queue.size()) : 0;
    if (p == AL_BUFFERS_QUEUED) return static_cast<int>(x.queue.size());
    return 0;
  }
  void SourcePlay(uint32_t s) override {
    std::lock_guard<std::mutex> l(m);
    sources[s].state = AL_PLAYING;
    ++sources[s].plays;
  }
  void SourceStop(uint32_t s) override {
    std::lock_guard<std::mutex> l(m);
    // As in OpenAL, stopping a source that never played leaves it in its initial state.
    if (sources[s].state != AL_INITIAL) sources[s].state = AL_STOPPED;
  }
  void SourcePause(uint32_t s) override {
    std::lock_guard<std::mutex> l(m);
    // Only a playing source can be paused, so a stopped one does not turn into a paused one.
    if (sources[s].state == AL_PLAYING) sources[s].state = AL_PAUSED;
  }
  void SourceQueueBuffers(uint32_t s, int n, const uint32_t* b) override {
    std::lock_guard<std::mutex> l(m);
    for (int i = 0; i < n; ++i) {
      sources[s].queue.push_back(b[i]);
      // Takes the buffer's size at this moment, so BufferData has to come first. Refilling the
      // buffer later does not change what was counted.
      sources[s].queuedBytes += buffers[b[i]].size;
    }
  }
  void SourceUnqueueBuffers(uint32_t s, int n, uint32_t* b) override {
    std::lock_guard<std::mutex> l(m);
    std::vector<uint32_t>& q = sources[s].queue;
    // Hands buffers back oldest first. If fewer than n are queued, the rest of b is left
    // untouched.
    for (int i = 0; i < n && !q.empty(); ++i) {
      b[i] = q.front();
      q.erase(q.begin());
    }
  }

  void GenBuffers(int n, uint32_t* names) override {
    std::lock_guard<std::mutex> l(m);
    for (int i = 0; i < n; ++i) {
      names[i] = nextName++;
      buffers[names[i]] = Buffer{};
    }
  }
  void DeleteBuffers(int n, const uint32_t* names) override {
    std::lock_guard<std::mutex> l(m);
    for (int i = 0; i < n; ++i) buffers.erase(names[i]);
  }
  bool IsBuffer(uint32_t b) override {
    std::lock_guard<std::mutex> l(m);
    return buffers.count(b) != 0;
  }
  void BufferData(uint32_t b, int format, const void*, int size, int frequency) override {
    std::lock_guard<std::mutex> l(m);
    Buffer& x = buffers[b];
    x.format = format;
    x.size = size;
    x.frequency = frequency;
    // Any format other than the stereo ones counts as mono, and below any other than the 8-bit
    // ones as 16-bit. The samples themselves are never looked at, only their size.
    x.channels = format == AL_FORMAT_STEREO16 || format == AL_FORMAT_STEREO8 ? 2 : 1;
    x.bits = format == AL_FORMAT_MONO8 || format == AL_FORMAT_STEREO8 ? 8 : 16;
  }
  int GetBufferi(uint32_t b, int p) override {
    std::lock_guard<std::mutex> l(m);
    const Buffer& x = buffers[b];
    if (p == AL_SIZE) return x.size;
    if (p == AL_BITS) return x.bits;
    if (p == AL_CHANNELS) return x.channels;
    if (p == AL_FREQUENCY) return x.frequency;
    return 0;
  }
  // Reads the format and data size of a RIFF image (the engine checked it before).
  uint32_t CreateBufferFromFileImage(const void* data, int size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Buffer x;
    // Chunks start after the 12 bytes of "RIFF", size and "WAVE". Each has a four-letter id and a
    // four-byte size before its body, and the loop ends when those 8 bytes no longer fit.
    for (int at = 12; at + 8 <= size;) {
      uint32_t n;
      std::memcpy(&n, p + at + 4, 4);
      if (std::memcmp(p + at, "fmt ", 4) == 0) {
        uint16_t ch, bits;
        uint32_t rate;
        // Offsets count from the chunk's start: the body begins at 8 with a two-byte format tag,
        // so channels are at 10, the rate at 12 and the bits at 22. memcpy is used because the
        // data need not be aligned.
        std::memcpy(&ch, p + at + 10, 2);
        std::memcpy(&rate, p + at + 12, 4);
        std::memcpy(&bits, p + at + 22, 2);
        x.channels = ch;
        x.bits = bits;
        x.frequency = static_cast<int>(rate);
      } else if (std::memcmp(p + at, "data", 4) == 0) {
        x.size = static_cast<int>(n);
        // Nothing after the data is needed. The format is therefore known only if its chunk came
        // first, as WAVE files have it.
        break;
      }
      // A 16-byte "fmt " chunk at 12 leads to 12 + 8 + 16 = 36, where the next chunk begins.
      at += 8 + static_cast<int>(n);
    }
    // Locked only now, because the parsing above touches nothing but the caller's data and local
    // variables.
    std::lock_guard<std::mutex> l(m);
    uint32_t b = nextName++;
    buffers[b] = x;
    return b;
  }

  void Listenerf(int p, float v) override {
    std::lock_guard<std::mutex> l(m);
    listenerf[p] = v;
  }
  void Listener3f(int p, float x, float y, float z) override {
    std::lock_guard<std::mutex> l(m);
    listenerv[p] = {x, y, z};
  }
  void Listenerfv(int p, const float* v) override {
    std::lock_guard<std::mutex> l(m);
    // An orientation is two vectors, forward and up, so six floats; other properties take three.
    // They are copied, so the caller's array need not live on.
    listenerv[p] = std::vector<float>(v, v + (p == AL_ORIENTATION ? 6 : 3));
  }
  void DistanceModel(int model) override {
    std::lock_guard<std::mutex> l(m);
    distanceModel = model;
  }

  // Test controls and views.
  void SetError(int e) {
    std::lock_guard<std::mutex> l(m);
    pendingError = e;
  }
  // Sets any state directly, past the rules of SourceStop and SourcePause, to act out a sound that
  // has ended.
  void SetState(uint32_t s, int state) {
    std::lock_guard<std::mutex> l(m);
    sources[s].state = state;
  }
  // Returns a copy made under the lock, so it does not change while a test looks at it, and later
  // calls do not show in it.
  Source source(uint32_t s) {
    std::lock_guard<std::mutex> l(m);
    return sources[s];
  }
  size_t sourceCount() {
    std::lock_guard<std::mutex> l(m);
    return sources.size();
  }
  size_t bufferCount() {
    std::lock_guard<std::mutex> l(m);
    return buffers.size();
  }
  Buffer buffer(uint32_t b) {
    std::lock_guard<std::mutex> l(m);
    return buffers[b];
  }

 private:
  // Not recursive: a method that holds it must not call another method of this class that locks
  // it, or it would hang.
  std::mutex m;
  int pendingError = AL_NO_ERROR;
  uint32_t nextName = 1;
  std::map<uint32_t, Source> sources;
  std::map<uint32_t, Buffer> buffers;
};
