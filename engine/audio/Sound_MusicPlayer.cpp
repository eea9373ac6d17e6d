// The player behind music files opened by media command strings: the decoded samples in one buffer on a
// source of their own, at the listener's place.
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Sound_Legacy.h"
#include "Host/Media/Media.h"

namespace {

struct Music {
  uint32_t buffer = 0;
  uint32_t source = 0;
};

// Gives a handle owning one buffer and one source, to be released by closeMusic, or null when the
// device refuses.
void* openMusic(const int16_t* samples, size_t frames, int channels, long rate) {
  IAudioDevice& d = Audio_Device();
  size_t bytes = frames * static_cast<size_t>(channels) * 2;
  // BufferData takes the size as an int, hence the upper limit. One second of stereo at 44100 Hz
  // is 44100 * 2 * 2 = 176400 bytes.
  if (bytes == 0 || bytes > 0x7FFFFFFF) return nullptr;
  // Drops any earlier error, so the single test below covers just the calls made here.
  d.GetError();
  Music* m = new Music;
  d.GenBuffers(1, &m->buffer);
  d.BufferData(m->buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples, static_cast<int>(bytes),
               static_cast<int>(rate));
  d.GenSources(1, &m->source);
  d.Sourcei(m->source, AL_SOURCE_RELATIVE, AL_TRUE);
  d.Sourcei(m->source, AL_BUFFER, static_cast<int>(m->buffer));
  if (d.GetError() != AL_NO_ERROR) {
    d.DeleteSources(1, &m->source);
    d.DeleteBuffers(1, &m->buffer);
    delete m;
    return nullptr;
  }
  return m;
}

uint32_t src(void* h) { return static_cast<Music*>(h)->source; }

void playMusic(void* h, bool loop) {
  Audio_Device().Sourcei(src(h), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  Audio_Device().SourcePlay(src(h));
}
void stopMusic(void* h) { Audio_Device().SourceStop(src(h)); }
// Pausing acts only on a playing source and resuming only on a paused one, so resuming cannot
// start music that was stopped or has ended.
void pauseMusic(void* h) {
  if (Audio_Device().GetSourcei(src(h), AL_SOURCE_STATE) == AL_PLAYING) Audio_Device().SourcePause(src(h));
}
void resumeMusic(void* h) {
  if (Audio_Device().GetSourcei(src(h), AL_SOURCE_STATE) == AL_PAUSED) Audio_Device().SourcePlay(src(h));
}
// Stopping sends the source back to its start; it is played again only if it was playing, so
// paused music ends up stopped.
void rewindMusic(void* h) {
  int state = Audio_Device().GetSourcei(src(h), AL_SOURCE_STATE);
  Audio_Device().SourceStop(src(h));
  if (state == AL_PLAYING) Audio_Device().SourcePlay(src(h));
}
void volumeMusic(void* h, float v) { Audio_Device().Sourcef(src(h), AL_GAIN, v); }
int modeMusic(void* h) {
  int state = Audio_Device().GetSourcei(src(h), AL_SOURCE_STATE);
  return state == AL_PLAYING ? 1 : state == AL_PAUSED ? 2 : 0;
}
void closeMusic(void* h) {
  Music* m = static_cast<Music*>(h);
  IAudioDevice& d = Audio_Device();
  d.SourceStop(m->source);
  // The buffer is detached first because OpenAL refuses to delete one that a source still uses.
  d.Sourcei(m->source, AL_BUFFER, 0);
  d.DeleteSources(1, &m->source);
  d.DeleteBuffers(1, &m->buffer);
  delete m;
}

// The entries are matched by position, so their order must follow the fields of MediaPlayer.
const MediaPlayer kPlayer = {openMusic,  playMusic,   stopMusic, pauseMusic, resumeMusic,
                             rewindMusic, volumeMusic, modeMusic, closeMusic};

}  // namespace

void Sound_InstallMusicPlayer() { Media_SetPlayer(&kPlayer); }
