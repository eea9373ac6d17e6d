// Voices: taking a voice for a play (reuse, growth, stealing by priority), starting it on its source,
// the three play operations, stop, pause and resume, and the queries.
#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Audio_Internal.h"

namespace {

// Takes the voice off its emitter's list, so the emitter no longer holds a voice that may be
// reused for another sound.
void detachFromEmitter(CAudioVoice* v) {
  if (v->emitter) v->emitter->RemoveVoice(v);
}

int32_t sourceState(const CAudioVoice* v) {
  return Audio_Device().GetSourcei(Audio_SourceName(v->sourceIndex), AL_SOURCE_STATE);
}

// A voice for a play: the asset's voice setup shared by the three play operations. Null when the asset
// is missing (logged; *result 0) or no voice is free (*result -1).
CAudioVoice* takeVoice(int32_t assetIndex, double priority, bool loop, int32_t* result) {
  CAudioAsset* asset = Audio_GetAsset(assetIndex);
  if (!asset) {
    LogConsole->Output("Error: no sound exists for soundid %d\n", assetIndex);
    *result = 0;
    return nullptr;
  }
  CAudioVoice* v = Audio_AllocateVoice(static_cast<float>(priority), asset);
  if (!v) {
    *result = -1;
    return nullptr;
  }
  AudioEngine& e = Audio_Engine();
  // The id is new for each play, so an id kept from an earlier sound does not match the voice
  // after reuse. Ids must lie at or above kMusicVoiceId, because forNumber and the queries read
  // smaller numbers as asset indices.
  v->voiceId = e.nextVoiceId++;
  v->priority = static_cast<float>(priority);
  v->assetIndex = assetIndex;
  v->loop = loop;
  // Voice objects are reused, so a gain change left from the last play must not carry over.
  v->gain = 1.0f;
  v->gainStep = 0.0f;
  v->gainSteps = 0;
  *result = v->voiceId;
  return v;
}

// Applies an operation to one voice, when the number is a voice id, or to each voice of an asset,
// when it is an asset index. The second way also passes inactive voices, so the operation must
// check for them itself.
template <typename Each>
void forNumber(int32_t number, Each each) {
  if (number >= kMusicVoiceId) {
    if (CAudioVoice* v = Audio_FindVoice(number)) each(v);
    return;
  }
  for (CAudioVoice* v : Audio_Engine().voices)
    if (v->assetIndex == number) each(v);
}

}  // namespace

int32_t Audio_GetVoiceCount() { return static_cast<int32_t>(Audio_Engine().voices.size()); }

// Finds a voice in order of cost: the first idle, finished or replaceable one, then a new one
// below the limit, then one stolen from a lower priority. The voice comes back without being
// started; Audio_StartVoice marks it active. Null when audio is not in use or nothing can be
// taken.
CAudioVoice* Audio_AllocateVoice(float priority, CAudioAsset* asset) {
  if (!Audio_InUse()) return nullptr;
  AudioEngine& e = Audio_Engine();
  bool newStreamed = asset && asset->IsStreamedOrCompressed();
  size_t count = e.voices.size();
  for (size_t i = 0; i < count; ++i) {
    CAudioVoice* v = e.voices[i];
    if (!v->active) return v;
    // The end of a plain sound is noticed here, by asking the device. Streamed voices are released
    // by COggAudio::Tick instead.
    if (!v->streamed) {
      int32_t state = sourceState(v);
      if (state == AL_STOPPED || state == AL_INITIAL) {
        v->active = false;
        v->stopping = false;
        detachFromEmitter(v);
        return v;
      }
    } else if (v->stopping && newStreamed) {
      detachFromEmitter(v);
      return v;
    }
  }
  if (static_cast<int32_t>(count) < e.voiceLimit) {
    CAudioVoice* v = new CAudioVoice;
    // The index equals the voice's place in the list, which Tick depends on. Don't remove or
    // reorder entries.
    v->sourceIndex = static_cast<int32_t>(count);
    e.voices.push_back(v);
    return v;
  }
  CAudioVoice* candidate = nullptr;
  // The threshold falls with each candidate, so the lowest priority wins and the first of equals
  // is kept. With voices at 5, 2, 2, a request at 3 takes the second voice; a request at 2 gets
  // none, because equal priority is not stolen.
  float threshold = priority;
  for (CAudioVoice* v : e.voices) {
    if (v->streamed && !newStreamed) continue;
    if (v->priority < threshold) {
      candidate = v;
      threshold = v->priority;
    }
  }
  // Stopped before takeVoice writes the new asset into the voice, because Audio_StopVoice chooses
  // its path by the asset the voice has now.
  if (candidate) Audio_StopVoice(candidate);
  return candidate;
}

