// The older sound system over the fake device: the resource table from the data file, slots, samples on
// four sources, volume fades, music names and the media commands of music.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/Files/FileAccess.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"
#include "run/sound/SoundTestSupport.h"

namespace {

bool hasLineStarting(const CapturedLog& log, const std::string& prefix) {
  for (const std::string& l : log.lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

using soundtest::Sound;
using soundtest::Wav;

class Legacy : public soundtest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    SoundDesc later = Sound("snd_later", Wav(8000, 1, 80));
    later.preload = false;
    SoundDesc theme = Sound("theme", {}, ".mp3", 1);
    ASSERT_TRUE(loadSounds({Sound("snd_click", Wav(8000, 1, 80), ".wav", 0, 0.5f), later, theme}, false));
  }
};

TEST_F(Legacy, PreloadedSoundsGetSlotsInOrder) {
  EXPECT_EQ(Audio_System(), 0);
  EXPECT_EQ(Sound_Count(), 3);
  EXPECT_TRUE(Sound_Exists(0));
  EXPECT_FALSE(Sound_Exists(3));
  EXPECT_STREQ(Sound_GetName(0), "snd_click");
  EXPECT_STREQ(Sound_GetName(3), "<undefined>");
  EXPECT_EQ(Sound_Find("snd_later"), 1);
  EXPECT_EQ(Sound_Find("SND_LATER"), -1);
  CSound* click = Sound_Get(0);
  EXPECT_EQ(click->slot, 0);
  EXPECT_NE(Sound_SlotSample(0), nullptr);
  EXPECT_EQ(Sound_Get(1)->slot, -1);
  EXPECT_EQ(Sound_Get(1)->GetSlot(), 2);  // theme took slot 1 as a music slot
  EXPECT_EQ(Sound_SlotKind(1), 1);
  EXPECT_EQ(Sound_SlotSample(1), nullptr);
  int32_t kind = -5;
  bool preload = false;
  EXPECT_TRUE(Sound_GetInfo(0, &kind, &preload));
  EXPECT_EQ(kind, 0);
  EXPECT_TRUE(preload);
}

TEST_F(Legacy, FourSourcesPerSampleAndTheFifthPlayRestartsTheFirst) {
  SoundSample* s = Sound_SlotSample(0);
  const uint32_t* sources = SoundHardware::SampleSources(s);
  for (int i = 0; i < 4; ++i) Sound_Play("snd_click.wav", 0, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fake.source(sources[i]).plays, 1) << i;
  Sound_Play("snd_click.wav", 0, true);
  EXPECT_EQ(fake.source(sources[0]).plays, 2);
  EXPECT_EQ(fake.source(sources[0]).looping, AL_TRUE);
  EXPECT_TRUE(Sound_IsPlaying("snd_click.wav", 0));
  Sound_Stop("snd_click.wav", 0);
  EXPECT_FALSE(Sound_IsPlaying("snd_click.wav", 0));
  EXPECT_FALSE(Sound_IsPlaying("x.wav", 99));
}

TEST_F(Legacy, VolumesAlwaysFadeAtLeastOneTick) {
  SoundSample* s = Sound_SlotSample(0);
  SoundHardware::Tick();
  EXPECT_FLOAT_EQ(SoundHardware::SampleVolume(s), 0.5f);  // the preload's own volume took a tick
  Sound_SetVolume(0, 1.0f, 0);
  EXPECT_FLOAT_EQ(SoundHardware::SampleVolume(s), 0.5f);
  Sound_Play("snd_click.wav", 0, false);
  SoundHardware::Tick();
  EXPECT_FLOAT_EQ(SoundHardware::SampleVolume(s), 1.0f);
  SoundHardware::SetMasterVolume(0.5f);
  Sound_SetVolume(0, 0.0f, 66);
  SoundHardware::Tick();
  EXPECT_FLOAT_EQ(SoundHardware::SampleVolume(s), 0.5f);
  EXPECT_FLOAT_EQ(fake.source(SoundHardware::SampleSources(s)[0]).f[AL_GAIN], 0.25f);
}

// Without a music file the media layer refuses the open; the command names the game folder path, the
// .mp3 name of a .mid sound, and each music takes the next alias number.
TEST_F(Legacy, MusicNamesAndAliases) {
  CapturedLog log;
  Sound_Play("theme.mid", 1, true);
  EXPECT_TRUE(hasLineStarting(log, "error opening mp3 file " + std::string(GetGameDirectory()) + "theme.mp3 - "));
  EXPECT_EQ(MP3_AliasNumber(), 1);
  log.lines.clear();
  Sound_Play("/abs/song.mp3", 1, false);
  EXPECT_TRUE(hasLineStarting(log, "error opening mp3 file /abs/song.mp3 - "));
  EXPECT_EQ(MP3_AliasNumber(), 1);  // the earlier music was closed first
  EXPECT_FALSE(Sound_IsPlaying("/abs/song.mp3", 1));
  Sound_Stop("/abs/song.mp3", 1);
  EXPECT_EQ(MP3_AliasNumber(), 0);
  // Names of any length are handled whole.
  std::string longName(3000, 'a');
  longName += ".mp3";
  log.lines.clear();
  Sound_Play(longName.c_str(), 1, false);
  EXPECT_TRUE(hasLineStarting(log, "error opening mp3 file " + std::string(GetGameDirectory()) + longName + " - "));
}

TEST_F(Legacy, AddReplaceAndDeleteFromFiles) {
  SaveAreaFolders folders;
  folders.Enter();
  std::vector<uint8_t> wav = Wav(8000, 2, 40);
  std::string path = "extra.wav";
  WriteFileText(path, std::string(wav.begin(), wav.end()));
  int32_t index = Sound_Add(path.c_str(), 0, true);
  ASSERT_EQ(index, 3);
  EXPECT_STREQ(Sound_Get(index)->extension, ".wav");
  EXPECT_STREQ(Sound_Get(index)->fileName, "extra.wav");
  EXPECT_NE(Sound_SlotSample(Sound_Get(index)->slot), nullptr);
  EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
  EXPECT_TRUE(Sound_Replace(index, path.c_str(), 0, false));
  EXPECT_EQ(Sound_Get(index)->slot, -1);
  EXPECT_FALSE(Sound_Replace(99, path.c_str(), 0, false));
  EXPECT_TRUE(Sound_Delete(index));
  EXPECT_FALSE(Sound_Delete(index));
  folders.Leave();
}

}  // namespace
