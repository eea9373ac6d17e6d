// The audio engine over the fake device: assets from a written data file, voices, allocation and
// stealing by priority, stop, pause and resume, queries and the source pool.
#include <gtest/gtest.h>

#include "support/CaptureConsole.h"
#include "run/sound/SoundTestSupport.h"

namespace {

using soundtest::Sound;
using soundtest::Wav;

// Loads sounds from a written data file into the engine and checks assets, voice ids, allocation
// and queries against the state the fake device recorded. A play picks a voice, gives it the next
// id from 200001 on and starts its source, so most tests compare ids with the source found through
// sourceOf. The last source of the pool is kept for music, which leaves one voice fewer than there
// are sources. Settings that shape loading, such as the source limit, noAudio or openResult, have
// to be set before loadDefault, because the pool is made during the load.
class AudioVoices : public soundtest::SoundFixture {
 protected:
  // Sound 0 lasts 0.1 s at volume 0.5, sound 1 is one second of stereo, and sound 2 is a streamed
  // Ogg with nothing but four bytes of data. An ASSERT leaves only this helper, not the test that
  // called it.
  void loadDefault() {
    ASSERT_TRUE(loadSounds({Sound("snd_yay", Wav(22050, 1, 2205), ".wav", -1, 0.5f),
                            Sound("snd_nono", Wav(11025, 2, 11025)), Sound("snd_ogg", {'O', 'g', 'g', 'S'}, ".ogg", 100)}));
  }
};

// Compares whole lines, including the newline at the end, and ignores other lines, so a test does
// not depend on what else was logged.
bool hasLine(const CapturedLog& log, const std::string& text) {
  for (const std::string& l : log.lines)
    if (l == text) return true;
  return false;
}

TEST_F(AudioVoices, AssetsComeFromTheDataFile) {
  // Opened before the load, since the lines checked next are written while loading.
  CapturedLog log;
  loadDefault();
  EXPECT_TRUE(hasLine(log, "Audio_Load()\n"));
  EXPECT_TRUE(hasLine(log, "Audio_WAVs()\n"));
  EXPECT_EQ(Audio_System(), 1);
  ASSERT_EQ(Audio_AssetCount(), 3);
  // The stored name keeps its extension, but a search uses the name without it and must match in
  // full: snd_ya does not find snd_yay.
  EXPECT_STREQ(Audio_GetAsset(0)->name, "snd_yay.wav");
  EXPECT_FLOAT_EQ(Audio_GetAssetGain(0), 0.5f);
  EXPECT_FLOAT_EQ(Audio_GetAssetPitch(1), 1.0f);
  // Asking for the gain of a sound that does not exist gives the neutral 1.0, not an error.
  EXPECT_FLOAT_EQ(Audio_GetAssetGain(7), 1.0f);
  EXPECT_GT(Audio_GetAsset(0)->buffer, 0);
  EXPECT_EQ(Audio_FindAssetByName("snd_yay"), 0);
  EXPECT_EQ(Audio_FindAssetByName("snd_ya"), -1);
  EXPECT_EQ(Audio_FindAssetByName("snd_nono"), 1);
  // 0 is a sound held in memory, 1 a streamed one, and -1 an index without a sound.
  EXPECT_EQ(Audio_GetType(0), 0);
  EXPECT_EQ(Audio_GetType(2), 1);
  EXPECT_EQ(Audio_GetType(3), -1);
  EXPECT_TRUE(Audio_Exists(1));
  EXPECT_FALSE(Audio_Exists(3));
  // 2205 frames at 22050 Hz give 0.1 s. Sound 1 has 11025 stereo frames at 11025 Hz and must give
  // 1.0, so the length has to allow for the number of channels.
  EXPECT_NEAR(Audio_GetSoundLength(0), 0.1, 1e-6);
  EXPECT_NEAR(Audio_GetSoundLength(1), 1.0, 1e-6);
  EXPECT_EQ(Audio_GetSoundLength(9), -1.0);
  EXPECT_EQ(fake.distanceModel, AL_INVERSE_DISTANCE);
}

TEST_F(AudioVoices, KindWordsGiveTheAssetFlags) {
  struct Row {
    int32_t kind;
    bool streamed, compressed, decompress;
  } rows[] = {{0, false, false, false},  {1, true, true, false},    {99, true, true, false},
              {100, true, true, false},  {101, false, false, false}, {102, false, true, false},
              {103, false, false, true}, {104, false, false, false}};
  std::vector<SoundDesc> sounds;
  // Each sound carries the same WAV data and differs only in its kind, so the flags can come from
  // nothing else. Sounds are added in row order, which makes the row number the asset index below.
  for (const Row& r : rows) sounds.push_back(Sound("s" + std::to_string(r.kind), Wav(8000, 1, 10), ".wav", r.kind));
  ASSERT_TRUE(loadSounds(sounds));
  for (size_t i = 0; i < std::size(rows); ++i) {
    CAudioAsset* a = Audio_GetAsset(static_cast<int32_t>(i));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->streamed, rows[i].streamed) << rows[i].kind;
    EXPECT_EQ(a->compressed, rows[i].compressed) << rows[i].kind;
    EXPECT_EQ(a->decompressOnLoad, rows[i].decompress) << rows[i].kind;
  }
}

