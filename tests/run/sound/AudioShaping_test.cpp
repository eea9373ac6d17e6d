// Emitters, the listener, falloff, gains with their fades over simulated ticks, pitch and music.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/CaptureConsole.h"
#include "run/sound/OggFixtures.h"
#include "run/sound/SoundTestSupport.h"

namespace {

using soundtest::Sound;
using soundtest::Wav;

// Plays sounds through the engine on the fake device and checks what reached it. Each test starts
// with three loaded sounds: index 0 and index 1 are WAVs, the second at volume 0.5, and index 2 is
// Ogg data that plays as a stream. Calls such as Audio_SetSoundGain take either a voice id (200001
// and up) or a sound index, so the number passed decides whether one voice or the whole sound
// changes. Time moves by calling Audio_Tick, and only the music tests also sleep, because they
// wait for a stream to end.
class AudioShaping : public soundtest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The order of this list gives the indexes the tests use. A failed ASSERT in SetUp makes gtest
    // skip the test body, so no test runs on half-loaded sounds.
    ASSERT_TRUE(loadSounds({Sound("snd_a", Wav(8000, 1, 800)), Sound("snd_b", Wav(8000, 1, 800), ".wav", -1, 0.5f),
                            Sound("snd_music", std::vector<uint8_t>(kMonoOgg, kMonoOgg + sizeof kMonoOgg), ".ogg", 102)}));
  }
  // Reads the gain the device was given, not the gain stored in the voice. The two differ when the
  // sound has its own volume: a voice at 1.0 on sound 1 reads 0.5 here.
  float gainOf(int32_t voiceId) { return fake.source(sourceOf(voiceId)).f[AL_GAIN]; }
};

TEST_F(AudioShaping, EmittersAreReusedAndTheTableGrowsByEight) {
  EXPECT_EQ(Audio_CreateEmitter(), 0);
  EXPECT_EQ(Audio_CreateEmitter(), 1);
  EXPECT_EQ(Audio_EmitterSlotCount(), 8);
  Audio_SetEmitterPosition(0, 10, 20, 30);
  Audio_SetEmitterGain(0, 0.25f);
  Audio_SetEmitterGain(0, -1.0f);  // ignored
  Audio_FreeEmitter(0);
  EXPECT_FALSE(Audio_EmitterExists(0));
  EXPECT_EQ(Audio_CreateEmitter(), 0);
  const CAudioEmitter* e = Audio_Engine().emitters[0];
  EXPECT_FLOAT_EQ(e->position[1], 20.0f);
  // A freed slot hands back the same emitter with its old values: position and gain were set
  // before Audio_FreeEmitter, and the negative gain never replaced 0.25.
  EXPECT_FLOAT_EQ(e->gain, 0.25f);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(Audio_CreateEmitter(), i);
  // The ninth emitter finds slots 0 to 7 taken, so the table grows from 8 to 16 and the new one
  // gets index 8. Slot 9 then lies inside the table but holds no emitter, so it does not exist
  // yet.
  EXPECT_EQ(Audio_CreateEmitter(), 8);
  EXPECT_EQ(Audio_EmitterSlotCount(), 16);
  EXPECT_FALSE(Audio_EmitterExists(9));
  EXPECT_FALSE(Audio_EmitterExists(-1));
}

