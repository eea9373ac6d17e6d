// The sound device of the older sound system: start-up and shut-down of OpenAL for both systems,
// samples on 4 sources each, the slot table, volumes with their fades, and music through media command
// strings.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Audio_Internal.h"
#include "engine/audio/Sound_Data.h"
#include "engine/audio/Sound_Legacy.h"
#include "engine/core/Files/Stream.h"
#include "Host/Media/Media.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Profiler/Profiler_Section.h"

// One loaded sound: a single buffer shared by four sources, so up to four plays of it can overlap.
// The volume is the sample's own, before the master volume is applied.
struct SoundSample {
  uint32_t buffer = 0;
  uint32_t sources[4] = {};
  int32_t next = 0;
  float volume = 1.0f;
  // The change in volume per tick and the number of ticks left; the fade is over when steps
  // reaches 0.
  float step = 0.0f;
  int32_t steps = 0;
};

namespace {

struct SSoundSlot {
  bool inUse = false;
  int32_t kind = 0;
  SoundSample* sample = nullptr;
};

// State shared by the device, the slot table and the music commands. An alias of 0 means no music
// is open; any other value is the number in the current "MediaFile" alias.
struct DeviceState {
  bool initialised = false;
  float masterVolume = 1.0f;
  std::string musicName;       // the device's current music
  std::string musicSoundName;  // the sound layer's music sound, empty when none
  float musicVolume = 1.0f;
  float musicStep = 0.0f;
  int32_t musicSteps = 0;
  int32_t alias = 0;
  std::vector<SSoundSlot> slots;
};

DeviceState& dev() {
  static DeviceState d;
  return d;
}

bool off() { return Audio_IsAudioOff(); }

bool endsWith(const char* text, const char* tail) {
  size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Sends a media command; on failure logs the message with the subject (when given) and the error text.
bool sendMedia(const std::string& command, const char* message, const char* subject, char* answer = nullptr,
               size_t answerSize = 0) {
  int code = Media_SendString(command.c_str(), answer, answerSize);
  if (code == 0) return true;
  char text[1024];
  Media_GetErrorString(code, text, sizeof text);
  if (subject)
    LogConsole->Output(message, subject, text);
  else
    LogConsole->Output(message, text);
  return false;
}

// Builds a command for the open music: with alias 2, the verb "seek" and the tail " to start" give
// "seek MediaFile2 to start". The tail must bring its own leading space.
std::string aliasCommand(const char* verb, const char* tail = "") {
  return std::string(verb) + " MediaFile" + std::to_string(dev().alias) + tail;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

void SoundHardware_CheckError() {
  IAudioDevice& d = Audio_Device();
  int al = d.GetError();
  if (al != AL_NO_ERROR) LogConsole->Output("AL Error : %08x(%d)\n", al, al);
  int alut = d.GetAlutError();
  if (alut != 0) LogConsole->Output("ALUT Error : %s\n", d.AlutErrorText(alut));
}

// The off flag is set first because SoundHardware::Init tests it, and Init may set it again when
// no device opens. The slots are emptied after that, which also resets the slot number of each
// CSound.
void Sound_InitHardware() {
  DeviceState& d = dev();
  d.masterVolume = 1.0f;
  Audio_SetAudioOff(Runner_Settings().noAudio != 0);
  SoundHardware::Init();
  Sound_FreeSlots();
  // Static, so the pointer given to Audio_Init stays valid after this function returns.
  static SoundHardware device;
  Audio_Init(&device);
}

bool SoundHardware::Init() {
  if (off()) return false;
  DeviceState& d = dev();
  if (!Audio_Device().Open()) {
    LogConsole->Output("No audio device could be opened: sound is off\n");
    Audio_SetAudioOff(true);
    return false;
  }
  Sound_InstallMusicPlayer();
  d.initialised = true;
  d.musicName.clear();
  SoundHardware_CheckError();
  return true;
}

void Sound_OpenHardwareAhead() {
  if (Runner_Settings().noAudio == 0) Audio_Device().OpenAhead();
}

void Sound_PrepareHardwareAhead() {
  if (Runner_Settings().noAudio == 0) Audio_Device().PrepareAhead();
}

// The order matters: music is closed while its player is still installed, since the close command
// has to reach that player, and samples are freed while the device is open and still marked
// initialised, or their sources and buffers would not be deleted.
void SoundHardware::Quit() {
  DeviceState& d = dev();
  // Done before the early return, so a device opened ahead is let go even when Init never took it.
  Audio_Device().DropAhead();
  if (off() || !d.initialised) return;
  Audio_Quit();
  MP3_Stop();
  Media_SetPlayer(nullptr);
  Sound_FreeSlots();
  Audio_Device().Close();
  d.initialised = false;
  d.alias = 0;
  d.musicName.clear();
  d.musicSoundName.clear();
}

// Moves each running fade on by one step. A fade from 1.0 to 0.0 in 4 steps adds -0.25 on each
// tick and ends after the fourth.
void SoundHardware::Tick() {
  if (off()) return;
  DeviceState& d = dev();
  Audio_CheckALError("SoundHardware::Tick");
  IAudioDevice& al = Audio_Device();
  for (SSoundSlot& s : d.slots) {
    if (!s.inUse || !s.sample || s.sample->steps <= 0) continue;
    SoundSample* x = s.sample;
    // The clamp holds the volume in 0 to 1 even when the fade was asked to go beyond that. Only
    // playing sources get the new gain here; the others receive it in Play.
    x->volume = clamp01(x->volume + x->step);
    --x->steps;
    for (uint32_t src : x->sources)
      if (al.GetSourcei(src, AL_SOURCE_STATE) == AL_PLAYING) al.Sourcef(src, AL_GAIN, x->volume * d.masterVolume);
  }
  if (d.musicSteps > 0) {
    --d.musicSteps;
    d.musicVolume += d.musicStep;
    MP3_SetVolume(d.musicVolume);
  }
}

// Gives a new sample that the caller must hand to Free, or null when sound is off, the image fails
// the check or the device reports an error. The image is checked before any of it reaches the
// device.
SoundSample* SoundHardware::Load(const uint8_t* bytes, uint32_t length) {
  if (off() || !dev().initialised) return nullptr;
  char why[128];
  if (!Sound_CheckWaveImage(bytes, length, why, sizeof why)) {
    LogConsole->Output("ALUT error on load %08x(%d) : %s\n", 0, 0, why);
    return nullptr;
  }
  IAudioDevice& d = Audio_Device();
  // Reading both errors here discards older ones, so that the tests after the buffer is made speak
  // of this load alone.
  d.GetError();
  d.GetAlutError();
  uint32_t buffer = d.CreateBufferFromFileImage(bytes, static_cast<int>(length));
  int alut = d.GetAlutError();
  if (alut != 0) {
    LogConsole->Output("ALUT error on load %08x(%d) : %s\n", alut, alut, d.AlutErrorText(alut));
    return nullptr;
  }
  int al = d.GetError();
  if (al != AL_NO_ERROR) {
    LogConsole->Output("AL error on load %08x(%d)\n", al, al);
    return nullptr;
  }
  SoundSample* s = new SoundSample;
  s->buffer = buffer;
  d.GenSources(4, s->sources);
  SoundHardware_CheckError();
  for (uint32_t src : s->sources) {
    d.Sourcei(src, AL_BUFFER, static_cast<int>(buffer));
    SoundHardware_CheckError();
  }
  return s;
}

void SoundHardware::Free(SoundSample* s) {
  if (!s) return;
  // Once the device is closed its sources and buffers can no longer be deleted through it, so only
  // the memory is released.
  if (dev().initialised) {
    IAudioDevice& d = Audio_Device();
    d.DeleteSources(4, s->sources);
    d.DeleteBuffers(1, &s->buffer);
  }
  delete s;
}

// Takes the four sources in turn, whether or not the chosen one is still playing: next runs 0, 1,
// 2, 3, 0, so a fifth overlapping play restarts the source of the first.
void SoundHardware::Play(SoundSample* s, bool loop) {
  if (!s || off()) return;
  IAudioDevice& d = Audio_Device();
  uint32_t src = s->sources[s->next];
  s->next = (s->next + 1) % 4;
  d.Sourcef(src, AL_GAIN, s->volume * dev().masterVolume);
  d.Sourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  d.SourcePlay(src);
}

void SoundHardware::Stop(SoundSample* s) {
  if (!s || off()) return;
  for (uint32_t src : s->sources) Audio_Device().SourceStop(src);
}

bool SoundHardware::Playing(SoundSample* s) {
  if (!s || off()) return false;
  for (uint32_t src : s->sources)
    if (Audio_Device().GetSourcei(src, AL_SOURCE_STATE) == AL_PLAYING) return true;
  return false;
}

// Only sets up a fade; the volume itself moves in Tick. Going from 1.0 to 0.5 in 5 steps gives a
// step of -0.1. A new call replaces a running fade and starts from the volume reached so far.
void SoundHardware::SetVolume(SoundSample* s, bool music, float volume, int32_t milliseconds) {
  if (off()) return;
  int32_t steps = Audio_FadeSteps(milliseconds);
  if (music) {
    DeviceState& d = dev();
    d.musicStep = (volume - d.musicVolume) / static_cast<float>(steps);
    d.musicSteps = steps;
  } else if (s) {
    s->step = (volume - s->volume) / static_cast<float>(steps);
    s->steps = steps;
  }
}

// Stored only: a source picks it up at its next Play or fade step. The music volume does not use
// it.
void SoundHardware::SetMasterVolume(float volume) { dev().masterVolume = volume; }
float SoundHardware::MasterVolume() { return dev().masterVolume; }
const uint32_t* SoundHardware::SampleSources(const SoundSample* s) { return s ? s->sources : nullptr; }
float SoundHardware::SampleVolume(const SoundSample* s) { return s ? s->volume : 0.0f; }

void SoundHardware::PlayMP3(const char* name, bool loop) {
  if (off() || !name) return;
  DeviceState& d = dev();
  // Only one alias number is kept, so the old music must be closed before MP3_Open moves on to the
  // next number; otherwise nothing could address it any more.
  if (!d.musicName.empty()) StopMusic();
  d.musicName = name;
  MP3_Open(name, loop);
}

// MIDI is not played itself: the last three characters are replaced, so "title.mid" plays
// "title.mp3".
void SoundHardware::PlayMIDI(const char* name, bool loop) {
  if (off() || !name) return;
  std::string n = name;
  n = n.size() >= 3 ? n.substr(0, n.size() - 3) + "mp3" : "mp3";
  PlayMP3(n.c_str(), loop);
}

void SoundHardware::StopMusic() {
  dev().musicName.clear();
  MP3_Stop();
}

bool SoundHardware::PlayingMP3() { return MP3_IsPlaying(); }

// Music: every command is built in a text of its own size, so no name is too long for it.
void MP3_Open(const char* name, bool loop) {
  DeviceState& d = dev();
  std::string path = name;
  // A name that does not start with a slash or backslash is taken as relative to the game
  // directory.
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) path = std::string(GetGameDirectory()) + path;
  ++d.alias;
  std::string n = std::to_string(d.alias);
  // The quotes keep a path with spaces in one piece. A failed command is logged and the following
  // ones are still sent, so a missing file can log several errors.
  sendMedia("open \"" + path + "\" type mpegvideo alias MediaFile" + n, "error opening mp3 file %s - %s\n", path.c_str());
  sendMedia("set MediaFile" + n + " time format milliseconds", "error opening set file time format for %s - %s\n",
            path.c_str());
  sendMedia("set MediaFile" + n + " seek exactly on", "error opening set file seek exactly for %s - %s\n", path.c_str());
  sendMedia("play MediaFile" + n + (loop ? " repeat" : ""), "error playing file for %s - %s\n", path.c_str());
  // Gives the newly opened music the volume that earlier calls or fades have reached.
  MP3_SetVolume(d.musicVolume);
}

void MP3_SetVolume(float volume) {
  DeviceState& d = dev();
  if (d.alias == 0) return;
  // The command takes thousandths: a volume of 0.5 is sent as 500.
  int v = static_cast<int>(volume * 1000.0f);
  std::string command = aliasCommand("setaudio", (" volume to " + std::to_string(v)).c_str());
  int code = Media_SendString(command.c_str(), nullptr, 0);
  if (code != 0) {
    char text[1024];
    Media_GetErrorString(code, text, sizeof text);
    LogConsole->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), v, text);
  }
}