TEST_F(AudioVoices, DamagedSoundDataIsReportedForThatSoundAlone) {
  std::vector<uint8_t> cut = Wav(8000, 1, 100);
  cut.resize(cut.size() - 50);  // the data chunk claims more than there is
  // Only the 12-byte RIFF header, with no chunk after it.
  std::vector<uint8_t> noFormat = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  CapturedLog log;
  // Loading still succeeds as a whole. A sound that cannot be built keeps its index with buffer 0,
  // so the sounds after it do not shift.
  ASSERT_TRUE(loadSounds({Sound("bad", cut), Sound("good", Wav(8000, 1, 100)), Sound("empty", noFormat),
                          Sound("junk", {'.', 's', 'n', 'd', 0, 0, 0x10, 0, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0x1f, 0x40, 0, 0, 0, 1})}));
  EXPECT_TRUE(hasLine(log, "Sound bad.wav cannot be played: WAVE data is cut short\n"));
  EXPECT_TRUE(hasLine(log, "Sound empty.wav cannot be played: WAVE file has no format\n"));
  EXPECT_TRUE(hasLine(log, "Sound junk.wav cannot be played: AU data lies outside the file\n"));
  EXPECT_EQ(Audio_GetAsset(0)->buffer, 0);
  EXPECT_GT(Audio_GetAsset(1)->buffer, 0);
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1, false), 200001);
  EXPECT_TRUE(Audio_IsPlaying(200001));
  // A sound that could not be built takes a voice and an id but plays nothing.
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 200002);
  EXPECT_FALSE(Audio_IsPlaying(200002));
}

TEST_F(AudioVoices, PlaysGetCountingIdsAndMissingSoundsAreLogged) {
  loadDefault();
  CapturedLog log;
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 200001);
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1, true), 200002);
  EXPECT_EQ(Audio_PlaySimpleSound(5, 1, false), 0);
  EXPECT_EQ(Audio_PlaySimpleSound(-1, 1, false), 0);
  EXPECT_TRUE(hasLine(log, "Error: no sound exists for soundid 5\n"));
  EXPECT_TRUE(hasLine(log, "Error: no sound exists for soundid -1\n"));
  // The two failed plays returned 0 and used up no id, so counting goes on at 200003.
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 200003);
  FakeAudioDevice::Source s = fake.source(sourceOf(200002));
  EXPECT_EQ(s.state, AL_PLAYING);
  EXPECT_EQ(s.looping, AL_TRUE);
  // A simple sound has no place in the world: its source is relative to the listener, with a
  // maximum distance far beyond normal use.
  EXPECT_EQ(s.relative, AL_TRUE);
  EXPECT_FLOAT_EQ(s.f[AL_MAX_DISTANCE], 100000.0f);
  EXPECT_FLOAT_EQ(fake.source(sourceOf(200001)).f[AL_GAIN], 0.5f);
  EXPECT_EQ(Audio_GetVoiceCount(), 3);
}

