// The OpenAL device behind the seam: OpenAL Soft for mixing, freealut for the device, the context and
// buffers made from WAV and AU images.
#include <AL/alc.h>
#include <AL/alut.h>

#include <future>

#include "Files/Sound/Audio_Device.h"

namespace {

// Opening runs on the caller's thread, or ahead on a thread of its own while start-up goes on; the
// calls that follow an Open see the context that thread made current (OpenAL's current context is the
// process's).
class OpenALDevice final : public IAudioDevice {
 public:
  ~OpenALDevice() override {
    if (m_ahead.valid()) m_ahead.wait();
  }
  bool Open() override {
    if (m_open) return true;
    m_open = m_ahead.valid() ? m_ahead.get() : alutInit(nullptr, nullptr) == AL_TRUE;
    return m_open;
  }
  void Close() override {
    DropAhead();
    if (!m_open) return;
    alutExit();
    m_open = false;
  }
  void OpenAhead() override {
    if (m_open || m_ahead.valid()) return;
    m_ahead = std::async(std::launch::async, [] { return alutInit(nullptr, nullptr) == AL_TRUE; });
  }
  void DropAhead() override {
    if (m_ahead.valid() && m_ahead.get()) alutExit();
  }
  bool HasContext() override { return alcGetCurrentContext() != nullptr; }
  int GetError() override { return alGetError(); }
  int GetAlutError() override { return alutGetError(); }
  const char* AlutErrorText(int code) override { return alutGetErrorString(code); }

  void GenSources(int n, uint32_t* names) override { alGenSources(n, names); }
  void DeleteSources(int n, const uint32_t* names) override { alDeleteSources(n, names); }
  void Sourcei(uint32_t s, int param, int value) override { alSourcei(s, param, value); }
  void Sourcef(uint32_t s, int param, float value) override { alSourcef(s, param, value); }
  void Source3f(uint32_t s, int param, float x, float y, float z) override { alSource3f(s, param, x, y, z); }
  int GetSourcei(uint32_t s, int param) override {
    ALint v = 0;
    alGetSourcei(s, param, &v);
    return v;
  }
  void SourcePlay(uint32_t s) override { alSourcePlay(s); }
  void SourceStop(uint32_t s) override { alSourceStop(s); }
  void SourcePause(uint32_t s) override { alSourcePause(s); }
  void SourceQueueBuffers(uint32_t s, int n, const uint32_t* b) override { alSourceQueueBuffers(s, n, b); }
  void SourceUnqueueBuffers(uint32_t s, int n, uint32_t* b) override { alSourceUnqueueBuffers(s, n, b); }

  void GenBuffers(int n, uint32_t* names) override { alGenBuffers(n, names); }
  void DeleteBuffers(int n, const uint32_t* names) override { alDeleteBuffers(n, names); }
  bool IsBuffer(uint32_t b) override { return alIsBuffer(b) == AL_TRUE; }
  void BufferData(uint32_t b, int format, const void* data, int size, int frequency) override {
    alBufferData(b, format, data, size, frequency);
  }
  int GetBufferi(uint32_t b, int param) override {
    ALint v = 0;
    alGetBufferi(b, param, &v);
    return v;
  }
  uint32_t CreateBufferFromFileImage(const void* data, int size) override {
    return alutCreateBufferFromFileImage(data, size);
  }

  void Listenerf(int param, float value) override { alListenerf(param, value); }
  void Listener3f(int param, float x, float y, float z) override { alListener3f(param, x, y, z); }
  void Listenerfv(int param, const float* values) override { alListenerfv(param, values); }
  void DistanceModel(int model) override { alDistanceModel(model); }

 private:
  bool m_open = false;
  std::future<bool> m_ahead;  // an open started by OpenAhead that no Open has taken yet
};

IAudioDevice* gInstalled = nullptr;

}  // namespace

IAudioDevice& Audio_Device() {
  static OpenALDevice device;
  return gInstalled ? *gInstalled : device;
}

void Audio_SetDevice(IAudioDevice* device) { gInstalled = device; }
