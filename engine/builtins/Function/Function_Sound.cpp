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
// The number is rounded before the test, so 0.5 goes to 0 and does not loop, 0.6 goes to 1 and
// loops, and negative numbers do not loop.
bool loopArg(const SValue* args, int i) { return idx(args, i) > 0; }
float f32(const SValue* args, int i) { return static_cast<float>(num(args, i)); }
void setReal(SValue& r, double x) { Value_SetReal(&r, x); }
// Truth goes back as a real, 1 or 0, like every other number these built-ins return.
void setBool(SValue& r, bool b) { Value_SetReal(&r, b ? 1.0 : 0.0); }

// The older system serves the call: audio is on and the game did not choose the audio engine.
bool legacy() { return !Audio_IsAudioOff() && Audio_System() == 0; }

// The sound of the first argument, reporting "Sound does not exist." when there is none.
CSound* soundArg(const SValue* args) {
  CSound* s = Sound_Get(idx(args, 0));
  // The error is non-fatal and the caller receives null, so each built-in tests the pointer before
  // using it.
  if (!s) Error_ShowRuntime("Sound does not exist.", false);
  return s;
}

// Common body of sound_play and sound_loop. When the older system is not in charge it returns
// before looking up the sound, so even a bad index is not reported then.
void playLegacy(SValue* args, bool loop) {
  if (!legacy()) return;
  CSound* s = soundArg(args);
  if (!s) return;
  // The slot is fetched once and used for both calls, so the volume goes to the same slot that was
  // started.
  int32_t slot = s->GetSlot();
  Sound_Play(s->fileName, slot, loop);
  // Applies the volume stored in the sound, so a value given earlier through sound_volume also
  // holds for this new play.
  Sound_SetVolume(slot, static_cast<float>(s->volume), 1);
}

BUILTIN(F_SoundPlay) { playLegacy(args, false); }
BUILTIN(F_SoundLoop) { playLegacy(args, true); }

BUILTIN(F_SoundStop) {
  if (!legacy()) return;
  // Stopping needs both the file name and the slot, the same pair that playLegacy passed when it
  // started the sound.
  if (CSound* s = soundArg(args)) Sound_Stop(s->fileName, s->GetSlot());
}

BUILTIN(F_SoundStopAll) {
  if (legacy()) Sound_StopAll();
}

BUILTIN(F_SoundIsPlaying) {
  if (!legacy()) return;
  // Uses Sound_Get directly instead of soundArg: asking about a missing sound answers 0 without an
  // error.
  CSound* s = Sound_Get(idx(args, 0));
  // The && keeps a null sound from being read. When legacy() is false this line is not reached and
  // the result stays as it was on entry.
  setBool(result, s && Sound_IsPlaying(s->fileName, s->GetSlot()));
}

BUILTIN(F_SoundVolume) {
  if (!legacy()) return;
  CSound* s = soundArg(args);
  if (!s) return;
  // Stored in the sound as well as sent to the slot, so the next play starts with it.
  s->volume = num(args, 1);
  Sound_SetVolume(s->GetSlot(), static_cast<float>(s->volume), 1);
}

BUILTIN(F_SoundFade) {
  if (!legacy()) return;
  // The target volume goes to the slot only and s->volume is left alone: a sound stored at 0.8 and
  // faded to 0 is set to 0.8 again when it is next played.
  if (CSound* s = soundArg(args)) Sound_SetVolume(s->GetSlot(), f32(args, 1), idx(args, 2));
}

// Prepares the sound; pan, effects and 3-D settings have no effect.
BUILTIN(F_SoundPrepareOnly) {
  // Only the call to GetSlot matters and its answer is dropped. The table uses this function for
  // built-ins with 2 to 8 arguments, and only the first one is read.
  if (!legacy()) return;
  if (CSound* s = soundArg(args)) s->GetSlot();
}

// The same for the 3-D settings, which are not limited to the older system.
BUILTIN(F_Sound3D) {
  // There is no legacy() test here, so a missing sound is reported even when the older system is
  // not in charge.
  if (CSound* s = soundArg(args)) s->GetSlot();
}

// Accepts the call and leaves the result untouched; the table uses it for settings that have no
// effect here.
BUILTIN(F_Nothing) {}