TEST_F(AudioVoices, AStreamedSoundWithoutItsFileGetsAnIdAndLogs) {
  loadDefault();
  CapturedLog log;
  // A streamed sound is read from its own file, not from the bytes in the data file. The play
  // still returns an id, and only the log and Audio_IsPlaying show that it failed.
  EXPECT_EQ(Audio_PlaySimpleSound(2, 1, false), 200001);
  EXPECT_TRUE(hasLine(log, "COggAudio::PlaySound- could not find audio file for sound snd_ogg.ogg\n"));
  EXPECT_FALSE(Audio_IsPlaying(200001));
}

TEST_F(AudioVoices, VoicesAreReusedGrownAndStolenByPriority) {
  loadDefault();
  Audio_SetChannelCount(4);  // three voices and the music source
  EXPECT_EQ(Audio_PlaySimpleSound(0, 5, true), 200001);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 3, true), 200002);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 3, true), 200003);
  // Read now, because the id no longer leads to a voice once it has been stolen.
  uint32_t second = sourceOf(200002);
  // Full: the first voice of the lowest priority below 4 is stopped and taken.
  EXPECT_EQ(Audio_PlaySimpleSound(1, 4, true), 200004);
  EXPECT_FALSE(Audio_IsPlaying(200002));
  EXPECT_EQ(sourceOf(200004), second);
  // Priorities now 5, 4, 3: a play at 3 is not strictly above the lowest and fails without a voice id.
  EXPECT_EQ(Audio_PlaySimpleSound(1, 3, true), -1);
  // The refused play used no id, so this one is 200005. Priorities are not whole numbers: 3.5
  // beats the 3 of voice 200003.
  EXPECT_EQ(Audio_PlaySimpleSound(1, 3.5, true), 200005);
  EXPECT_FALSE(Audio_IsPlaying(200003));
  // A voice whose sound ended is reused at its place before anything is stolen.
  fake.SetState(sourceOf(200001), AL_STOPPED);
  uint32_t first = sourceOf(200001);
  // Priority 0 is below every playing voice and could not steal one; it succeeds only because a
  // finished voice is free.
  EXPECT_EQ(Audio_PlaySimpleSound(0, 0, false), 200006);
  EXPECT_EQ(sourceOf(200006), first);
  EXPECT_EQ(Audio_GetVoiceCount(), 3);
}

TEST_F(AudioVoices, ChannelCountRebuildsThePool) {
  loadDefault();
  EXPECT_EQ(Audio_Engine().sources.size(), 128u);
  EXPECT_EQ(Audio_Engine().musicSource, 127);
  Audio_PlaySimpleSound(0, 1, true);
  CapturedLog log;
  // The count is raised to 2, the least that leaves one voice beside the music source. The old
  // voices are gone, but ids go on from 200002, so an old id cannot name a new voice.
  Audio_SetChannelCount(1);
  EXPECT_TRUE(hasLine(log, "Audio setting channel count to 2\n"));
  EXPECT_EQ(Audio_Engine().sources.size(), 2u);
  EXPECT_EQ(Audio_Engine().voiceLimit, 1);
  EXPECT_EQ(Audio_GetVoiceCount(), 0);
  EXPECT_FALSE(Audio_IsPlaying(200001));
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, true), 200002);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, true), -1);
  EXPECT_EQ(fake.sourceCount(), 2u);
}

// A pool larger than the device allows keeps exactly the sources that were made.
TEST_F(AudioVoices, APoolTheDeviceCannotGiveKeepsWhatWasMade) {
  // The fake refuses a whole request that would pass the limit, so ten sources can only come from
  // requests small enough to fit. Error 40965 is AL_OUT_OF_MEMORY, and nine voices remain beside
  // the music source at index 9.
  fake.sourceLimit = 10;
  CapturedLog log;
  loadDefault();
  EXPECT_TRUE(hasLine(log, "Error creating audio sources 40965\n"));
  EXPECT_EQ(Audio_Engine().sources.size(), 10u);
  EXPECT_EQ(Audio_Engine().musicSource, 9);
  for (uint32_t s : Audio_Engine().sources) EXPECT_NE(s, 0u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Audio_PlaySimpleSound(0, 1, true), 200001 + i);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, true), -1);
}