namespace {
// Gives the mode in lower case so callers can compare it exactly, or an empty text when the status
// command fails, which both callers treat as not playing.
std::string musicMode() {
  char answer[128] = {};
  if (!sendMedia(aliasCommand("status", " mode"), "error getting mp3 status - %s\n", nullptr, answer, sizeof answer))
    return "";
  std::string a = answer;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a;
}
}  // namespace

// Unlike MP3_IsPlaying, this is also true for paused music, so MP3_Stop rewinds and stops that
// too.
bool MP3_GetMode() {
  if (dev().alias == 0) return false;
  std::string m = musicMode();
  return m == "playing" || m == "paused";
}

bool MP3_IsPlaying() {
  if (dev().alias == 0) return false;
  return musicMode() == "playing";
}

// Music that has ended is closed as well, so each track's player is given back.
void MP3_Stop() {
  DeviceState& d = dev();
  if (d.alias == 0) return;
  if (MP3_GetMode()) {
    sendMedia(aliasCommand("seek", " to start"), "error stopping mp3 file seeking - %s\n", nullptr);
    sendMedia(aliasCommand("stop"), "error stopping mp3 - %s\n", nullptr);
  }
  // Sent in every mode. With alias back at 0 the other music commands do nothing until the next
  // MP3_Open, which starts again at MediaFile1.
  sendMedia(aliasCommand("close"), "error closing mp3 - %s\n", nullptr);
  d.alias = 0;
}