BUILTIN(F_SoundGlobalVolume) {
  // Acts on the older system only; the audio engine has its own call in F_MasterGain.
  if (legacy()) SoundHardware::SetMasterVolume(f32(args, 0));
}

// The CD built-ins pass straight through to the CD module. They do not ask legacy(), so the choice
// of sound system does not matter to them.
BUILTIN(F_CdInit) { CD_Init(); }
BUILTIN(F_CdPresent) { setBool(result, CD_Present()); }
BUILTIN(F_CdNumber) { setReal(result, CD_Number()); }
BUILTIN(F_CdPlaying) { setBool(result, CD_Playing()); }
BUILTIN(F_CdPaused) { setBool(result, CD_Paused()); }
BUILTIN(F_CdTrack) { setReal(result, CD_Track()); }
BUILTIN(F_CdLength) { setReal(result, CD_Length()); }
// The track number is rounded like any other index: 2.6 asks for track 3.
BUILTIN(F_CdTrackLength) { setReal(result, CD_TrackLength(idx(args, 0))); }
BUILTIN(F_CdPosition) { setReal(result, CD_Position()); }
BUILTIN(F_CdTrackPosition) { setReal(result, CD_TrackPosition()); }
BUILTIN(F_CdPlay) { CD_Play(idx(args, 0), idx(args, 1)); }
BUILTIN(F_CdStop) { CD_Stop(); }
BUILTIN(F_CdPause) { CD_Pause(); }
BUILTIN(F_CdResume) { CD_Resume(); }
BUILTIN(F_CdSetPosition) { CD_SetPosition(idx(args, 0)); }
BUILTIN(F_CdSetTrackPosition) { CD_SetTrackPosition(idx(args, 0)); }
BUILTIN(F_CdOpenDoor) { CD_OpenDoor(); }
BUILTIN(F_CdCloseDoor) { CD_CloseDoor(); }

BUILTIN(F_MciCommand) {
  // The answer is kept in a local string, so the pointer from c_str stays valid while the result
  // is being set.
  std::string answer = MCI_Command(Value_TextOrNull(&args[0]));
  Value_SetString(&result, answer.c_str());
}

// From here on the built-ins forward to the audio engine without asking legacy(). Positions,
// velocities and gains are narrowed to float, while indices are rounded.
BUILTIN(F_ListenerPosition) {
  Audio_SetListenerPosition(f32(args, 0), f32(args, 1), f32(args, 2));
}
BUILTIN(F_ListenerVelocity) {
  Audio_SetListenerVelocity(f32(args, 0), f32(args, 1), f32(args, 2));
}
BUILTIN(F_ListenerOrientation) {
  // Six numbers are passed on in the order given, as two groups of three.
  Audio_SetListenerOrientation(f32(args, 0), f32(args, 1), f32(args, 2), f32(args, 3), f32(args, 4), f32(args, 5));
}
BUILTIN(F_EmitterPosition) {
  // The emitter index comes first and is rounded; the three coordinates follow and keep their
  // fractions.
  Audio_SetEmitterPosition(idx(args, 0), f32(args, 1), f32(args, 2), f32(args, 3));
}
BUILTIN(F_EmitterVelocity) {
  Audio_SetEmitterVelocity(idx(args, 0), f32(args, 1), f32(args, 2), f32(args, 3));
}
// This is the same number that legacy() compares with 0, so a result of 0 means the older system
// is chosen, though audio may still be off.
BUILTIN(F_AudioSystem) { setReal(result, Audio_System()); }
// The returned number is the index that the other emitter built-ins take as an argument, up to
// F_EmitterFree.
BUILTIN(F_EmitterCreate) { setReal(result, Audio_CreateEmitter()); }
BUILTIN(F_EmitterFree) { Audio_FreeEmitter(idx(args, 0)); }