TEST_F(AudioShaping, VoicesOnEmittersFollowThemAndTheirPitch) {
  int32_t m = Audio_CreateEmitter();
  Audio_SetEmitterPosition(m, 1, 2, 3);
  Audio_SetEmitterVelocity(m, 4, 5, 6);
  Audio_SetEmitterGain(m, 0.5f);
  Audio_SetEmitterFalloff(m, 50, 500, 2);
  int32_t v = Audio_PlaySound(m, 1, true, 1);
  ASSERT_GE(v, 200001);
  // This is a copy taken now, so later changes to the emitter do not show in it; the checks
  // further down ask the fake again.
  FakeAudioDevice::Source s = fake.source(sourceOf(v));
  EXPECT_EQ(s.relative, AL_FALSE);
  EXPECT_EQ(s.v3[AL_POSITION], (std::vector<float>{1, 2, 3}));
  EXPECT_FLOAT_EQ(s.f[AL_GAIN], 0.25f);  // emitter gain x asset volume
  EXPECT_FLOAT_EQ(s.f[AL_REFERENCE_DISTANCE], 50.0f);
  EXPECT_FLOAT_EQ(s.f[AL_MAX_DISTANCE], 500.0f);
  EXPECT_FLOAT_EQ(s.f[AL_ROLLOFF_FACTOR], 2.0f);
  // The pitch reaches the voice already playing without a tick, and a voice started afterwards
  // picks it up too.
  Audio_SetEmitterPitch(m, 2.0f);
  EXPECT_FLOAT_EQ(fake.source(sourceOf(v)).f[AL_PITCH], 2.0f);
  int32_t w = Audio_PlaySound(m, 0, true, 1);
  EXPECT_FLOAT_EQ(fake.source(sourceOf(w)).f[AL_PITCH], 2.0f);
  Audio_SetEmitterPosition(m, 7, 8, 9);
  Audio_Tick();
  EXPECT_EQ(fake.source(sourceOf(v)).v3[AL_POSITION], (std::vector<float>{7, 8, 9}));
  // A voice whose sound ended is detached from the emitter by the tick.
  uint32_t ended = sourceOf(w);
  // The fake never ends a sound that has no queued buffers, so the test sets the stopped state
  // itself.
  fake.SetState(ended, AL_STOPPED);
  Audio_Tick();
  EXPECT_EQ(Audio_FindVoice(w), nullptr);
  // Freeing the emitter stops the voices still on it. Playing on a freed index or on one that was
  // never created gives -1.
  Audio_FreeEmitter(m);
  EXPECT_FALSE(Audio_IsPlaying(v));
  EXPECT_EQ(Audio_PlaySound(m, 0, false, 1), -1);
  EXPECT_EQ(Audio_PlaySound(40, 0, false, 1), -1);
}

TEST_F(AudioShaping, PlaySoundAtSetsItsOwnFalloff) {
  // After the sound index come the position, then the reference distance, the maximum distance and
  // the rolloff factor, as the checks below show.
  int32_t v = Audio_PlaySoundAt(0, 10, 20, 0, 30, 300, 1.5, false, 1);
  FakeAudioDevice::Source s = fake.source(sourceOf(v));
  EXPECT_EQ(s.relative, AL_FALSE);
  EXPECT_EQ(s.v3[AL_POSITION], (std::vector<float>{10, 20, 0}));
  EXPECT_FLOAT_EQ(s.f[AL_REFERENCE_DISTANCE], 30.0f);
  EXPECT_FLOAT_EQ(s.f[AL_MAX_DISTANCE], 300.0f);
  EXPECT_FLOAT_EQ(s.f[AL_ROLLOFF_FACTOR], 1.5f);
}

