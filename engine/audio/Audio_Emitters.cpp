// Emitters, the listener, the falloff model, gains with their fades, pitch and the music voice.
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Audio_Internal.h"
#include "engine/audio/Sound_Legacy.h"

namespace {

// Keeps the settings of emitters, listener, voices and assets, and passes some of them on to the
// audio device. Emitter positions, velocities and gains are only stored here, as are the
// listener's vectors until CAudioListener::Apply sends them. Falloff, emitter pitch and immediate
// voice gains reach the bound sources at once. Fades record a step and a step count instead of
// changing the gain. The music voice shares the gain code of the other voices but has its own
// start, stop and queue handling.
CAudioEmitter* emitterAt(int32_t index) {
  AudioEngine& e = Audio_Engine();
  if (!Audio_InUse() || index < 0 || index >= static_cast<int32_t>(e.emitters.size())) return nullptr;
  return e.emitters[index];
}

// A negative sourceIndex means the voice has no source to send anything to.
bool boundAndActive(const CAudioVoice* v) { return v && v->active && v->sourceIndex >= 0; }

// The factors multiply: voice gain 0.5, asset volume 0.8 and emitter gain 0.5 give 0.2. A missing
// asset or emitter counts as 1.
float effectiveGain(const CAudioVoice* v) {
  CAudioAsset* a = Audio_AssetOf(v);
  float g = v->gain * (a ? a->volume : 1.0f);
  if (v->emitter) g *= v->emitter->gain;
  return g;
}

}  // namespace

void CAudioEmitter::Reset() {
  std::memset(position, 0, sizeof position);
  std::memset(velocity, 0, sizeof velocity);
  active = false;
  // The list holds plain pointers, so clearing it neither stops nor deletes a voice.
  voices.clear();
  falloffRef = 100.0f;
  falloffMax = 100000.0f;
  falloffFactor = 1.0f;
  gain = 1.0f;
  pitch = 1.0f;
}

void CAudioEmitter::AddVoice(CAudioVoice* voice) {
  voice->emitter = this;
  for (CAudioVoice*& slot : voices) {
    // Reuses the slot of a removed or finished voice, so the list grows only when each slot holds
    // an active one.
    if (!slot || !slot->active) {
      slot = voice;
      return;
    }
  }
  voices.push_back(voice);
}

void CAudioEmitter::RemoveVoice(CAudioVoice* voice) {
  for (CAudioVoice*& slot : voices) {
    if (slot == voice) {
      // The slot is emptied rather than erased, so the list keeps its length and a loop over it
      // stays valid. Code walking the list must therefore expect null entries.
      slot = nullptr;
      voice->emitter = nullptr;
      return;
    }
  }
}

void CAudioListener::Apply() {
  IAudioDevice& d = Audio_Device();
  if (!d.HasContext()) return;
  d.Listener3f(AL_POSITION, position[0], position[1], position[2]);
  // Errors are read after each call so that the message names the property that failed; OpenAL
  // keeps only the first error until it is read.
  Audio_LogPendingError("Error setting listener position %d\n");
  d.Listener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
  Audio_LogPendingError("Error setting listener velocity %d\n");
  d.Listenerfv(AL_ORIENTATION, orientation);
  Audio_LogPendingError("Error setting listener orientation %d\n");
}

// Goes straight to the device and is not stored, unlike the position, velocity and orientation.
void CAudioListener::SetGain(float gain) { Audio_Device().Listenerf(AL_GAIN, gain); }

int32_t Audio_CreateEmitter() {
  if (!Audio_InUse()) return -1;
  AudioEngine& e = Audio_Engine();
  for (size_t i = 0; i < e.emitters.size(); ++i) {
    // Slots added by growth start out null and get their emitter only when first needed.
    if (!e.emitters[i]) e.emitters[i] = new CAudioEmitter;
    if (!e.emitters[i]->active) {
      e.emitters[i]->active = true;
      return static_cast<int32_t>(i);
    }
  }
  size_t first = e.emitters.size();
  // Grows by eight slots: with 8 emitters all active the list becomes 16 long and index 8 is
  // returned. Existing indices stay valid.
  e.emitters.resize(first + 8, nullptr);
  e.emitters[first] = new CAudioEmitter;
  e.emitters[first]->Reset();
  e.emitters[first]->active = true;
  return static_cast<int32_t>(first);
}

void Audio_FreeEmitter(int32_t index) {
  CAudioEmitter* m = emitterAt(index);
  if (!m) return;
  for (CAudioVoice* v : m->voices)
    if (boundAndActive(v)) Audio_StopSound(v->voiceId);
  // The emitter object stays in its slot, and Audio_CreateEmitter may hand out the same index
  // again.
  m->active = false;
}

bool Audio_EmitterExists(int32_t index) {
  CAudioEmitter* m = emitterAt(index);
  return m && m->active;
}

