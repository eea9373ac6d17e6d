// The "Sound.." family: the older sound system (sound_*), CD audio (cd_*), raw media commands
// (MCI_command) and the audio engine (audio_*). Arguments are read as reals (an index rounded to the
// nearest integer, halves to even); results are reals, 1 and 0 for truth.
#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Audio_Services.h"
#include "engine/audio/CD_Audio.h"
#include "engine/audio/Sound_Legacy.h"

namespace {

double num(const SValue* args, int i) { return Value_RealOrZero(&args[i]); }
int32_t idx(const SValue* args, int i) { return Convert_RoundToInt32(num(args, i)); }
bool loopArg(const SValue* args, int i) { return idx(args, i) > 0; }
float f32(const SValue* args, int i) { return static_cast<float>(num(args, i)); }
void setReal(SValue& r, double x) { Value_SetReal(&r, x); }
void setBool(SValue& r, bool b) { Value_SetReal(&r, b ? 1.0 : 0.0); }

// The older system serves the call: audio is on and the game did not choose the audio engine.
bool legacy() { return !Audio_IsAudioOff() && Audio_System() == 0; }

// The sound of the first argument, reporting "Sound does not exist." when there is none.
CSound* soundArg(const SValue* args) {
  CSound* s = Sound_Get(idx(args, 0));
  if (!s) Error_ShowRuntime("Sound does not exist.", false);
  return s;
}

void playLegacy(SValue* args, bool loop) {
  if (!legacy()) return;
  CSound* s = soundArg(args);
  if (!s) return;
  int32_t slot = s->GetSlot();
  Sound_Play(s->fileName, slot, loop);
  Sound_SetVolume(slot, static_cast<float>(s->volume), 1);
}

void F_SoundPlay(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { playLegacy(a, false); }
void F_SoundLoop(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { playLegacy(a, true); }

void F_SoundStop(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  if (!legacy()) return;
  if (CSound* s = soundArg(a)) Sound_Stop(s->fileName, s->GetSlot());
}

void F_SoundStopAll(SValue&, CInstance*, CInstance*, int32_t, SValue*) {
  if (legacy()) Sound_StopAll();
}

void F_SoundIsPlaying(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) {
  if (!legacy()) return;
  CSound* s = Sound_Get(idx(a, 0));
  setBool(r, s && Sound_IsPlaying(s->fileName, s->GetSlot()));
}

void F_SoundVolume(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  if (!legacy()) return;
  CSound* s = soundArg(a);
  if (!s) return;
  s->volume = num(a, 1);
  Sound_SetVolume(s->GetSlot(), static_cast<float>(s->volume), 1);
}

void F_SoundFade(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  if (!legacy()) return;
  if (CSound* s = soundArg(a)) Sound_SetVolume(s->GetSlot(), f32(a, 1), idx(a, 2));
}

// Prepares the sound; pan, effects and 3-D settings have no effect.
void F_SoundPrepareOnly(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  if (!legacy()) return;
  if (CSound* s = soundArg(a)) s->GetSlot();
}

// The same for the 3-D settings, which are not limited to the older system.
void F_Sound3D(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  if (CSound* s = soundArg(a)) s->GetSlot();
}

void F_Nothing(SValue&, CInstance*, CInstance*, int32_t, SValue*) {}

void F_SoundGlobalVolume(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  if (legacy()) SoundHardware::SetMasterVolume(f32(a, 0));
}

void F_CdInit(SValue&, CInstance*, CInstance*, int32_t, SValue*) { CD_Init(); }
void F_CdPresent(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setBool(r, CD_Present()); }
void F_CdNumber(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, CD_Number()); }
void F_CdPlaying(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setBool(r, CD_Playing()); }
void F_CdPaused(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setBool(r, CD_Paused()); }
void F_CdTrack(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, CD_Track()); }
void F_CdLength(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, CD_Length()); }
void F_CdTrackLength(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) { setReal(r, CD_TrackLength(idx(a, 0))); }
void F_CdPosition(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, CD_Position()); }
void F_CdTrackPosition(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, CD_TrackPosition()); }
void F_CdPlay(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { CD_Play(idx(a, 0), idx(a, 1)); }
void F_CdStop(SValue&, CInstance*, CInstance*, int32_t, SValue*) { CD_Stop(); }
void F_CdPause(SValue&, CInstance*, CInstance*, int32_t, SValue*) { CD_Pause(); }
void F_CdResume(SValue&, CInstance*, CInstance*, int32_t, SValue*) { CD_Resume(); }
void F_CdSetPosition(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { CD_SetPosition(idx(a, 0)); }
void F_CdSetTrackPosition(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { CD_SetTrackPosition(idx(a, 0)); }
void F_CdOpenDoor(SValue&, CInstance*, CInstance*, int32_t, SValue*) { CD_OpenDoor(); }
void F_CdCloseDoor(SValue&, CInstance*, CInstance*, int32_t, SValue*) { CD_CloseDoor(); }

void F_MciCommand(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) {
  std::string answer = MCI_Command(Value_TextOrNull(&a[0]));
  Value_SetString(&r, answer.c_str());
}

void F_ListenerPosition(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetListenerPosition(f32(a, 0), f32(a, 1), f32(a, 2));
}
void F_ListenerVelocity(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetListenerVelocity(f32(a, 0), f32(a, 1), f32(a, 2));
}
void F_ListenerOrientation(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetListenerOrientation(f32(a, 0), f32(a, 1), f32(a, 2), f32(a, 3), f32(a, 4), f32(a, 5));
}
void F_EmitterPosition(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetEmitterPosition(idx(a, 0), f32(a, 1), f32(a, 2), f32(a, 3));
}
void F_EmitterVelocity(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetEmitterVelocity(idx(a, 0), f32(a, 1), f32(a, 2), f32(a, 3));
}
void F_AudioSystem(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, Audio_System()); }
void F_EmitterCreate(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setReal(r, Audio_CreateEmitter()); }
void F_EmitterFree(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_FreeEmitter(idx(a, 0)); }

void F_PlaySound(SValue& r, CInstance*, CInstance*, int32_t argc, SValue* a) {
  setReal(r, -1.0);
  if (!Code_Function_CheckArgs(argc, a, "rrr")) return;
  setReal(r, Audio_PlaySimpleSound(idx(a, 0), num(a, 1), loopArg(a, 2)));
}
void F_PlaySoundOn(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) {
  setReal(r, Audio_PlaySound(idx(a, 0), idx(a, 1), loopArg(a, 2), num(a, 3)));
}
void F_PlaySoundAt(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) {
  setReal(r, Audio_PlaySoundAt(idx(a, 0), num(a, 1), num(a, 2), num(a, 3), num(a, 4), num(a, 5), num(a, 6),
                               loopArg(a, 7), num(a, 8)));
}
void F_FalloffModel(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_SetFalloffModel(idx(a, 0)); }
void F_StopSound(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_StopSound(idx(a, 0)); }
void F_PauseSound(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_PauseSound(idx(a, 0)); }
void F_ResumeSound(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_ResumeSound(idx(a, 0)); }
void F_PauseAll(SValue&, CInstance*, CInstance*, int32_t, SValue*) { Audio_PauseAll(); }
void F_ResumeAll(SValue&, CInstance*, CInstance*, int32_t, SValue*) { Audio_ResumeAll(); }
void F_IsPlaying(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) { setBool(r, Audio_IsPlaying(idx(a, 0))); }
void F_IsPaused(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) { setBool(r, Audio_IsPaused(idx(a, 0))); }
void F_Exists(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) { setBool(r, Audio_Exists(idx(a, 0))); }
void F_MasterGain(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_SetMasterGain(f32(a, 0)); }
void F_EmitterExists(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) {
  setBool(r, Audio_EmitterExists(idx(a, 0)));
}
void F_GetType(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) { setReal(r, Audio_GetType(idx(a, 0))); }
void F_EmitterGain(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_SetEmitterGain(idx(a, 0), f32(a, 1)); }
void F_EmitterPitch(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetEmitterPitch(idx(a, 0), f32(a, 1));
}
void F_EmitterFalloff(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetEmitterFalloff(idx(a, 0), f32(a, 1), f32(a, 2), f32(a, 3));
}
void F_ChannelNum(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_SetChannelCount(idx(a, 0)); }
void F_PlayMusic(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_PlayMusic(idx(a, 0), loopArg(a, 1)); }
void F_StopMusic(SValue&, CInstance*, CInstance*, int32_t, SValue*) { Audio_StopMusic(); }
void F_PauseMusic(SValue&, CInstance*, CInstance*, int32_t, SValue*) { Audio_PauseMusic(); }
void F_ResumeMusic(SValue&, CInstance*, CInstance*, int32_t, SValue*) { Audio_ResumeMusic(); }
void F_MusicIsPlaying(SValue& r, CInstance*, CInstance*, int32_t, SValue*) { setBool(r, Audio_MusicIsPlaying()); }
void F_MusicGain(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_SetMusicGain(f32(a, 0), idx(a, 1)); }
void F_SoundGain(SValue&, CInstance*, CInstance*, int32_t, SValue* a) {
  Audio_SetSoundGain(idx(a, 0), f32(a, 1), idx(a, 2));
}
void F_SoundPitch(SValue&, CInstance*, CInstance*, int32_t, SValue* a) { Audio_SetSoundPitch(idx(a, 0), f32(a, 1)); }
void F_StopAll(SValue&, CInstance*, CInstance*, int32_t, SValue*) { Audio_StopAll(); }
void F_SoundLength(SValue& r, CInstance*, CInstance*, int32_t, SValue* a) {
  setReal(r, Audio_GetSoundLength(idx(a, 0)));
}

const SBuiltInEntry kSoundFunctions[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundPrepareOnly, 2},
    {"sound_background_tempo", F_Nothing, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_Nothing, 1},
    {"sound_effect_set", F_SoundPrepareOnly, 2},
    {"sound_effect_chorus", F_SoundPrepareOnly, 8},
    {"sound_effect_compressor", F_SoundPrepareOnly, 7},
    {"sound_effect_echo", F_SoundPrepareOnly, 6},
    {"sound_effect_flanger", F_SoundPrepareOnly, 8},
    {"sound_effect_gargle", F_SoundPrepareOnly, 3},
    {"sound_effect_equalizer", F_SoundPrepareOnly, 4},
    {"sound_effect_reverb", F_SoundPrepareOnly, 5},
    {"sound_3d_set_sound_position", F_SoundPrepareOnly, 4},
    {"sound_3d_set_sound_velocity", F_Sound3D, 4},
    {"sound_3d_set_sound_distance", F_Sound3D, 3},
    {"sound_3d_set_sound_cone", F_Sound3D, 7},
    {"cd_init", F_CdInit, 0},
    {"cd_present", F_CdPresent, 0},
    {"cd_number", F_CdNumber, 0},
    {"cd_playing", F_CdPlaying, 0},
    {"cd_paused", F_CdPaused, 0},
    {"cd_track", F_CdTrack, 0},
    {"cd_length", F_CdLength, 0},
    {"cd_track_length", F_CdTrackLength, 1},
    {"cd_position", F_CdPosition, 0},
    {"cd_track_position", F_CdTrackPosition, 0},
    {"cd_play", F_CdPlay, 2},
    {"cd_stop", F_CdStop, 0},
    {"cd_pause", F_CdPause, 0},
    {"cd_resume", F_CdResume, 0},
    {"cd_set_position", F_CdSetPosition, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1},
    {"cd_open_door", F_CdOpenDoor, 0},
    {"cd_close_door", F_CdCloseDoor, 0},
    {"MCI_command", F_MciCommand, 1},
    {"audio_listener_position", F_ListenerPosition, 3},
    {"audio_listener_velocity", F_ListenerVelocity, 3},
    {"audio_listener_orientation", F_ListenerOrientation, 6},
    {"audio_emitter_position", F_EmitterPosition, 4},
    {"audio_emitter_velocity", F_EmitterVelocity, 4},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_create", F_EmitterCreate, 0},
    {"audio_emitter_free", F_EmitterFree, 1},
    {"audio_play_sound", F_PlaySound, 3},
    {"audio_play_sound_on", F_PlaySoundOn, 4},
    {"audio_play_sound_at", F_PlaySoundAt, 9},
    {"audio_falloff_set_model", F_FalloffModel, 1},
    {"audio_stop_sound", F_StopSound, 1},
    {"audio_pause_sound", F_PauseSound, 1},
    {"audio_resume_sound", F_ResumeSound, 1},
    {"audio_pause_all", F_PauseAll, 0},
    {"audio_resume_all", F_ResumeAll, 0},
    {"audio_is_playing", F_IsPlaying, 1},
    {"audio_is_paused", F_IsPaused, 1},
    {"audio_exists", F_Exists, 1},
    {"audio_master_gain", F_MasterGain, 1},
    {"audio_emitter_exists", F_EmitterExists, 1},
    {"audio_get_type", F_GetType, 1},
    {"audio_emitter_gain", F_EmitterGain, 2},
    {"audio_emitter_pitch", F_EmitterPitch, 2},
    {"audio_emitter_falloff", F_EmitterFalloff, 4},
    {"audio_channel_num", F_ChannelNum, 1},
    {"audio_play_music", F_PlayMusic, 2},
    {"audio_stop_music", F_StopMusic, 0},
    {"audio_pause_music", F_PauseMusic, 0},
    {"audio_resume_music", F_ResumeMusic, 0},
    {"audio_music_is_playing", F_MusicIsPlaying, 0},
    {"audio_music_gain", F_MusicGain, 2},
    {"audio_sound_gain", F_SoundGain, 3},
    {"audio_sound_pitch", F_SoundPitch, 2},
    {"audio_stop_all", F_StopAll, 0},
    {"audio_sound_length", F_SoundLength, 1},
};
static_assert(sizeof kSoundFunctions / sizeof kSoundFunctions[0] == 79);

}  // namespace

void InitSoundFunctions() { Code_Function_RegisterTable(kSoundFunctions); }