TEST_F(AudioShaping, ListenerFalloffModelsAndMasterGain) {
  Audio_SetListenerPosition(5, 6, 7);
  Audio_SetListenerOrientation(0, 0, -1, 0, 1, 0);
  Audio_Tick();
  EXPECT_EQ(fake.listenerv[AL_POSITION], (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(fake.listenerv[AL_ORIENTATION], (std::vector<float>{0, 0, -1, 0, 1, 0}));
  // A negative master gain becomes 0 and is still sent to the device, unlike a negative emitter
  // gain, which is dropped.
  Audio_SetMasterGain(-2);
  EXPECT_FLOAT_EQ(fake.listenerf[AL_GAIN], 0.0f);
  Audio_SetMasterGain(0.75f);
  EXPECT_FLOAT_EQ(fake.listenerf[AL_GAIN], 0.75f);
  const int models[] = {AL_NONE,
                        AL_INVERSE_DISTANCE,
                        AL_INVERSE_DISTANCE_CLAMPED,
                        AL_LINEAR_DISTANCE,
                        AL_LINEAR_DISTANCE_CLAMPED,
                        AL_EXPONENT_DISTANCE,
                        AL_EXPONENT_DISTANCE_CLAMPED};
  for (int i = 0; i < 7; ++i) {
    Audio_SetFalloffModel(i);
    EXPECT_EQ(fake.distanceModel, models[i]) << i;
  }
  CapturedLog log;
  // One past the last model: the call logs a single line and leaves the model set by the last
  // round of the loop.
  Audio_SetFalloffModel(7);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Attempting to set audio falloff to unknown model\n");
  EXPECT_EQ(fake.distanceModel, AL_EXPONENT_DISTANCE_CLAMPED);
}

// Without a room the tick is 1000 / 30 = 33 ms, so 1000 ms is 30 ticks.
TEST_F(AudioShaping, VoiceFadesRunInTicksOfTheRoomSpeed) {
  int32_t v = Audio_PlaySimpleSound(0, 1, true);
  Audio_SetSoundGain(v, 0.0f, 1000);
  EXPECT_FLOAT_EQ(Audio_FindVoice(v)->gain, 1.0f);
  // Each tick takes away 1/30, so after 29 ticks about 0.033 is left, and the 30th lands on 0.
  for (int i = 0; i < 29; ++i) Audio_Tick();
  EXPECT_GT(gainOf(v), 0.0f);
  EXPECT_LT(gainOf(v), 0.05f);
  Audio_Tick();
  EXPECT_FLOAT_EQ(gainOf(v), 0.0f);
  // A time of 0 sets the gain at once, with no tick needed.
  Audio_SetSoundGain(v, 0.6f, 0);
  EXPECT_FLOAT_EQ(gainOf(v), 0.6f);
  // A fade has at least one step, even when its time is shorter than a tick or negative.
  EXPECT_EQ(Audio_FadeSteps(1), 1);
  EXPECT_EQ(Audio_FadeSteps(-5), 1);
}

// A fade stops at 1; a gain set at once is kept as given (the device itself clamps what it plays).
TEST_F(AudioShaping, FadesClampButGainsSetAtOnceAreStoredAsGiven) {
  int32_t v = Audio_PlaySimpleSound(0, 1, true);
  Audio_SetSoundGain(v, 2.0f, 100);
  // 100 ms is 100 / 33 = 3 steps, so five ticks run past the end of the fade and would show it
  // overshooting.
  for (int i = 0; i < 5; ++i) Audio_Tick();
  EXPECT_FLOAT_EQ(Audio_FindVoice(v)->gain, 1.0f);
  Audio_SetSoundGain(v, 2.0f, 0);
  Audio_Tick();
  EXPECT_FLOAT_EQ(Audio_FindVoice(v)->gain, 2.0f);
  EXPECT_FLOAT_EQ(gainOf(v), 2.0f);
  Audio_SetSoundGain(1, 3.0f, 0);
  EXPECT_FLOAT_EQ(Audio_GetAssetGain(1), 3.0f);
}

TEST_F(AudioShaping, AssetFadesReachEveryVoiceOfTheSound) {
  int32_t v = Audio_PlaySimpleSound(1, 1, true);
  int32_t w = Audio_PlaySimpleSound(1, 1, true);
  // The number 1 is a sound index here, so the fade runs on the asset, from its volume 0.5 through
  // 0.25 to 0, and each voice's device gain follows.
  Audio_SetSoundGain(1, 0.0f, 66);  // two ticks
  Audio_Tick();
  EXPECT_FLOAT_EQ(gainOf(v), 0.25f);
  Audio_Tick();
  EXPECT_FLOAT_EQ(gainOf(w), 0.0f);
  EXPECT_FLOAT_EQ(Audio_GetAssetGain(1), 0.0f);
}

TEST_F(AudioShaping, PitchIsClampedAndAssetPitchReachesLaterPlays) {
  int32_t v = Audio_PlaySimpleSound(0, 1, true);
  Audio_SetSoundPitch(v, 0.0f);
  // The lower bound is 0.0039 itself, not 1/256 (0.00390625): EXPECT_FLOAT_EQ tells the two apart.
  EXPECT_FLOAT_EQ(fake.source(sourceOf(v)).f[AL_PITCH], 0.0039f);
  Audio_SetSoundPitch(v, 1000.0f);
  EXPECT_FLOAT_EQ(fake.source(sourceOf(v)).f[AL_PITCH], 256.0f);
  Audio_SetSoundPitch(0, 1.5f);
  EXPECT_FLOAT_EQ(Audio_GetAssetPitch(0), 1.5f);
  int32_t w = Audio_PlaySimpleSound(0, 1, true);
  EXPECT_FLOAT_EQ(fake.source(sourceOf(w)).f[AL_PITCH], 1.5f);
}

// The music voice plays on the reserved source; an in-memory music asked for while a stream is
// stopping waits for the stream to end.
TEST_F(AudioShaping, MusicQueuesBehindAStoppingStream) {
  Audio_PlayMusic(2, true);
  // The engine keeps one music voice and reuses it for the next music, so this pointer stays good
  // across the switch and assetIndex tells which sound it holds.
  CAudioVoice* music = Audio_Engine().music;
  EXPECT_TRUE(music->active);
  EXPECT_TRUE(music->streamed);
  EXPECT_TRUE(Audio_MusicIsPlaying());
  Audio_PlayMusic(0, false);
  EXPECT_TRUE(Audio_Engine().queuedMusic.pending);
  EXPECT_EQ(music->assetIndex, 2);
  // Each round gives the stream real time and then a tick, for at most 200 x 5 ms = 1 s. The loop
  // leaves as soon as sound 0 has taken over.
  for (int i = 0; i < 200 && music->assetIndex != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Audio_Tick();
  }
  EXPECT_EQ(music->assetIndex, 0);
  EXPECT_FALSE(Audio_Engine().queuedMusic.pending);
  // musicSource is an index into the pool, not a device name, so it has to go through
  // Audio_SourceName before the fake can be asked.
  uint32_t source = Audio_SourceName(Audio_Engine().musicSource);
  EXPECT_EQ(fake.source(source).state, AL_PLAYING);
  EXPECT_EQ(fake.source(source).relative, AL_TRUE);
  Audio_SetMusicGain(0.5f, 0);
  EXPECT_FLOAT_EQ(fake.source(source).f[AL_GAIN], 0.5f);
  Audio_PauseMusic();
  EXPECT_EQ(fake.source(source).state, AL_PAUSED);
  Audio_ResumeMusic();
  EXPECT_EQ(fake.source(source).state, AL_PLAYING);
  // No ordinary voice plays sound 0 here, so a query by sound index also finds the music voice.
  EXPECT_TRUE(Audio_IsPlaying(0));
  Audio_StopMusic();
  EXPECT_FALSE(Audio_MusicIsPlaying());
}

TEST_F(AudioShaping, StoppingMusicCancelsTheQueuedRequest) {
  Audio_PlayMusic(2, true);
  Audio_PlayMusic(1, false);
  EXPECT_TRUE(Audio_Engine().queuedMusic.pending);
  Audio_StopMusic();
  EXPECT_FALSE(Audio_Engine().queuedMusic.pending);
  // Ticks for about 200 ms, time in which a request that had survived could start. The index still
  // being 2 afterwards shows that sound 1 never took the voice.
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Audio_Tick();
  }
  EXPECT_FALSE(Audio_Engine().music->active);
  EXPECT_EQ(Audio_Engine().music->assetIndex, 2);
  CapturedLog log;
  Audio_PlayMusic(9, false);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Error: no sound exists for soundid 9\n");
}

}  // namespace