// Counts slots, including empty and inactive ones, so it is a bound for indices and not the number
// of live emitters.
int32_t Audio_EmitterSlotCount() { return static_cast<int32_t>(Audio_Engine().emitters.size()); }

void Audio_SetEmitterPosition(int32_t index, float x, float y, float z) {
  if (CAudioEmitter* m = emitterAt(index)) {
    m->position[0] = x;
    m->position[1] = y;
    m->position[2] = z;
  }
}

void Audio_SetEmitterVelocity(int32_t index, float x, float y, float z) {
  if (CAudioEmitter* m = emitterAt(index)) {
    m->velocity[0] = x;
    m->velocity[1] = y;
    m->velocity[2] = z;
  }
}

void Audio_SetEmitterFalloff(int32_t index, float ref, float max, float factor) {
  CAudioEmitter* m = emitterAt(index);
  if (!m) return;
  m->falloffRef = ref;
  m->falloffMax = max;
  m->falloffFactor = factor;
  IAudioDevice& d = Audio_Device();
  for (CAudioVoice* v : m->voices) {
    // Only playing voices are updated here; the stored values above are kept for the emitter
    // either way.
    if (!Audio_IsVoicePlaying(v)) continue;
    uint32_t s = Audio_SourceName(v->sourceIndex);
    d.Sourcef(s, AL_MAX_DISTANCE, max);
    d.Sourcef(s, AL_REFERENCE_DISTANCE, ref);
    d.Sourcef(s, AL_ROLLOFF_FACTOR, factor);
    Audio_LogPendingError("Error updating emitter\n");
  }
}

void Audio_SetEmitterGain(int32_t index, float gain) {
  CAudioEmitter* m = emitterAt(index);
  // A negative gain is ignored. The new one is heard on a voice when its gain is next applied,
  // since no source is touched here.
  if (m && gain >= 0.0f) m->gain = gain;
}

void Audio_SetEmitterPitch(int32_t index, float pitch) {
  CAudioEmitter* m = emitterAt(index);
  if (!m || pitch < 0.0f) return;
  m->pitch = pitch;
  for (CAudioVoice* v : m->voices) {
    if (!boundAndActive(v)) continue;
    CAudioAsset* a = Audio_AssetOf(v);
    // The source gets the product of both pitches: asset pitch 1.5 with emitter pitch 2 plays at
    // 3.
    Audio_Device().Sourcef(Audio_SourceName(v->sourceIndex), AL_PITCH, (a ? a->pitch : 1.0f) * pitch);
  }
}

void Audio_SetListenerPosition(float x, float y, float z) {
  CAudioListener* l = Audio_InUse() ? Audio_Engine().listener : nullptr;
  if (!l) return;
  l->position[0] = x;
  l->position[1] = y;
  l->position[2] = z;
}

void Audio_SetListenerVelocity(float x, float y, float z) {
  CAudioListener* l = Audio_InUse() ? Audio_Engine().listener : nullptr;
  if (!l) return;
  l->velocity[0] = x;
  l->velocity[1] = y;
  l->velocity[2] = z;
}

void Audio_SetListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz) {
  CAudioListener* l = Audio_InUse() ? Audio_Engine().listener : nullptr;
  if (!l) return;
  const float o[6] = {ax, ay, az, ux, uy, uz};
  std::memcpy(l->orientation, o, sizeof o);
}

void Audio_SetMasterGain(float gain) {
  CAudioListener* l = Audio_InUse() ? Audio_Engine().listener : nullptr;
  if (l) l->SetGain(gain < 0.0f ? 0.0f : gain);
}

void Audio_SetFalloffModel(int32_t model) {
  if (Audio_IsAudioOff()) return;
  static const int kModels[] = {AL_NONE,
                                AL_INVERSE_DISTANCE,
                                AL_INVERSE_DISTANCE_CLAMPED,
                                AL_LINEAR_DISTANCE,
                                AL_LINEAR_DISTANCE_CLAMPED,
                                AL_EXPONENT_DISTANCE,
                                AL_EXPONENT_DISTANCE_CLAMPED};
  // The limit must match the table above: 0 is AL_NONE and 6 is AL_EXPONENT_DISTANCE_CLAMPED.
  if (model < 0 || model > 6) {
    LogConsole->Output("Attempting to set audio falloff to unknown model\n");
    return;
  }
  Audio_Device().DistanceModel(kModels[model]);
}

void Audio_ApplyVoiceGain(CAudioVoice* voice) {
  if (!boundAndActive(voice)) return;
  Audio_Device().Sourcef(Audio_SourceName(voice->sourceIndex), AL_GAIN, effectiveGain(voice));
}

