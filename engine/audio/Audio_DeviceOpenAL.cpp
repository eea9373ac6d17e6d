// The OpenAL device behind the seam: OpenAL Soft for mixing, freealut for buffers made from WAV and AU
// images.
//
// Opening the device is cheap; making its context is not (the mixer's voices take some 9 MB and ~9 ms).
// So Open opens the device only, and the context is made when the first sound needs it: a buffer, a play,
// a queue. PrepareAhead makes it on a thread of its own for a game known to have sounds. Until the
// context exists, sources get names of this device's own and keep what is set on them (the latest value
// of each property); when it is made, a real source is made for each and takes it all over,
// as does the listener. Every source name the engine sees is this device's own, translated on each call.
// One lock covers the whole state, since the streaming threads call in too.
#include <AL/alc.h>
#include <AL/alut.h>

#include <array>
#include <future>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio_Device.h"

namespace {

// What a source holds before the context exists (it cannot have played: its state is AL_INITIAL).
struct PendingSource {
  std::map<int, int> ints;
  std::map<int, float> floats;
  std::map<int, std::array<float, 3>> vectors;
};

class OpenALDevice final : public IAudioDevice {
 public:
  // At process end only the threads are waited for; what is still open goes with the process.
  ~OpenALDevice() override {
    settleThreads();
    if (m_ahead.valid()) m_ahead.wait();
  }

