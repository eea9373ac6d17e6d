// The audio engine's state, start-up, loading, preparation, channel count, per-frame update and
// shut-down.
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Audio_Internal.h"
#include "engine/audio/Sound_Data.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Flags of a kind word: streamed, compressed, decompress on load.
void kindFlags(int32_t kind, CAudioAsset* a) {
  // Kinds 1 to 100 set both streamed and compressed, 102 sets compressed alone, and 103 sets only
  // decompressOnLoad. Any other value, such as 0 or 101, leaves all three false, and Prepare then
  // treats the bytes as a wave image.
  a->streamed = kind >= 1 && kind <= 100;
  a->compressed = (kind >= 1 && kind <= 100) || kind == 102;
  a->decompressOnLoad = kind == 103;
}

// Slots may be null where a sound was left out, and deleting null does nothing. Each asset's
// destructor also releases its device buffer unless audio is off.
void deleteAssets() {
  AudioEngine& e = Audio_Engine();
  for (CAudioAsset* a : e.assets) delete a;
  e.assets.clear();
}

void deleteEmitters() {
  AudioEngine& e = Audio_Engine();
  for (CAudioEmitter* m : e.emitters) delete m;
  e.emitters.clear();
}

// One step of every asset's volume fade.
void stepAssetFades() {
  for (CAudioAsset* a : Audio_Engine().assets) {
    if (!a || a->volumeSteps <= 0) continue;
    a->volume += a->volumeStep;
    // Clamping does not end the fade. From 0.9 with a step of 0.05 and 4 steps left, the volume
    // goes 0.95, 1.0, 1.0, 1.0 while the counter runs down to 0.
    if (a->volume < 0.0f) a->volume = 0.0f;
    if (a->volume > 1.0f) a->volume = 1.0f;
    --a->volumeSteps;
  }
}

// One step of a voice's gain fade, then its effective gain pushed to its source.
void stepVoice(CAudioVoice* v) {
  if (!v) return;
  if (v->gainSteps > 0) {
    v->gain += v->gainStep;
    if (v->gain < 0.0f) v->gain = 0.0f;
    if (v->gain > 1.0f) v->gain = 1.0f;
    --v->gainSteps;
  }
  // The gain is pushed on every tick for an active voice with a source, whether or not its own
  // fade is running.
  if (v->active && v->sourceIndex >= 0) Audio_ApplyVoiceGain(v);
}

}  // namespace

CAudioAsset::~CAudioAsset() {
  MEM_FREE(name);
  MEM_FREE(filePath);
  // A buffer of 0 was never made and -1 was already deleted, so only positive names go to the
  // device. Audio_FreeAll relies on the audio-off test to destroy assets without a device call.
  if (buffer > 0 && !Audio_IsAudioOff()) {
    IAudioDevice& d = Audio_Device();
    uint32_t b = static_cast<uint32_t>(buffer);
    if (d.IsBuffer(b)) d.DeleteBuffers(1, &b);
  }
}

// Expects a freshly made asset, because name is overwritten without being freed. Only waveIndex is
// stored here; Audio_WAVs later turns it into the pointer and length of the sound bytes.
bool CAudioAsset::LoadFromChunk(uint32_t at) {
  SoundEntry entry;
  if (!Sound_ReadEntry(at, &entry)) return false;
  name = entry.fileName ? String_Duplicate(entry.fileName) : nullptr;
  volume = entry.volume;
  waveIndex = entry.waveIndex;
  pitch = 1.0f;
  // A negative length means not measured yet; Audio_GetSoundLength fills it in on first request.
  length = -1.0f;
  buffer = 0;
  volumeStep = 0.0f;
  volumeSteps = 0;
  oggData = nullptr;
  oggLength = 0;
  kindFlags(entry.kind, this);
  return true;
}

