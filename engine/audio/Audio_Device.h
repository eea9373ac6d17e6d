// The seam between the sound code and OpenAL: every AL, ALC and freealut call of the audio engine, the
// streaming threads and the older sound system goes through the current device. The program uses the
// OpenAL device; unit tests install a fake that records calls and lets them set source states. Values
// are OpenAL's own enums (AL_GAIN, AL_PLAYING, ...). Calls may come from the streaming threads too, so
// an implementation must be safe to call from several threads.
#pragma once
#include <AL/al.h>

#include <cstdint>

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  // Opens the default device; false when none opens. The OpenAL device makes its context (and the
  // mixer's voices) only when the first sound needs it, or ahead through PrepareAhead.
  virtual bool Open() = 0;
  // Destroys the context and closes the device (alutExit).
  virtual void Close() = 0;
  // Starts opening the device in the background, so that the next Open finds the work done; Open then
  // gives what it would have given. DropAhead closes a device so opened that no Open took.
  virtual void OpenAhead() {}
  virtual void DropAhead() {}
  // Makes ready on a thread of its own what the first sound will need (a game known to have sounds asks
  // for it early), so that the first sound does not wait for it.
  virtual void PrepareAhead() {}
  // True while the device is open (its context may still be to make).
  virtual bool HasContext() = 0;
  // The pending OpenAL error, cleared by reading (AL_NO_ERROR when none).
  virtual int GetError() = 0;
  // The pending freealut error, cleared by reading (0 when none), and the text of a code.
  virtual int GetAlutError() = 0;
  virtual const char* AlutErrorText(int code) = 0;

  virtual void GenSources(int n, uint32_t* names) = 0;
  virtual void DeleteSources(int n, const uint32_t* names) = 0;
  virtual void Sourcei(uint32_t source, int param, int value) = 0;
  virtual void Sourcef(uint32_t source, int param, float value) = 0;
  virtual void Source3f(uint32_t source, int param, float x, float y, float z) = 0;
  virtual int GetSourcei(uint32_t source, int param) = 0;
  virtual void SourcePlay(uint32_t source) = 0;
  virtual void SourceStop(uint32_t source) = 0;
  virtual void SourcePause(uint32_t source) = 0;
  virtual void SourceQueueBuffers(uint32_t source, int n, const uint32_t* buffers) = 0;
  virtual void SourceUnqueueBuffers(uint32_t source, int n, uint32_t* buffers) = 0;

  virtual void GenBuffers(int n, uint32_t* names) = 0;
  virtual void DeleteBuffers(int n, const uint32_t* names) = 0;
  virtual bool IsBuffer(uint32_t buffer) = 0;
  virtual void BufferData(uint32_t buffer, int format, const void* data, int size, int frequency) = 0;
  virtual int GetBufferi(uint32_t buffer, int param) = 0;
  // A buffer from a whole WAV or AU file image (alutCreateBufferFromFileImage); 0 on failure, with the
  // freealut error left pending.
  virtual uint32_t CreateBufferFromFileImage(const void* data, int size) = 0;

  virtual void Listenerf(int param, float value) = 0;
  virtual void Listener3f(int param, float x, float y, float z) = 0;
  virtual void Listenerfv(int param, const float* values) = 0;
  virtual void DistanceModel(int model) = 0;
};

// The device in use: the installed one, else the process's OpenAL device.
IAudioDevice& Audio_Device();
// Installs a device for the sound code (null goes back to OpenAL); the caller keeps ownership.
void Audio_SetDevice(IAudioDevice* device);