void MP3_Pause() {
  if (dev().alias != 0) sendMedia(aliasCommand("pause"), "error pausing mp3 file - %s\n", nullptr);
}

void MP3_Resume() {
  if (dev().alias != 0) sendMedia(aliasCommand("resume"), "error resuming mp3 file - %s\n", nullptr);
}

int32_t MP3_AliasNumber() { return dev().alias; }

// Reuses the first free slot or adds one at the end. Adding can move the table in memory, so
// references to slots must be taken after this call. Kind 3 is stored as 1, the kind that
// Sound_SetVolume treats as music.
int32_t Sound_NewSlot(int32_t kind) {
  std::vector<SSoundSlot>& slots = dev().slots;
  size_t i = 0;
  while (i < slots.size() && slots[i].inUse) ++i;
  if (i == slots.size()) slots.emplace_back();
  slots[i].inUse = true;
  slots[i].kind = kind == 3 ? 1 : kind;
  slots[i].sample = nullptr;
  return static_cast<int32_t>(i);
}

// Always returns a new slot, even when nothing could be loaded; its sample is then null, which
// Play, Stop and Playing accept. Music kinds get no sample, as music is played from its file.
int32_t Sound_LoadSlotFromMemory(const uint8_t* bytes, uint32_t length, int32_t kind) {
  int32_t slot = Sound_NewSlot(kind);
  SSoundSlot& s = dev().slots[slot];
  if (s.kind != 1 && s.kind != 3 && bytes) s.sample = SoundHardware::Load(bytes, length);
  return slot;
}