// Makes the asset playable by one of three routes: streamed sounds keep no data here, Ogg sounds
// point at their bytes or are decoded whole, and the rest become a device buffer at once. Needs
// Audio_WAVs to have run, since an asset without a wave entry is left as it is.
void CAudioAsset::Prepare() {
  if (!waveEntry) return;
  if (streamed) {
    MEM_FREE(filePath);
    filePath = nullptr;
    return;
  }
  if (decompressOnLoad || compressed) {
    // The Ogg bytes are borrowed, not copied, so the memory behind waveEntry must outlive the
    // asset. A compressed sound stops here with buffer still 0, while decompressOnLoad fills the
    // buffer now, or leaves 0 if decoding fails.
    oggData = waveEntry;
    oggLength = waveLength;
    if (decompressOnLoad) buffer = static_cast<int32_t>(DecompressOgg(this));
    return;
  }
  char why[128];
  if (!Sound_CheckWaveImage(waveEntry, waveLength, why, sizeof why)) {
    LogConsole->Output("Sound %s cannot be played: %s\n", name ? name : "", why);
    return;
  }
  IAudioDevice& d = Audio_Device();
  // Reading an error also clears it, so these two calls discard older errors that would otherwise
  // be blamed on the buffer creation below.
  d.GetError();
  d.GetAlutError();
  uint32_t b = d.CreateBufferFromFileImage(waveEntry, static_cast<int>(waveLength));
  int alut = d.GetAlutError();
  int al = d.GetError();
  if (b != 0 && alut == 0 && al == AL_NO_ERROR) {
    buffer = static_cast<int32_t>(b);
    return;
  }
  LogConsole->Output("Sound %s cannot be played: the audio library refused its data\n", name ? name : "");
  // The device may have made a buffer and still reported an error; it is deleted here because the
  // asset never records its name.
  if (b != 0 && d.IsBuffer(b)) d.DeleteBuffers(1, &b);
}

AudioEngine& Audio_Engine() {
  static AudioEngine engine;
  return engine;
}

bool Audio_InUse() {
  const AudioEngine& e = Audio_Engine();
  return e.newAudio && !e.audioOff;
}

void Audio_SetNewAudio(bool on) { Audio_Engine().newAudio = on; }
void Audio_SetAudioOff(bool off) { Audio_Engine().audioOff = off; }
bool Audio_IsAudioOff() { return Audio_Engine().audioOff; }

int32_t Audio_System() { return Audio_InUse() ? 1 : 0; }

uint32_t Audio_SourceName(int32_t i) {
  const AudioEngine& e = Audio_Engine();
  return i >= 0 && i < static_cast<int32_t>(e.sources.size()) ? e.sources[i] : 0;
}

void Audio_CheckALError(const char* label) {
  int code = Audio_Device().GetError();
  if (code == AL_NO_ERROR) return;
  if (label)
    LogConsole->Output("OpenAL error: %d (%s)\n", code, label);
  else
    LogConsole->Output("OpenAL error: %d\n", code);
}

// Reading the error clears it, so a later Audio_CheckALError will not report the same one again.
bool Audio_LogPendingError(const char* format) {
  int code = Audio_Device().GetError();
  if (code == AL_NO_ERROR) return false;
  LogConsole->Output(format, code);
  return true;
}

int32_t Audio_FadeSteps(int32_t milliseconds) {
  CRoom* room = Room_GetCurrent();
  int32_t speed = room ? room->room_speed : 30;
  // Whole milliseconds per tick: at room speed 30 this is 33, so a 500 ms fade takes 500 / 33 = 15
  // steps. Speeds above 1000 would give 0, which is raised to 1 to keep the division below valid.
  // A 10 ms fade comes to 0 steps and is returned as 1.
  int32_t f = speed > 0 ? 1000 / speed : 0;
  if (f <= 0) f = 1;
  int32_t steps = milliseconds / f;
  return steps <= 0 ? 1 : steps;
}

void Audio_Init(SoundHardware* device) {
  AudioEngine& e = Audio_Engine();
  e.legacyDevice = device;
  // Turning audio off also clears the new-audio flag, so lifting audioOff later does not by itself
  // bring the engine into use.
  if (e.audioOff) {
    e.newAudio = false;
    return;
  }
  if (!e.newAudio) return;
  if (!e.listener) e.listener = new CAudioListener;
  // voiceLimit counts voices without the music source, hence the extra one: the default 127 asks
  // for 128 sources.
  Audio_CreateSources(e.voiceLimit + 1);
  IAudioDevice& d = Audio_Device();
  d.DistanceModel(AL_INVERSE_DISTANCE);
  e.listener->position[0] = e.listener->position[1] = e.listener->position[2] = 0.0f;
  // Three numbers for the facing direction, then three for up: facing +z with +y up. The listener
  // record gets the same values as the device, so the two start out equal.
  const float orientation[6] = {0, 0, 1, 0, 1, 0};
  std::memcpy(e.listener->orientation, orientation, sizeof orientation);
  d.Listener3f(AL_POSITION, 0, 0, 0);
  d.Listenerfv(AL_ORIENTATION, orientation);
  Audio_CheckALError("Audio_Init");
}