  bool Open() override {
    std::lock_guard<std::mutex> l(m_lock);
    if (!openLocked()) return false;
    m_taken = true;
    return true;
  }
  void Close() override {
    settleThreads();
    std::lock_guard<std::mutex> l(m_lock);
    closeLocked();
  }
  void OpenAhead() override {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_device || m_ahead.valid()) return;
    m_ahead = std::async(std::launch::async, [] { return alcOpenDevice(nullptr); });
  }
  void DropAhead() override {
    settleThreads();
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_taken) closeLocked();
  }
  void PrepareAhead() override {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_context || m_prepare.valid()) return;
    m_prepare = std::async(std::launch::async, [this] {
      std::lock_guard<std::mutex> inner(m_lock);
      makeContextLocked();
    });
  }
  bool HasContext() override {
    std::lock_guard<std::mutex> l(m_lock);
    return m_taken && m_device;
  }
  int GetError() override {
    std::lock_guard<std::mutex> l(m_lock);
    int e = m_error;
    m_error = AL_NO_ERROR;
    if (e == AL_NO_ERROR && m_context) e = alGetError();
    return e;
  }
  int GetAlutError() override { return alutGetError(); }
  const char* AlutErrorText(int code) override { return alutGetErrorString(code); }

  void GenSources(int n, uint32_t* names) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (n <= 0 || !names) return;
    if (!m_context && static_cast<int>(m_pending.size()) + n <= m_capacity) {
      for (int i = 0; i < n; ++i) {
        names[i] = m_nextName++;
        m_pending[names[i]] = PendingSource{};
      }
      return;
    }
    if (!makeContextLocked()) return;
    std::vector<ALuint> real(static_cast<size_t>(n), 0);
    alGenSources(n, real.data());
    noteError();
    for (ALuint r : real)
      if (r == 0) return;  // the call failed as a whole; its error waits for GetError
    for (int i = 0; i < n; ++i) {
      names[i] = m_nextName++;
      m_real[names[i]] = real[static_cast<size_t>(i)];
    }
  }
  void DeleteSources(int n, const uint32_t* names) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (n <= 0 || !names) return;
    if (!m_context) {
      for (int i = 0; i < n; ++i) {
        if (!m_pending.count(names[i])) return fail(AL_INVALID_NAME);
      }
      for (int i = 0; i < n; ++i) m_pending.erase(names[i]);
      return;
    }
    std::vector<ALuint> real(static_cast<size_t>(n), 0);
    bool known = true;
    for (int i = 0; i < n; ++i) {
      real[static_cast<size_t>(i)] = realOf(names[i]);
      known = known && real[static_cast<size_t>(i)] != 0;
    }
    alDeleteSources(n, real.data());
    noteError();
    if (!known) return;
    for (int i = 0; i < n; ++i) m_real.erase(names[i]);
  }
  void Sourcei(uint32_t s, int param, int value) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_context && !(param == AL_BUFFER && value != 0)) {
      if (PendingSource* p = pending(s)) p->ints[param] = value;
      return;
    }
    if (makeContextLocked()) alSourcei(realOf(s), param, value);
  }
  void Sourcef(uint32_t s, int param, float value) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_context) {
      if (PendingSource* p = pending(s)) p->floats[param] = value;
      return;
    }
    alSourcef(realOf(s), param, value);
  }
  void Source3f(uint32_t s, int param, float x, float y, float z) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_context) {
      if (PendingSource* p = pending(s)) p->vectors[param] = {x, y, z};
      return;
    }
    alSource3f(realOf(s), param, x, y, z);
  }
  int GetSourcei(uint32_t s, int param) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_context) return pendingInt(s, param);
    ALint v = 0;
    alGetSourcei(realOf(s), param, &v);
    return v;
  }
  void SourcePlay(uint32_t s) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (makeContextLocked()) alSourcePlay(realOf(s));
  }
  void SourceStop(uint32_t s) override { onContextSource(s, alSourceStop); }
  void SourcePause(uint32_t s) override { onContextSource(s, alSourcePause); }
  void SourceQueueBuffers(uint32_t s, int n, const uint32_t* b) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (makeContextLocked()) alSourceQueueBuffers(realOf(s), n, b);
  }
  void SourceUnqueueBuffers(uint32_t s, int n, uint32_t* b) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (makeContextLocked()) alSourceUnqueueBuffers(realOf(s), n, b);
  }

  void GenBuffers(int n, uint32_t* names) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (makeContextLocked()) alGenBuffers(n, names);
  }
  void DeleteBuffers(int n, const uint32_t* names) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (makeContextLocked()) alDeleteBuffers(n, names);
  }
  // No buffer exists before the context; the null buffer always does.
  bool IsBuffer(uint32_t b) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_context) return b == 0;
    return alIsBuffer(b) == AL_TRUE;
  }
  void BufferData(uint32_t b, int format, const void* data, int size, int frequency) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (makeContextLocked()) alBufferData(b, format, data, size, frequency);
  }
  int GetBufferi(uint32_t b, int param) override {
    std::lock_guard<std::mutex> l(m_lock);
    ALint v = 0;
    if (makeContextLocked()) alGetBufferi(b, param, &v);
    return v;
  }
  uint32_t CreateBufferFromFileImage(const void* data, int size) override {
    std::lock_guard<std::mutex> l(m_lock);
    return makeContextLocked() ? alutCreateBufferFromFileImage(data, size) : 0;
  }

  void Listenerf(int param, float value) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_context) alListenerf(param, value);
    else m_listener[param] = {value};
  }
  void Listener3f(int param, float x, float y, float z) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_context) alListener3f(param, x, y, z);
    else m_listener[param] = {x, y, z};
  }
  void Listenerfv(int param, const float* values) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_context) {
      alListenerfv(param, values);
      return;
    }
    std::vector<float>& v = m_listener[param];
    v.assign(values, values + (param == AL_ORIENTATION ? 6 : param == AL_GAIN ? 1 : 3));
  }
  void DistanceModel(int model) override {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_context) alDistanceModel(model);
    else m_distanceModel = model;
  }

 private:
  // Waits for the threads opening the device and making the context (they take the lock themselves).
  void settleThreads() {
    std::future<void> prepare;
    {
      std::lock_guard<std::mutex> l(m_lock);
      prepare = std::move(m_prepare);
    }
    if (prepare.valid()) prepare.wait();
  }

  // Opens the device (taking the one opened ahead) and sets freealut up without a context of its own.
  bool openLocked() {
    if (m_device) return true;
    ALCdevice* device = m_ahead.valid() ? m_ahead.get() : alcOpenDevice(nullptr);
    if (!device) return false;
    if (alutInitWithoutContext(nullptr, nullptr) != AL_TRUE) {
      alcCloseDevice(device);
      return false;
    }
    m_device = device;
    ALCint mono = 0, stereo = 0;
    alcGetIntegerv(device, ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(device, ALC_STEREO_SOURCES, 1, &stereo);
    m_capacity = mono > 0 && stereo >= 0 ? mono + stereo : 0;
    return true;
  }

  // Makes the context current and hands it what was set before; false (with AL_OUT_OF_MEMORY waiting
  // for GetError) when it cannot be made.
  bool makeContextLocked() {
    if (m_context) return true;
    if (m_contextFailed || !openLocked()) return false;
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context || alcMakeContextCurrent(m_context) != ALC_TRUE) {
      if (m_context) alcDestroyContext(m_context);
      m_context = nullptr;
      m_contextFailed = true;
      fail(AL_OUT_OF_MEMORY);
      return false;
    }
    for (const auto& [param, v] : m_listener) {
      if (v.size() == 1) alListenerf(param, v[0]);
      else if (v.size() == 3) alListener3f(param, v[0], v[1], v[2]);
      else alListenerfv(param, v.data());
    }
    if (m_distanceModel != 0) alDistanceModel(m_distanceModel);
    for (const auto& [name, p] : m_pending) {
      ALuint real = 0;
      alGenSources(1, &real);
      m_real[name] = real;
      if (real == 0) continue;
      for (const auto& [param, v] : p.ints) alSourcei(real, param, v);
      for (const auto& [param, v] : p.floats) alSourcef(real, param, v);
      for (const auto& [param, v] : p.vectors) alSource3f(real, param, v[0], v[1], v[2]);
    }
    noteError();
    m_pending.clear();
    m_listener.clear();
    m_distanceModel = 0;
    return true;
  }

  void closeLocked() {
    if (m_ahead.valid()) {
      ALCdevice* ahead = m_ahead.get();
      if (ahead && ahead != m_device) alcCloseDevice(ahead);
    }
    if (m_context) {
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(m_context);
    }
    if (m_device) {
      alutExit();
      alcCloseDevice(m_device);
    }
    m_device = nullptr;
    m_context = nullptr;
    m_contextFailed = false;
    m_taken = false;
    m_capacity = 0;
    m_error = AL_NO_ERROR;
    m_nextName = 1;
    m_pending.clear();
    m_real.clear();
    m_listener.clear();
    m_distanceModel = 0;
  }

  // OpenAL keeps the first error until it is read; so does this device.
  void fail(int code) {
    if (m_error == AL_NO_ERROR) m_error = code;
  }
  void noteError() {
    int e = alGetError();
    if (e != AL_NO_ERROR) fail(e);
  }

  // A source can only play once the context exists: stopping or pausing one before only checks its
  // name, as OpenAL has it for a source in its initial state.
  void onContextSource(uint32_t s, void (*action)(ALuint)) {
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_context) {
      pending(s);
      return;
    }
    action(realOf(s));
  }

  PendingSource* pending(uint32_t name) {
    auto it = m_pending.find(name);
    if (it != m_pending.end()) return &it->second;
    fail(AL_INVALID_NAME);
    return nullptr;
  }
  int pendingInt(uint32_t name, int param) {
    PendingSource* p = pending(name);
    if (!p) return 0;
    switch (param) {
      case AL_SOURCE_STATE: return AL_INITIAL;
      case AL_BUFFERS_QUEUED:
      case AL_BUFFERS_PROCESSED: return 0;
      case AL_SOURCE_TYPE: return AL_UNDETERMINED;
      default: {
        auto it = p->ints.find(param);
        return it == p->ints.end() ? 0 : it->second;
      }
    }
  }
  // The context's source for one of this device's names; 0 (which OpenAL refuses) for an unknown one.
  ALuint realOf(uint32_t name) const {
    auto it = m_real.find(name);
    return it == m_real.end() ? 0 : it->second;
  }

  std::mutex m_lock;
  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
  bool m_contextFailed = false;
  bool m_taken = false;  // Open took the device (a device opened ahead and not taken is dropped)
  int m_capacity = 0;    // sources the device allows: names handed out before the context stay within it
  int m_error = AL_NO_ERROR;
  uint32_t m_nextName = 1;
  std::map<uint32_t, PendingSource> m_pending;      // before the context, in the order made
  std::unordered_map<uint32_t, ALuint> m_real;      // once it exists
  std::map<int, std::vector<float>> m_listener;     // listener values set before the context
  int m_distanceModel = 0;
  std::future<ALCdevice*> m_ahead;  // a device opened by OpenAhead that no Open has taken yet
  std::future<void> m_prepare;      // the context being made by PrepareAhead
};

IAudioDevice* gInstalled = nullptr;

}  // namespace

IAudioDevice& Audio_Device() {
  static OpenALDevice device;
  return gInstalled ? *gInstalled : device;
}

void Audio_SetDevice(IAudioDevice* device) { gInstalled = device; }
