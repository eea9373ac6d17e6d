// The OpenAL device opened ahead (on the null back end): Open takes the device that was opened, a device
// opened ahead and never taken is closed again, and asking twice opens one device. Its context is made
// only when a sound needs it (or ahead when asked), and sources and the listener set before keep what
// was set on them.
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <chrono>
#include <thread>

#include "engine/audio/Audio_Device.h"

namespace {

struct Case {
  const char* name;
  bool ahead;      // OpenAhead first
  bool twice;      // OpenAhead a second time
  bool open;       // then Open
  bool dropAhead;  // then DropAhead (a no-op once Open took the device)
};

TEST(AudioDeviceAhead, OpenTakesOrShutDownDropsTheDeviceOpenedAhead) {
  Audio_SetDevice(nullptr);
  IAudioDevice& d = Audio_Device();
  const Case cases[] = {
      {"opened ahead, then taken", true, false, true, false},
      {"asked twice, opened once", true, true, true, false},
      {"taken, then a stray drop", true, false, true, true},
      {"opened ahead, never taken", true, false, false, true},
      {"opened directly", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ahead) d.OpenAhead();
    if (c.twice) d.OpenAhead();
    if (c.open) {
      EXPECT_TRUE(d.Open());
    }
    if (c.dropAhead) d.DropAhead();
    EXPECT_EQ(d.HasContext(), c.open);
    d.Close();
    EXPECT_FALSE(d.HasContext());
    EXPECT_TRUE(d.Open()) << "the device opens again after the case";
    d.Close();
  }
}

TEST(AudioDeviceAhead, CloseSettlesAnOpenStillInFlight) {
  Audio_SetDevice(nullptr);
  IAudioDevice& d = Audio_Device();
  d.OpenAhead();
  d.Close();
  EXPECT_FALSE(d.HasContext());
  EXPECT_EQ(d.GetAlutError(), 0);
}

// What the engine sets up at start (a pool of sources, the music source's properties, the listener)
// makes no context; the first buffer does, and the real sources and listener hold what was set.
TEST(AudioDeviceLazy, TheContextIsMadeByTheFirstSoundAndTakesOverWhatWasSet) {
  Audio_SetDevice(nullptr);
  IAudioDevice& d = Audio_Device();
  ASSERT_TRUE(d.Open());
  uint32_t s[3] = {};
  d.GenSources(3, s);
  EXPECT_NE(s[0], 0u);
  EXPECT_NE(s[0], s[1]);
  d.Sourcei(s[0], AL_SOURCE_RELATIVE, AL_TRUE);
  d.Sourcei(s[1], AL_LOOPING, AL_TRUE);
  d.Sourcef(s[1], AL_GAIN, 0.25f);
  d.Source3f(s[2], AL_POSITION, 1, 2, 3);
  d.SourceStop(s[2]);
  d.SourcePause(s[0]);
  d.Listener3f(AL_POSITION, 4, 5, 6);
  const float orientation[6] = {0, 0, 1, 0, 1, 0};
  d.Listenerfv(AL_ORIENTATION, orientation);
  d.DistanceModel(AL_LINEAR_DISTANCE);
  EXPECT_EQ(d.GetError(), AL_NO_ERROR);
  EXPECT_EQ(d.GetSourcei(s[0], AL_SOURCE_STATE), AL_INITIAL) << "pausing a source that never played does nothing";
  EXPECT_EQ(d.GetSourcei(s[2], AL_SOURCE_STATE), AL_INITIAL) << "nor does stopping it";
  EXPECT_EQ(d.GetSourcei(s[1], AL_LOOPING), AL_TRUE);
  EXPECT_EQ(d.GetSourcei(s[1], AL_BUFFERS_QUEUED), 0);
  d.Sourcei(s[2] + 100, AL_LOOPING, AL_TRUE);
  EXPECT_EQ(d.GetError(), AL_INVALID_NAME) << "an unknown source is refused as OpenAL refuses it";
  EXPECT_EQ(d.GetError(), AL_NO_ERROR);
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  EXPECT_TRUE(d.HasContext());

  uint32_t buffer = 0;
  d.GenBuffers(1, &buffer);
  ASSERT_NE(alcGetCurrentContext(), nullptr);
  EXPECT_TRUE(d.IsBuffer(buffer));
  EXPECT_EQ(d.GetSourcei(s[0], AL_SOURCE_RELATIVE), AL_TRUE);
  EXPECT_EQ(d.GetSourcei(s[1], AL_LOOPING), AL_TRUE);
  EXPECT_EQ(d.GetSourcei(s[2], AL_SOURCE_STATE), AL_INITIAL);
  ALfloat x = 0, y = 0, z = 0;
  alGetListener3f(AL_POSITION, &x, &y, &z);
  EXPECT_EQ(x + y + z, 15.0f);
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE);
  const int16_t silence[64] = {};
  d.BufferData(buffer, AL_FORMAT_MONO16, silence, sizeof silence, 22050);
  d.Sourcei(s[1], AL_BUFFER, static_cast<int>(buffer));
  d.SourcePlay(s[1]);
  EXPECT_EQ(d.GetSourcei(s[1], AL_SOURCE_STATE), AL_PLAYING);
  uint32_t more = 0;
  d.GenSources(1, &more);
  EXPECT_EQ(d.GetSourcei(more, AL_SOURCE_STATE), AL_INITIAL);
  EXPECT_EQ(d.GetError(), AL_NO_ERROR);
  d.SourceStop(s[1]);
  d.Sourcei(s[1], AL_BUFFER, 0);
  d.DeleteSources(3, s);
  d.DeleteSources(1, &more);
  d.DeleteBuffers(1, &buffer);
  EXPECT_EQ(d.GetError(), AL_NO_ERROR);
  d.Close();
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  EXPECT_FALSE(d.HasContext());
}

// A game with sounds has the context made ahead, and the sources it made meanwhile carry over.
TEST(AudioDeviceLazy, PrepareAheadMakesTheContextWithoutASound) {
  Audio_SetDevice(nullptr);
  IAudioDevice& d = Audio_Device();
  d.OpenAhead();
  d.PrepareAhead();
  ASSERT_TRUE(d.Open());
  uint32_t s = 0;
  d.GenSources(1, &s);
  d.Sourcei(s, AL_LOOPING, AL_TRUE);
  for (int i = 0; i < 200 && !alcGetCurrentContext(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(alcGetCurrentContext(), nullptr);
  EXPECT_EQ(d.GetSourcei(s, AL_LOOPING), AL_TRUE);
  d.DeleteSources(1, &s);
  EXPECT_EQ(d.GetError(), AL_NO_ERROR);
  d.Close();
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

}  // namespace