// Sources are made one at a time so that a pool the device cannot give in full keeps exactly the
// sources that were made, never names from a failed call.
void Audio_CreateSources(int32_t count) {
  AudioEngine& e = Audio_Engine();
  IAudioDevice& d = Audio_Device();
  if (count < 1) count = 1;
  // This forgets the names without deleting the sources on the device, so an existing pool must go
  // through Audio_DeleteSources first.
  e.sources.clear();
  d.GetError();
  for (int32_t i = 0; i < count; ++i) {
    uint32_t name = 0;
    d.GenSources(1, &name);
    int code = d.GetError();
    if (code != AL_NO_ERROR) {
      LogConsole->Output("Error creating audio sources %d\n", code);
      break;
    }
    e.sources.push_back(name);
  }
  // The last source made is reserved for music. With 32 made, voices use 0 to 30, voiceLimit is 31
  // and musicSource is 31. With none made, voiceLimit is 0 and musicSource is -1, which skips the
  // music set-up below.
  int32_t made = static_cast<int32_t>(e.sources.size());
  e.sourceCount = made;
  e.voiceLimit = made > 0 ? made - 1 : 0;
  e.musicSource = made - 1;
  uint32_t music = Audio_SourceName(e.musicSource);
  if (e.musicSource >= 0) {
    d.Sourcei(music, AL_SOURCE_RELATIVE, AL_TRUE);
    d.Source3f(music, AL_POSITION, 0, 0, 0);
    d.Source3f(music, AL_VELOCITY, 0, 0, 0);
    d.Sourcef(music, AL_GAIN, 1.0f);
  }
  // The music voice is tied to the pool's last source, so it is rebuilt with every new pool, and
  // pointers to the old one become invalid. The streaming front is given the new pool size and
  // music index for the same reason.
  delete e.music;
  e.music = new CAudioVoice;
  e.music->voiceId = kMusicVoiceId;
  e.music->sourceIndex = e.musicSource;
  e.queuedMusic = QueuedMusic{};
  e.ogg.Init(4, made, e.musicSource);
  Audio_CheckALError("Audio_CreateSources");
}

bool Audio_Load(const DataChunk& sond) {
  LogConsole->Output("Audio_Load()\n");
  deleteAssets();
  std::vector<uint32_t> entries;
  Sound_ReadList(sond, "sound", &entries);
  AudioEngine& e = Audio_Engine();
  // Every list entry gets a slot, and empty or damaged ones stay null. Asset indexes therefore
  // keep matching positions in the data file, and code walking the list must test for null.
  e.assets.assign(entries.size(), nullptr);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == 0) continue;
    CAudioAsset* a = new CAudioAsset;
    if (!a->LoadFromChunk(entries[i])) {
      LogConsole->Output("Sound %d of the data file is damaged and is left out\n", static_cast<int>(i));
      delete a;
      continue;
    }
    e.assets[i] = a;
  }
  return true;
}

// Runs after Audio_Load, whose assets it walks, and before Audio_Prepare, which needs the pointers
// set here.
bool Audio_WAVs(const DataChunk& audo) {
  LogConsole->Output("Audio_WAVs()\n");
  std::vector<uint32_t> entries;
  Sound_ReadList(audo, "sound data", &entries);
  for (CAudioAsset* a : Audio_Engine().assets) {
    if (!a) continue;
    a->waveEntry = nullptr;
    a->waveLength = 0;
    // An index outside the list leaves the entry null, and Prepare then skips the asset.
    if (a->waveIndex < 0 || a->waveIndex >= static_cast<int32_t>(entries.size())) continue;
    if (!Sound_WaveEntry(entries[a->waveIndex], &a->waveEntry, &a->waveLength))
      LogConsole->Output("Sound data %d of the data file is damaged and is left out\n", static_cast<int>(a->waveIndex));
  }
  return true;
}

void Audio_Prepare() {
  if (!Audio_InUse()) return;
  for (CAudioAsset* a : Audio_Engine().assets)
    if (a) a->Prepare();
}

