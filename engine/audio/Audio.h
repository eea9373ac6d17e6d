// The audio engine: sound assets from the data file, a pool of OpenAL sources, voices (one playing
// instance of an asset on one source), emitters, the listener, gains, pitch, fades and the music voice.
// Voice ids and asset indices share one number space: 200000 and up name a voice (200000 is the music
// voice, never found by id), smaller numbers an asset. With audio off (-noaudio, or no device) or the
// engine not chosen by the game, every operation does nothing and returns its default: -1 for plays,
// false for tests, 1.0 for asset getters, -1 for type and length.
#pragma once
#include <cstdint>
#include "engine/audio/Sound_Access.h"

struct DataChunk;
class SoundHardware;
struct CAudioAsset;
struct CAudioVoice;

// Start-up, loading and shut-down.
void Audio_SetNewAudio(bool on);
void Audio_SetAudioOff(bool off);
bool Audio_IsAudioOff();
void Audio_Init(SoundHardware* device);
void Audio_CreateSources(int32_t count);
bool Audio_Load(const DataChunk& sond);
bool Audio_WAVs(const DataChunk& audo);
void Audio_Prepare();
void Audio_Quit();
// Frees the assets and emitters without touching OpenAL (used when a game is unloaded without sound).
void Audio_FreeAll();
int32_t Audio_System();
void Audio_CheckALError(const char* label);

// Assets.
int32_t Audio_AssetCount();
CAudioAsset* Audio_GetAsset(int32_t index);
float Audio_GetAssetGain(int32_t index);
float Audio_GetAssetPitch(int32_t index);
// The stored name of an asset (with its file extension), null when the slot holds none or no name.
const char* Audio_AssetName(int32_t index);
int32_t Audio_GetType(int32_t index);
double Audio_GetSoundLength(int32_t number);

// Voices.
int32_t Audio_GetVoiceCount();
CAudioVoice* Audio_AllocateVoice(float priority, CAudioAsset* asset);
bool Audio_StartVoice(CAudioAsset* asset, CAudioVoice* voice);
int32_t Audio_PlaySimpleSound(int32_t asset, double priority, bool loop);
int32_t Audio_PlaySoundAt(int32_t asset, double x, double y, double z, double falloffRef, double falloffMax,
                          double falloffFactor, bool loop, double priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t asset, bool loop, double priority);
CAudioVoice* Audio_FindVoice(int32_t voiceId);
void Audio_ReleaseVoice(CAudioVoice* voice);
void Audio_StopVoice(CAudioVoice* voice);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
void Audio_StopSound(int32_t number);
void Audio_PauseSound(int32_t number);
void Audio_ResumeSound(int32_t number);
void Audio_StopAll();
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsVoicePlaying(CAudioVoice* voice);
bool Audio_IsVoicePaused(CAudioVoice* voice);
bool Audio_IsPlaying(int32_t number);
bool Audio_IsPaused(int32_t number);
bool Audio_Exists(int32_t number);
void Audio_SetChannelCount(int32_t count);
void Audio_Tick();

// Emitters, listener and falloff.
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t emitter);
bool Audio_EmitterExists(int32_t emitter);
int32_t Audio_EmitterSlotCount();
void Audio_SetEmitterPosition(int32_t emitter, float x, float y, float z);
void Audio_SetEmitterVelocity(int32_t emitter, float x, float y, float z);
void Audio_SetEmitterFalloff(int32_t emitter, float ref, float max, float factor);
void Audio_SetEmitterGain(int32_t emitter, float gain);
void Audio_SetEmitterPitch(int32_t emitter, float pitch);
void Audio_SetListenerPosition(float x, float y, float z);
void Audio_SetListenerVelocity(float x, float y, float z);
void Audio_SetListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz);
void Audio_SetMasterGain(float gain);
void Audio_SetFalloffModel(int32_t model);

// Gains, fades and pitch.
void Audio_SetVoiceGain(CAudioVoice* voice, float gain, int32_t milliseconds);
void Audio_ApplyVoiceGain(CAudioVoice* voice);
void Audio_SetSoundGain(int32_t number, float gain, int32_t milliseconds);
void Audio_SetAssetVoicesGain(int32_t asset);
void Audio_SetSoundPitch(int32_t number, float pitch);

// Music on the reserved last source.
void Audio_PlayMusic(int32_t asset, bool loop);
void Audio_StopMusic();
void Audio_PauseMusic();
void Audio_ResumeMusic();
bool Audio_MusicIsPlaying();
void Audio_SetMusicGain(float gain, int32_t milliseconds);

// The per-frame entry of the whole sound subsystem: the older device's tick, then Audio_Tick.
void Sound_Tick();