void Audio_SetVoiceGain(CAudioVoice* voice, float gain, int32_t milliseconds) {
  if (!voice || Audio_IsAudioOff()) return;
  if (milliseconds != 0) {
    int32_t steps = Audio_FadeSteps(milliseconds);
    // The fade starts from the current gain: from 1.0 to 0.4 in 30 steps stores -0.02 per step.
    // The gain itself does not change yet.
    voice->gainStep = (gain - voice->gain) / static_cast<float>(steps);
    voice->gainSteps = steps;
    return;
  }
  voice->gain = gain;
  // A zero count drops any fade still recorded, which would otherwise move the gain away from the
  // value just set.
  voice->gainSteps = 0;
  Audio_ApplyVoiceGain(voice);
}

void Audio_SetAssetVoicesGain(int32_t asset) {
  AudioEngine& e = Audio_Engine();
  for (CAudioVoice* v : e.voices)
    if (v->assetIndex == asset) Audio_ApplyVoiceGain(v);
  if (e.music && e.music->assetIndex == asset) Audio_ApplyVoiceGain(e.music);
}

void Audio_SetSoundGain(int32_t number, float gain, int32_t milliseconds) {
  if (!Audio_InUse()) return;
  // Numbers from kMusicVoiceId up are voice ids and change one voice; smaller ones are assets and
  // affect the voices playing them.
  if (number >= kMusicVoiceId) {
    if (CAudioVoice* v = Audio_FindVoice(number)) Audio_SetVoiceGain(v, gain, milliseconds);
    return;
  }
  CAudioAsset* a = Audio_GetAsset(number);
  if (!a) return;
  if (milliseconds != 0) {
    int32_t steps = Audio_FadeSteps(milliseconds);
    a->volumeStep = (gain - a->volume) / static_cast<float>(steps);
    a->volumeSteps = steps;
    return;
  }
  a->volume = gain;
  a->volumeSteps = 0;
  // The volume is a factor in each voice's gain, so sources already bound must be sent the new
  // product.
  Audio_SetAssetVoicesGain(number);
}

void Audio_SetSoundPitch(int32_t number, float pitch) {
  if (!Audio_InUse()) return;
  // Keeps the pitch between roughly 1/256 and 256, eight octaves down or up.
  if (pitch < 0.0039f) pitch = 0.0039f;
  if (pitch > 256.0f) pitch = 256.0f;
  if (number >= kMusicVoiceId) {
    CAudioVoice* v = Audio_FindVoice(number);
    if (!v) return;
    v->pitch = pitch;
    if (v->sourceIndex >= 0) Audio_Device().Sourcef(Audio_SourceName(v->sourceIndex), AL_PITCH, pitch);
    return;
  }
  // Only stored: sources already playing this asset are not updated here.
  if (CAudioAsset* a = Audio_GetAsset(number)) a->pitch = pitch;
}

void Audio_PlayMusic(int32_t assetIndex, bool loop) {
  AudioEngine& e = Audio_Engine();
  if (e.audioOff || !e.music) return;
  CAudioAsset* a = Audio_GetAsset(assetIndex);
  if (!a) {
    LogConsole->Output("Error: no sound exists for soundid %d\n", assetIndex);
    return;
  }
  CAudioVoice* m = e.music;
  Audio_StopVoice(m);
  // If the voice is still active after the stop, an asset that is neither streamed nor compressed
  // has to wait. The request is queued, and a later one replaces it, so only the latest is kept.
  if (m->active && !a->IsStreamedOrCompressed()) {
    e.queuedMusic = QueuedMusic{assetIndex, loop, true};
    return;
  }
  m->loop = loop;
  m->assetIndex = assetIndex;
  m->priority = 0.0f;
  IAudioDevice& d = Audio_Device();
  uint32_t s = Audio_SourceName(m->sourceIndex);
  // The source is given its gain and pitch before the start, so the first samples do not play with
  // the previous track's values.
  d.Sourcef(s, AL_GAIN, m->gain * a->volume);
  d.Sourcef(s, AL_PITCH, a->pitch);
  Audio_StartVoice(a, m);
}

void Audio_StopMusic() {
  AudioEngine& e = Audio_Engine();
  if (e.audioOff) return;
  // Without this, a track waiting in the queue could still start after the stop.
  e.queuedMusic.pending = false;
  Audio_StopVoice(e.music);
}

void Audio_PauseMusic() {
  if (Audio_IsAudioOff()) return;
  // The newer engine pauses its music voice; otherwise the MP3 player is paused, provided a legacy
  // device exists.
  if (Audio_InUse())
    Audio_PauseVoice(Audio_Engine().music);
  else if (Audio_Engine().legacyDevice)
    MP3_Pause();
}

void Audio_ResumeMusic() {
  if (Audio_IsAudioOff()) return;
  if (Audio_InUse())
    Audio_ResumeVoice(Audio_Engine().music);
  else if (Audio_Engine().legacyDevice)
    MP3_Resume();
}

bool Audio_MusicIsPlaying() { return Audio_IsVoicePlaying(Audio_Engine().music); }

void Audio_SetMusicGain(float gain, int32_t milliseconds) { Audio_SetVoiceGain(Audio_Engine().music, gain, milliseconds); }