void Audio_FreeVoices() {
  AudioEngine& e = Audio_Engine();
  // The emitters hold plain pointers to voices owned by the engine, so their lists are emptied
  // before the voices are deleted.
  for (CAudioEmitter* m : e.emitters)
    if (m) m->ClearVoices();
  for (CAudioVoice* v : e.voices) delete v;
  e.voices.clear();
  delete e.music;
  e.music = nullptr;
}

void Audio_DeleteSources() {
  AudioEngine& e = Audio_Engine();
  IAudioDevice& d = Audio_Device();
  // OpenAL refuses to delete a buffer that is still attached to a source, so each source lets go
  // of its buffer first.
  for (uint32_t s : e.sources) d.Sourcei(s, AL_BUFFER, 0);
  if (!e.sources.empty()) d.DeleteSources(static_cast<int>(e.sources.size()), e.sources.data());
  e.sources.clear();
}

void Audio_SetChannelCount(int32_t count) {
  if (!Audio_InUse()) return;
  AudioEngine& e = Audio_Engine();
  // The least useful pool is two sources: one for a voice and one for music.
  if (count < 2) count = 2;
  if (count == e.sourceCount) return;
  LogConsole->Output("Audio setting channel count to %d\n", count);
  // Everything that uses the old sources is stopped before they are deleted, and the voices
  // holding their indexes go before the new pool is made. Voices playing at this point are lost,
  // not moved over.
  Audio_StopAll();
  e.queuedMusic = QueuedMusic{};
  Audio_StopVoice(e.music);
  e.ogg.Quit();
  Audio_DeleteSources();
  Audio_FreeVoices();
  Audio_CreateSources(count);
}

void Audio_Quit() {
  if (!Audio_InUse()) return;
  AudioEngine& e = Audio_Engine();
  Audio_StopAll();
  e.queuedMusic = QueuedMusic{};
  Audio_StopVoice(e.music);
  e.ogg.Quit();
  for (CAudioEmitter* m : e.emitters)
    if (m) m->ClearVoices();
  // The sources go before the assets, because the asset destructors delete buffers that a source
  // might still hold.
  Audio_DeleteSources();
  deleteAssets();
  Audio_FreeVoices();
  deleteEmitters();
  delete e.listener;
  e.listener = nullptr;
  e.nextVoiceId = kFirstVoiceId;
  // Back to the starting values, so a later Audio_Init asks for 128 sources again even if the last
  // pool was smaller.
  e.sourceCount = 128;
  e.voiceLimit = 127;
  e.musicSource = 127;
}

// Unlike Audio_Quit, this runs whether or not the engine is in use, and it drops source names and
// asset buffers without deleting them on the device.
void Audio_FreeAll() {
  AudioEngine& e = Audio_Engine();
  e.ogg.Quit();
  Audio_FreeVoices();
  bool off = e.audioOff;
  e.audioOff = true;  // nothing reaches the device while the records go
  deleteAssets();
  e.audioOff = off;
  deleteEmitters();
  delete e.listener;
  e.listener = nullptr;
  e.sources.clear();
  e.queuedMusic = QueuedMusic{};
  e.nextVoiceId = kFirstVoiceId;
  e.sourceCount = 128;
  e.voiceLimit = 127;
  e.musicSource = 127;
}

void Audio_Tick() {
  if (!Audio_InUse()) return;
  AudioEngine& e = Audio_Engine();
  if (e.listener) e.listener->Apply();
  Audio_CheckALError("Audio_Tick Start");
  e.ogg.Tick(e.voices, e.music);
  if (e.queuedMusic.pending && e.music && !e.music->active) {
    // The request is copied and its flag cleared before the call, so a request queued during
    // Audio_PlayMusic would not be wiped afterwards.
    QueuedMusic q = e.queuedMusic;
    e.queuedMusic.pending = false;
    Audio_PlayMusic(q.assetIndex, q.loop);
  }
  // Asset volumes move before the voices, so gains pushed in this tick come after the new volumes
  // are in place.
  stepAssetFades();
  for (CAudioVoice* v : e.voices) stepVoice(v);
  stepVoice(e.music);
  for (CAudioEmitter* m : e.emitters) {
    if (!m || !m->active) continue;
    // Taken by reference so that a finished voice's slot can be set to null in place. The list
    // keeps its size during the walk, and the voice itself stays alive in the engine's own list.
    for (CAudioVoice*& v : m->voices) {
      if (!v) continue;
      if (Audio_IsVoicePlaying(v)) {
        IAudioDevice& d = Audio_Device();
        uint32_t s = Audio_SourceName(v->sourceIndex);
        d.Source3f(s, AL_POSITION, m->position[0], m->position[1], m->position[2]);
        d.Source3f(s, AL_VELOCITY, m->velocity[0], m->velocity[1], m->velocity[2]);
        Audio_LogPendingError("Error updating emitter\n");
      } else {
        v->active = false;
        v->stopping = false;
        v->emitter = nullptr;
        v = nullptr;
      }
    }
  }
  Audio_CheckALError("Audio_Tick End");
}