TEST_F(AudioVoices, StopPauseAndResumeByVoiceOrBySound) {
  loadDefault();
  int32_t a = Audio_PlaySimpleSound(0, 1, true);
  int32_t b = Audio_PlaySimpleSound(0, 1, true);
  int32_t c = Audio_PlaySimpleSound(1, 1, true);
  // 0 is a sound index and pauses both of its voices, while the resume below takes a voice id and
  // wakes only that one.
  Audio_PauseSound(0);
  EXPECT_TRUE(Audio_IsPaused(a));
  EXPECT_TRUE(Audio_IsPaused(b));
  EXPECT_FALSE(Audio_IsPaused(c));
  EXPECT_TRUE(Audio_IsPlaying(a));  // paused counts as playing
  EXPECT_TRUE(Audio_IsPaused(0));
  Audio_ResumeSound(b);
  EXPECT_FALSE(Audio_IsPaused(b));
  EXPECT_TRUE(Audio_IsPaused(a));
  Audio_PauseAll();
  EXPECT_TRUE(Audio_IsPaused(c));
  Audio_ResumeAll();
  EXPECT_FALSE(Audio_IsPaused(0));
  Audio_StopSound(a);
  EXPECT_FALSE(Audio_IsPlaying(a));
  // A voice id exists only while its voice is in use, whereas a sound index exists as long as the
  // sound is loaded.
  EXPECT_FALSE(Audio_Exists(a));
  EXPECT_TRUE(Audio_Exists(b));
  Audio_StopSound(123456789);  // no such voice: nothing
  Audio_StopAll();
  EXPECT_FALSE(Audio_IsPlaying(0));
  EXPECT_FALSE(Audio_IsPlaying(1));
  EXPECT_EQ(fake.source(Audio_SourceName(2)).state, AL_STOPPED);
}

TEST_F(AudioVoices, StoppingLogsTheDeviceError) {
  loadDefault();
  int32_t a = Audio_PlaySimpleSound(1, 1, true);
  // The fake hands an error out once and then clears it, so it is set right before the stop. Any
  // GetError in between would use it up.
  fake.SetError(AL_INVALID_NAME);
  CapturedLog log;
  Audio_StopSound(a);
  // 40961 is AL_INVALID_NAME, and the line names the sound index, not the voice id.
  EXPECT_TRUE(hasLine(log, "Error stopping sound 1 error code 40961\n"));
}

TEST_F(AudioVoices, NoAudioAnswersWithTheDefaults) {
  // The load itself must still succeed, as loadDefault checks, but no source is made and queries
  // answer as if no sound were there.
  Runner_Settings().noAudio = 1;
  loadDefault();
  EXPECT_EQ(Audio_System(), 0);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), -1);
  EXPECT_EQ(Audio_PlaySoundAt(0, 1, 2, 3, 100, 1000, 1, false, 1), -1);
  EXPECT_EQ(Audio_PlaySound(0, 0, false, 1), -1);
  EXPECT_FALSE(Audio_IsPlaying(0));
  EXPECT_FALSE(Audio_Exists(0));
  EXPECT_EQ(Audio_GetType(0), -1);
  EXPECT_EQ(Audio_GetSoundLength(0), -1.0);
  EXPECT_FLOAT_EQ(Audio_GetAssetGain(0), 1.0f);
  EXPECT_EQ(Audio_CreateEmitter(), -1);
  EXPECT_EQ(fake.sourceCount(), 0u);
}

TEST_F(AudioVoices, NoDeviceTurnsAudioOffAndTheGameRunsOn) {
  // Unlike noAudio, this is found out only when the device is opened, so it leaves a log line. The
  // load goes on and plays return -1.
  fake.openResult = false;
  CapturedLog log;
  loadDefault();
  EXPECT_TRUE(hasLine(log, "No audio device could be opened: sound is off\n"));
  EXPECT_EQ(Audio_System(), 0);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), -1);
}

}  // namespace