int32_t Sound_LoadSlotFromStream(CStream* stream, int32_t kind) {
  int32_t slot = Sound_NewSlot(kind);
  if (kind != 3 && stream && stream->GetData())
    dev().slots[slot].sample =
        SoundHardware::Load(stream->GetData(), static_cast<uint32_t>(stream->GetSize()));
  return slot;
}

SoundSample* Sound_SlotSample(int32_t slot) {
  std::vector<SSoundSlot>& s = dev().slots;
  return slot >= 0 && slot < static_cast<int32_t>(s.size()) ? s[slot].sample : nullptr;
}

int32_t Sound_SlotKind(int32_t slot) {
  std::vector<SSoundSlot>& s = dev().slots;
  return slot >= 0 && slot < static_cast<int32_t>(s.size()) ? s[slot].kind : -1;
}

// Slot numbers held by the sound resources mean nothing once the table is cleared, so each CSound
// is released to -1 as well.
void Sound_FreeSlots() {
  for (SSoundSlot& s : dev().slots) SoundHardware::Free(s.sample);
  dev().slots.clear();
  for (int32_t i = 0; i < Sound_Count(); ++i)
    if (CSound* s = Sound_Get(i)) s->Release();
}

// The ending of the name, compared with case, decides the path: music goes by file name and
// ignores the slot, anything else plays the slot's sample.
void Sound_Play(const char* fileName, int32_t slot, bool loop) {
  if (off()) return;
  const char* name = fileName ? fileName : "";
  if (endsWith(name, ".mp3")) {
    dev().musicSoundName = name;
    SoundHardware::PlayMP3(name, loop);
  } else if (endsWith(name, ".mid") || endsWith(name, ".midi")) {
    // Keeps the name as the caller gave it, since PlayMIDI passes a changed one to the device and
    // Sound_Stop compares with the caller's name.
    dev().musicSoundName = name;
    SoundHardware::PlayMIDI(name, loop);
  } else {
    SoundHardware::Play(Sound_SlotSample(slot), loop);
  }
}