// Counts slots, including the null ones of sounds left out.
int32_t Audio_AssetCount() { return static_cast<int32_t>(Audio_Engine().assets.size()); }

CAudioAsset* Audio_GetAsset(int32_t index) {
  const AudioEngine& e = Audio_Engine();
  if (index < 0 || index >= static_cast<int32_t>(e.assets.size())) return nullptr;
  return e.assets[index];
}

CAudioAsset* Audio_AssetOf(const CAudioVoice* voice) { return voice ? Audio_GetAsset(voice->assetIndex) : nullptr; }

// An unknown index or an unused engine gives the neutral gain 1.0.
float Audio_GetAssetGain(int32_t index) {
  CAudioAsset* a = Audio_InUse() ? Audio_GetAsset(index) : nullptr;
  return a ? a->volume : 1.0f;
}

float Audio_GetAssetPitch(int32_t index) {
  CAudioAsset* a = Audio_InUse() ? Audio_GetAsset(index) : nullptr;
  return a ? a->pitch : 1.0f;
}

int32_t Audio_FindAssetByName(const char* name) {
  if (!name) return -1;
  size_t n = std::strlen(name);
  const AudioEngine& e = Audio_Engine();
  for (size_t i = 0; i < e.assets.size(); ++i) {
    const CAudioAsset* a = e.assets[i];
    // The name must match up to the dot of the stored file name: "snd_nono" finds "snd_nono.wav",
    // but "snd_no" does not, since an "n" follows it. Equality over n characters guarantees that
    // a->name[n] can be read. The first match wins.
    if (a && a->name && std::strncmp(a->name, name, n) == 0 && a->name[n] == '.') return static_cast<int32_t>(i);
  }
  return -1;
}

// The text belongs to the asset and is valid only while that asset exists.
const char* Audio_AssetName(int32_t index) {
  const AudioEngine& e = Audio_Engine();
  if (index < 0 || static_cast<size_t>(index) >= e.assets.size() || !e.assets[index]) return nullptr;
  return e.assets[index]->name;
}

int32_t Audio_GetType(int32_t index) {
  if (!Audio_InUse()) return -1;
  CAudioAsset* a = Audio_GetAsset(index);
  if (!a) return -1;
  return a->streamed ? 1 : 0;
}

double Audio_GetSoundLength(int32_t number) {
  if (!Audio_InUse()) return -1.0;
  CAudioAsset* a = nullptr;
  // One number serves two ranges: from 200000 up it is a voice id, below that an asset index.
  if (number >= kMusicVoiceId) {
    CAudioVoice* v = Audio_FindVoice(number);
    if (!v) return -1.0;
    a = Audio_AssetOf(v);
  } else {
    a = Audio_GetAsset(number);
  }
  if (!a) return -1.0;
  if (a->length >= 0.0f) return a->length;
  if (a->IsStreamedOrCompressed()) {
    a->length = Ogg_GetSoundLength(a);
    return a->length;
  }
  if (a->buffer == -1) return -1.0;
  IAudioDevice& d = Audio_Device();
  d.GetError();
  uint32_t b = static_cast<uint32_t>(a->buffer);
  int size = d.GetBufferi(b, AL_SIZE);
  int bits = d.GetBufferi(b, AL_BITS);
  int channels = d.GetBufferi(b, AL_CHANNELS);
  int frequency = d.GetBufferi(b, AL_FREQUENCY);
  if (d.GetError() != AL_NO_ERROR) return -1.0;
  // Bits below 8 would make bits / 8 zero, so these tests protect each division that follows.
  if (channels <= 0 || bits < 8 || frequency <= 0) return -1.0;
  // For example, 176400 bytes with 2 channels of 16 bits are 44100 frames, which last 1 second at
  // 44100 Hz.
  int frames = size / channels / (bits / 8);
  a->length = static_cast<float>(static_cast<double>(frames) / frequency);
  return a->length;
}