// Starts a prepared voice. Plain sounds get their buffer and play at once on this thread; streamed
// or compressed ones are handed to the worker as a command. The flags are written after success,
// so a failed start does not mark the voice active.
bool Audio_StartVoice(CAudioAsset* asset, CAudioVoice* voice) {
  if (Audio_Engine().audioOff || !asset || !voice) return false;
  IAudioDevice& d = Audio_Device();
  bool streamed = asset->IsStreamedOrCompressed();
  if (!streamed) {
    CAudioAsset* again = Audio_GetAsset(voice->assetIndex);
    if (!again || again->buffer <= 0) return false;
    uint32_t s = Audio_SourceName(voice->sourceIndex);
    d.Sourcei(s, AL_BUFFER, again->buffer);
    Audio_LogPendingError("Error setting sample buffer\n");
    d.Sourcei(s, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
    d.SourcePlay(s);
  } else {
    // Compressed assets that are not streamed decode from memory and need no file path.
    if (asset->streamed) Audio_FindStreamPath(asset);
    if (!Audio_Engine().ogg.PlaySound(voice->sourceIndex, asset, voice->loop)) return false;
  }
  voice->active = true;
  voice->stopping = false;
  voice->streamed = streamed;
  return true;
}

// Resolves the bundle path once and keeps it in the asset. A failure is not remembered, so the
// next play looks again.
bool Audio_FindStreamPath(CAudioAsset* asset) {
  if (asset->filePath) return true;
  if (!asset->name) return false;
  char path[1024];
  if (LoadSave_ResolveBundlePath(path, sizeof path, asset->name) && LoadSave_BundleFileExists(asset->name))
    asset->filePath = String_Duplicate(path);
  return asset->filePath != nullptr;
}

// Plays without a place in the world: the position is zero relative to the listener, so moving the
// listener changes nothing. Returns the voice id, 0 for a missing asset or -1 when no voice can be
// had.
int32_t Audio_PlaySimpleSound(int32_t assetIndex, double priority, bool loop) {
  if (!Audio_InUse()) return -1;
  // Reports errors left by earlier calls, so they are not blamed on this play.
  Audio_LogPendingError("Error before playing sample\n");
  int32_t result = -1;
  CAudioVoice* v = takeVoice(assetIndex, priority, loop, &result);
  if (!v) return result;
  CAudioAsset* a = Audio_GetAsset(assetIndex);
  IAudioDevice& d = Audio_Device();
  uint32_t s = Audio_SourceName(v->sourceIndex);
  // A source keeps its settings between sounds, so each play operation writes position, velocity,
  // gain and pitch anew.
  d.Sourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  d.Source3f(s, AL_POSITION, 0, 0, 0);
  d.Source3f(s, AL_VELOCITY, 0, 0, 0);
  d.Sourcef(s, AL_GAIN, a->volume);
  d.Sourcef(s, AL_PITCH, a->pitch);
  d.Sourcef(s, AL_MAX_DISTANCE, 100000.0f);
  Audio_StartVoice(a, v);
  Audio_LogPendingError("Error playing simple sound\n");
  return result;
}

// Plays at a fixed point in world coordinates with the caller's falloff. Results are as for
// Audio_PlaySimpleSound.
int32_t Audio_PlaySoundAt(int32_t assetIndex, double x, double y, double z, double falloffRef, double falloffMax,
                          double falloffFactor, bool loop, double priority) {
  if (!Audio_InUse()) return -1;
  Audio_LogPendingError("Error prior to playing sample\n");
  int32_t result = -1;
  CAudioVoice* v = takeVoice(assetIndex, priority, loop, &result);
  if (!v) return result;
  CAudioAsset* a = Audio_GetAsset(assetIndex);
  IAudioDevice& d = Audio_Device();
  uint32_t s = Audio_SourceName(v->sourceIndex);
  d.Sourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
  d.Sourcef(s, AL_GAIN, a->volume);
  d.Sourcef(s, AL_PITCH, a->pitch);
  Audio_LogPendingError("Error setting sample buffer\n");
  d.Sourcef(s, AL_REFERENCE_DISTANCE, static_cast<float>(falloffRef));
  d.Sourcef(s, AL_ROLLOFF_FACTOR, static_cast<float>(falloffFactor));
  d.Sourcef(s, AL_MAX_DISTANCE, static_cast<float>(falloffMax));
  Audio_LogPendingError("Error playing sample\n");
  d.Source3f(s, AL_POSITION, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  d.Source3f(s, AL_VELOCITY, 0, 0, 0);
  Audio_LogPendingError("Error updating sample position\n");
  Audio_StartVoice(a, v);
  return result;
}

// Plays a sound on an emitter, taking position, velocity and falloff from it.
int32_t Audio_PlaySound(int32_t emitterIndex, int32_t assetIndex, bool loop, double priority) {
  if (!Audio_InUse()) return -1;
  AudioEngine& e = Audio_Engine();
  Audio_LogPendingError("Error prior to playing sample 2\n");
  if (emitterIndex < 0 || emitterIndex >= static_cast<int32_t>(e.emitters.size())) return -1;
  CAudioEmitter* m = e.emitters[emitterIndex];
  // Checked before takeVoice, so a refused play does not steal a voice from another sound.
  if (!m || !m->active) {
    LogConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
    return -1;
  }
  int32_t result = -1;
  CAudioVoice* v = takeVoice(assetIndex, priority, loop, &result);
  if (!v) return result;
  CAudioAsset* a = Audio_GetAsset(assetIndex);
  m->AddVoice(v);
  Audio_LogPendingError("Error prior to playing sample\n");
  IAudioDevice& d = Audio_Device();
  uint32_t s = Audio_SourceName(v->sourceIndex);
  d.Sourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
  d.Source3f(s, AL_POSITION, m->position[0], m->position[1], m->position[2]);
  d.Source3f(s, AL_VELOCITY, m->velocity[0], m->velocity[1], m->velocity[2]);
  // Emitter and asset values multiply: an emitter gain of 0.5 with an asset volume of 0.8 gives
  // 0.4.
  d.Sourcef(s, AL_GAIN, m->gain * a->volume);
  d.Sourcef(s, AL_PITCH, a->pitch * m->pitch);
  d.Sourcef(s, AL_MAX_DISTANCE, m->falloffMax);
  d.Sourcef(s, AL_REFERENCE_DISTANCE, m->falloffRef);
  d.Sourcef(s, AL_ROLLOFF_FACTOR, m->falloffFactor);
  Audio_StartVoice(a, v);
  Audio_LogPendingError("Error playing sample\n");
  return result;
}

// Inactive voices are skipped, so the id of a released sound gives null.
CAudioVoice* Audio_FindVoice(int32_t voiceId) {
  for (CAudioVoice* v : Audio_Engine().voices)
    if (v->active && v->voiceId == voiceId) return v;
  return nullptr;
}

// Frees the voice for reuse; the object stays in the list because its place there is tied to its
// source.
void Audio_ReleaseVoice(CAudioVoice* voice) {
  if (!voice) return;
  voice->active = false;
  voice->stopping = false;
  detachFromEmitter(voice);
}

// Plain sounds stop and are released at once. For streamed ones this leaves a command, and the
// voice stays active and stopping until Tick sees that the worker has finished.
void Audio_StopVoice(CAudioVoice* voice) {
  if (!voice || !voice->active) return;
  voice->stopping = true;
  CAudioAsset* a = Audio_AssetOf(voice);
  if (a && a->IsStreamedOrCompressed()) {
    Audio_Engine().ogg.StopSound(voice->sourceIndex);
    return;
  }
  IAudioDevice& d = Audio_Device();
  d.SourceStop(Audio_SourceName(voice->sourceIndex));
  int code = d.GetError();
  if (code != AL_NO_ERROR) LogConsole->Output("Error stopping sound %d error code %d\n", voice->assetIndex, code);
  Audio_ReleaseVoice(voice);
}

void Audio_PauseVoice(CAudioVoice* voice) {
  if (!voice || !voice->active) return;
  CAudioAsset* a = Audio_AssetOf(voice);
  if (!a) return;
  if (a->IsStreamedOrCompressed()) {
    Audio_Engine().ogg.PauseSound(voice->sourceIndex);
    return;
  }
  IAudioDevice& d = Audio_Device();
  // A source that has ended or is already paused is left alone.
  if (sourceState(voice) != AL_PLAYING) return;
  d.SourcePause(Audio_SourceName(voice->sourceIndex));
  int code = d.GetError();
  if (code != AL_NO_ERROR) LogConsole->Output("Error pausing sound %d error code %d\n", voice->assetIndex, code);
}

void Audio_ResumeVoice(CAudioVoice* voice) {
  if (!voice || !voice->active) return;
  CAudioAsset* a = Audio_AssetOf(voice);
  if (!a) return;
  if (a->IsStreamedOrCompressed()) {
    Audio_Engine().ogg.ResumeSound(voice->sourceIndex);
    return;
  }
  IAudioDevice& d = Audio_Device();
  // Playing a source that is already playing would restart it from the beginning, so the state is
  // checked first.
  if (sourceState(voice) != AL_PAUSED) return;
  d.SourcePlay(Audio_SourceName(voice->sourceIndex));
  int code = d.GetError();
  if (code != AL_NO_ERROR) LogConsole->Output("Error resuming sound %d error code %d\n", voice->assetIndex, code);
}

void Audio_StopSound(int32_t number) {
  if (Audio_InUse()) forNumber(number, Audio_StopVoice);
}
void Audio_PauseSound(int32_t number) {
  if (Audio_InUse()) forNumber(number, Audio_PauseVoice);
}
void Audio_ResumeSound(int32_t number) {
  if (Audio_InUse()) forNumber(number, Audio_ResumeVoice);
}

void Audio_StopAll() {
  if (!Audio_InUse()) return;
  for (CAudioVoice* v : Audio_Engine().voices) Audio_StopVoice(v);
}

void Audio_PauseAll() {
  if (!Audio_InUse()) return;
  for (CAudioVoice* v : Audio_Engine().voices)
    if (v->active) Audio_PauseVoice(v);
}

void Audio_ResumeAll() {
  if (!Audio_InUse()) return;
  for (CAudioVoice* v : Audio_Engine().voices)
    if (v->active) Audio_ResumeVoice(v);
}

// True for paused sounds too. A streamed voice counts while it is active, because its source may
// not have started yet or may have run dry for a moment; plain sounds are judged by the device.
bool Audio_IsVoicePlaying(CAudioVoice* voice) {
  if (!voice || !voice->active || !Audio_InUse()) return false;
  CAudioAsset* a = Audio_AssetOf(voice);
  if (a && a->IsStreamedOrCompressed()) return true;
  int32_t state = sourceState(voice);
  return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsVoicePaused(CAudioVoice* voice) {
  if (!voice || !voice->active || !Audio_InUse()) return false;
  return sourceState(voice) == AL_PAUSED;
}

// For an asset index one matching voice is enough. The music voice is compared on its own after
// the list.
bool Audio_IsPlaying(int32_t number) {
  if (!Audio_InUse()) return false;
  if (number >= kMusicVoiceId) return Audio_IsVoicePlaying(Audio_FindVoice(number));
  AudioEngine& e = Audio_Engine();
  for (CAudioVoice* v : e.voices)
    if (v->assetIndex == number && Audio_IsVoicePlaying(v)) return true;
  return e.music && e.music->assetIndex == number && Audio_IsVoicePlaying(e.music);
}

// Takes a voice id or an asset index, as Audio_IsPlaying does; one paused voice of the asset is
// enough.
bool Audio_IsPaused(int32_t number) {
  if (!Audio_InUse()) return false;
  if (number >= kMusicVoiceId) return Audio_IsVoicePaused(Audio_FindVoice(number));
  AudioEngine& e = Audio_Engine();
  for (CAudioVoice* v : e.voices)
    if (v->assetIndex == number && Audio_IsVoicePaused(v)) return true;
  return e.music && e.music->assetIndex == number && Audio_IsVoicePaused(e.music);
}

// A voice id exists while its voice is playing or paused; an asset index exists when the asset
// does, whether or not it sounds.
bool Audio_Exists(int32_t number) {
  if (!Audio_InUse()) return false;
  if (number >= kMusicVoiceId) return Audio_IsVoicePlaying(Audio_FindVoice(number));
  return Audio_GetAsset(number) != nullptr;
}