void Sound_Stop(const char* fileName, int32_t slot) {
  if (off()) return;
  DeviceState& d = dev();
  // Only the name last started as music reaches the music player; any other name falls through to
  // the slot's sample.
  if (fileName && !d.musicSoundName.empty() && d.musicSoundName == fileName) {
    SoundHardware::StopMusic();
    d.musicSoundName.clear();
    return;
  }
  SoundHardware::Stop(Sound_SlotSample(slot));
}

bool Sound_IsPlaying(const char* fileName, int32_t slot) {
  if (off()) return false;
  DeviceState& d = dev();
  if (fileName && !d.musicSoundName.empty() && d.musicSoundName == fileName) return SoundHardware::PlayingMP3();
  return SoundHardware::Playing(Sound_SlotSample(slot));
}

void Sound_StopAll() {
  if (off()) return;
  for (SSoundSlot& s : dev().slots) SoundHardware::Stop(s.sample);
  SoundHardware::StopMusic();
}

void Sound_SetVolume(int32_t slot, float volume, int32_t milliseconds) {
  if (off()) return;
  // Slots of kind 1 share the single music volume, so a fade on one of them applies to whatever
  // music is open.
  if (Sound_SlotKind(slot) == 1)
    SoundHardware::SetVolume(nullptr, true, volume, milliseconds);
  else
    SoundHardware::SetVolume(Sound_SlotSample(slot), false, volume, milliseconds);
}

void Sound_Tick() {
  ProfilerSection section(kSectionSoundTick);
  if (off()) return;
  // Fades need a started device, but the audio engine is ticked whenever sound is not off.
  if (dev().initialised) SoundHardware::Tick();
  Audio_Tick();
}