BUILTIN(F_PlaySound) {
  // Set before the check, so a call with wrong arguments returns -1.
  setReal(result, -1.0);
  // Each letter stands for one real argument, so "rrr" has to agree with the 3 in the table. The
  // other built-ins here rely on the reading helpers instead.
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  setReal(result, Audio_PlaySimpleSound(idx(args, 0), num(args, 1), loopArg(args, 2)));
}
BUILTIN(F_PlaySoundOn) {
  // Two indices come first, then the loop flag, then a number that is passed on unrounded.
  setReal(result, Audio_PlaySound(idx(args, 0), idx(args, 1), loopArg(args, 2), num(args, 3)));
}
BUILTIN(F_PlaySoundAt) {
  // The sound index is followed by six unrounded numbers. The loop flag is at 7 and the last
  // number at 8, which makes the nine arguments registered in the table.
  setReal(result, Audio_PlaySoundAt(idx(args, 0), num(args, 1), num(args, 2), num(args, 3), num(args, 4), num(args, 5), num(args, 6),
                               loopArg(args, 7), num(args, 8)));
}
BUILTIN(F_FalloffModel) { Audio_SetFalloffModel(idx(args, 0)); }
// The index is passed on as it is. Unlike soundArg, nothing is looked up or reported here; that is
// left to the audio engine.
BUILTIN(F_StopSound) { Audio_StopSound(idx(args, 0)); }
BUILTIN(F_PauseSound) { Audio_PauseSound(idx(args, 0)); }
BUILTIN(F_ResumeSound) { Audio_ResumeSound(idx(args, 0)); }
BUILTIN(F_PauseAll) { Audio_PauseAll(); }
BUILTIN(F_ResumeAll) { Audio_ResumeAll(); }
BUILTIN(F_IsPlaying) { setBool(result, Audio_IsPlaying(idx(args, 0))); }
BUILTIN(F_IsPaused) { setBool(result, Audio_IsPaused(idx(args, 0))); }
BUILTIN(F_Exists) { setBool(result, Audio_Exists(idx(args, 0))); }
BUILTIN(F_MasterGain) { Audio_SetMasterGain(f32(args, 0)); }
BUILTIN(F_EmitterExists) {
  setBool(result, Audio_EmitterExists(idx(args, 0)));
}
BUILTIN(F_GetType) { setReal(result, Audio_GetType(idx(args, 0))); }
BUILTIN(F_EmitterGain) { Audio_SetEmitterGain(idx(args, 0), f32(args, 1)); }
BUILTIN(F_EmitterPitch) {
  Audio_SetEmitterPitch(idx(args, 0), f32(args, 1));
}
BUILTIN(F_EmitterFalloff) {
  Audio_SetEmitterFalloff(idx(args, 0), f32(args, 1), f32(args, 2), f32(args, 3));
}
BUILTIN(F_ChannelNum) { Audio_SetChannelCount(idx(args, 0)); }
BUILTIN(F_PlayMusic) { Audio_PlayMusic(idx(args, 0), loopArg(args, 1)); }
BUILTIN(F_StopMusic) { Audio_StopMusic(); }
BUILTIN(F_PauseMusic) { Audio_PauseMusic(); }
BUILTIN(F_ResumeMusic) { Audio_ResumeMusic(); }
BUILTIN(F_MusicIsPlaying) { setBool(result, Audio_MusicIsPlaying()); }
BUILTIN(F_MusicGain) { Audio_SetMusicGain(f32(args, 0), idx(args, 1)); }
BUILTIN(F_SoundGain) {
  // The index and the last argument are rounded, and only the gain between them keeps its
  // fraction.
  Audio_SetSoundGain(idx(args, 0), f32(args, 1), idx(args, 2));
}
BUILTIN(F_SoundPitch) { Audio_SetSoundPitch(idx(args, 0), f32(args, 1)); }
BUILTIN(F_StopAll) { Audio_StopAll(); }
BUILTIN(F_SoundLength) {
  setReal(result, Audio_GetSoundLength(idx(args, 0)));
}

// Several names share one function, so a change to F_SoundPrepareOnly, F_Sound3D or F_Nothing
// affects every row that uses it. Each row's count has to cover the highest argument its function
// reads.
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
// Stops the build when a row is lost or added by accident; change the number together with the
// table.
static_assert(sizeof kSoundFunctions / sizeof kSoundFunctions[0] == 79);

}  // namespace

void InitSoundFunctions() { Code_Function_RegisterTable(kSoundFunctions); }
