// Ogg Vorbis: whole decoding to exact sizes, lengths, the in-memory reader, and the streaming threads
// over the fake device, whose queued buffers drain at once so a stream's every byte can be counted.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/Audio_Ogg_Internal.h"
#include "support/CaptureConsole.h"
#include "support/SaveAreaFixture.h"
#include "run/sound/OggFixtures.h"
#include "run/sound/SoundTestSupport.h"

namespace {

using soundtest::Sound;

// Exercises the two ways Ogg data is played: decoded whole into one buffer at load, or decoded
// piece by piece by worker threads that queue buffers on a source. The fixture loads three clips
// under each kind, so assets 0 to 2 are decoded at load and 3 to 5 are streamed. A streaming test
// starts a voice, notes its source while the voice exists, then ticks the engine until the voice
// is released. What reached the source is then read from the fake device's counters.
std::vector<uint8_t> bytesOf(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

class OggStream : public soundtest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    fake.drain = true;
    // Tests name assets by their place in this list: asset 4 is the streamed stereo clip, asset 5
    // the streamed three-channel one.
    ASSERT_TRUE(loadSounds({
        Sound("mono_load", bytesOf(kMonoOgg, sizeof kMonoOgg), ".ogg", 103),
        Sound("stereo_load", bytesOf(kStereoOgg, sizeof kStereoOgg), ".ogg", 103),
        Sound("tri_load", bytesOf(kThreeChannelOgg, sizeof kThreeChannelOgg), ".ogg", 103),
        Sound("mono", bytesOf(kMonoOgg, sizeof kMonoOgg), ".ogg", 102),
        Sound("stereo", bytesOf(kStereoOgg, sizeof kStereoOgg), ".ogg", 102),
        Sound("tri", bytesOf(kThreeChannelOgg, sizeof kThreeChannelOgg), ".ogg", 102),
    }));
  }
  // Ticks until the voice is released (or about two seconds pass).
  bool waitReleased(int32_t voiceId) {
    for (int i = 0; i < 400; ++i) {
      Audio_Tick();
      // An id without a voice counts as released on the first pass, so true does not prove that a
      // sound was ever started.
      if (!Audio_FindVoice(voiceId)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(OggStream, DecompressOnLoadGivesExactSizes) {
  FakeAudioDevice::Buffer mono = fake.buffer(static_cast<uint32_t>(Audio_GetAsset(0)->buffer));
  // 2000 mono frames of 2 bytes make 4000 bytes; at 8000 frames a second that is the 0.25 seconds
  // expected below.
  EXPECT_EQ(mono.size, 2000 * 2);
  EXPECT_EQ(mono.format, AL_FORMAT_MONO16);
  EXPECT_EQ(mono.frequency, 8000);
  FakeAudioDevice::Buffer stereo = fake.buffer(static_cast<uint32_t>(Audio_GetAsset(1)->buffer));
  EXPECT_EQ(stereo.size, 4410 * 4);
  EXPECT_EQ(stereo.format, AL_FORMAT_STEREO16);
  EXPECT_NEAR(Audio_GetSoundLength(0), 0.25, 1e-6);
  EXPECT_NEAR(Audio_GetSoundLength(1), 0.4, 1e-6);
  // Assets 3 and 4 hold the same clips as 0 and 1 under the streaming kind, so their lengths must
  // agree without a whole decoded buffer.
  EXPECT_NEAR(Audio_GetSoundLength(3), 0.25, 1e-6);
  EXPECT_NEAR(Audio_GetSoundLength(4), 0.4, 1e-6);
}

// Streams wider than stereo are refused with a message instead of being decoded with the stereo frame.
TEST_F(OggStream, WiderStreamsAreRefusedWithAMessage) {
  EXPECT_EQ(Audio_GetAsset(2)->buffer, 0);
  // Capturing starts after the fixture's load, so the message looked for below must come from
  // playing asset 5, not from loading asset 2.
  CapturedLog log;
  int32_t v = Audio_PlaySimpleSound(5, 1, false);
  ASSERT_TRUE(waitReleased(v));
  bool found = false;
  for (const std::string& l : log.lines)
    found = found || l.find("Ogg stream tri.ogg has 3 channels: only mono and stereo sounds are played") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(OggStream, StreamsQueueEveryDecodedByteAndEnd) {
  struct Case {
    int32_t asset;
    int64_t bytes;
  } cases[] = {{3, 2000 * 2}, {4, 4410 * 4}};
  for (const Case& c : cases) {
    int32_t v = Audio_PlaySimpleSound(c.asset, 1, false);
    ASSERT_GE(v, 200001);
    // The source is looked up before any tick can release the voice; afterwards sourceOf would
    // give 0.
    uint32_t source = sourceOf(v);
    // The second case may be given the source the first one used, so only the growth of the count
    // is compared.
    int64_t before = fake.source(source).queuedBytes;
    EXPECT_TRUE(Audio_IsPlaying(v));
    ASSERT_TRUE(waitReleased(v)) << c.asset;
    EXPECT_EQ(fake.source(source).queuedBytes - before, c.bytes) << c.asset;
    EXPECT_EQ(fake.source(source).looping, AL_FALSE);
  }
}

// A streamed sound plays from its own file in the game folder, found when it first plays.
TEST_F(OggStream, StreamedSoundsPlayFromTheirFile) {
  SaveAreaFolders folders;
  folders.Enter();
  // Drops the fixture's six sounds. Only the base SetUp runs again, so the two sounds loaded below
  // become assets 0 and 1.
  TearDown();
  SoundFixture::SetUp();
  fake.drain = true;
  // The file is looked up by sound name plus extension, here tune and .ogg; the sound itself
  // carries no data.
  WriteFileText(folders.game + "/tune.ogg", std::string(kStereoOgg, kStereoOgg + sizeof kStereoOgg));
  ASSERT_TRUE(loadSounds({Sound("tune", {}, ".ogg", 100), Sound("gone", {}, ".ogg", 100)}));
  EXPECT_EQ(Audio_GetType(0), 1);
  EXPECT_NEAR(Audio_GetSoundLength(0), 0.4, 1e-6);
  int32_t v = Audio_PlaySimpleSound(0, 1, false);
  uint32_t source = sourceOf(v);
  ASSERT_TRUE(waitReleased(v));
  EXPECT_EQ(fake.source(source).queuedBytes, 4410 * 4);
  // No file was written for the second sound, and its length is 0 rather than an error.
  EXPECT_EQ(Audio_GetSoundLength(1), 0.0);
  folders.Leave();
}

TEST_F(OggStream, LoopedStreamsRewindAndGoOn) {
  int32_t v = Audio_PlaySimpleSound(3, 1, true);
  uint32_t source = sourceOf(v);
  // One pass of the mono clip queues 4000 bytes, so 12000 bytes need at least two rewinds. The
  // loop gives up after about half a second, hence the check repeated after it.
  for (int i = 0; i < 100 && fake.source(source).queuedBytes < 3 * 4000; ++i) {
    Audio_Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(fake.source(source).queuedBytes, 3 * 4000);
  EXPECT_TRUE(Audio_IsPlaying(v));
  Audio_StopSound(v);
  // The voice stays until the worker has stopped its channel.
  EXPECT_NE(Audio_FindVoice(v), nullptr);
  ASSERT_TRUE(waitReleased(v));
  EXPECT_EQ(fake.source(source).state, AL_STOPPED);
}

TEST_F(OggStream, SourcesMapToThreadsAndChannels) {
  COggAudio& ogg = Audio_Engine().ogg;
  int32_t channel = -1;
  // Sources are dealt out over four threads: source 5 goes to thread 5 % 4 = 1, channel 5 / 4 = 1,
  // and source 9 to the same thread, channel 2.
  COggThread* t = ogg.GetThreadForSource(5, &channel);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, ogg.Thread(1));
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(t->Channel(1)->sourceIndex, 5);
  EXPECT_EQ(ogg.GetThreadForSource(9, &channel), t);
  EXPECT_EQ(channel, 2);
  EXPECT_EQ(ogg.ChannelCount(), 128);
  EXPECT_EQ(t->ChannelCount(), 32);
  // Four threads of 32 channels cover sources 0 to 127, so 128 is the first one refused.
  EXPECT_EQ(ogg.GetThreadForSource(128, &channel), nullptr);
  EXPECT_FALSE(ogg.Thread(0)->Running());
}

TEST_F(OggStream, TheMemoryReaderStaysInsideTheAsset) {
  // The callbacks take the channel as their data source; the asset is the only field set here.
  SOggChannel c;
  CAudioAsset* a = Audio_GetAsset(3);
  c.asset = a;
  ov_callbacks cb = Ogg_MemCallbacks();
  char buf[16];
  EXPECT_EQ(cb.seek_func(&c, 10, 0), 0);
  EXPECT_EQ(cb.tell_func(&c), 10);
  // From 10, a step of -20 would land at -10: the seek fails, yet the position moves to the
  // nearest end, 0.
  EXPECT_EQ(cb.seek_func(&c, -20, 1), -1);
  EXPECT_EQ(cb.tell_func(&c), 0);
  EXPECT_EQ(cb.seek_func(&c, 0, 2), 0);
  EXPECT_EQ(cb.tell_func(&c), static_cast<long>(a->oggLength));
  EXPECT_EQ(cb.read_func(buf, 1, sizeof buf, &c), 0u);
  // Past the end the rule is the same: the call fails and the position stops at the asset's
  // length.
  EXPECT_EQ(cb.seek_func(&c, static_cast<int64_t>(a->oggLength) + 5, 0), -1);
  EXPECT_EQ(cb.tell_func(&c), static_cast<long>(a->oggLength));
  EXPECT_EQ(cb.seek_func(&c, 4, 0), 0);
  // Two items of 4 bytes give 8: the result counts bytes, where fread would count items.
  EXPECT_EQ(cb.read_func(buf, 4, 2, &c), 8u);
  EXPECT_EQ(std::memcmp(buf, kMonoOgg + 4, 8), 0);
  EXPECT_EQ(cb.seek_func(&c, 0, 3), -1);
  EXPECT_EQ(cb.close_func(&c), 0);
}

TEST_F(OggStream, DamagedOggDataIsReportedAndSilent) {
  TearDown();
  SoundFixture::SetUp();
  std::vector<uint8_t> damaged = bytesOf(kMonoOgg, sizeof kMonoOgg);
  damaged.resize(200);
  // Capturing must start before the load, because the first sound is decoded there and reports its
  // failure then. The second reports only when it is played.
  CapturedLog log;
  ASSERT_TRUE(loadSounds({Sound("cut", damaged, ".ogg", 103), Sound("cut2", damaged, ".ogg", 102)}));
  EXPECT_EQ(Audio_GetAsset(0)->buffer, 0);
  int32_t v = Audio_PlaySimpleSound(1, 1, false);
  // A stream that cannot be opened must still give up its voice.
  ASSERT_TRUE(waitReleased(v));
  bool opened = false, streamed = false;
  for (const std::string& l : log.lines) {
    opened = opened || l.find("opening ogg stream for cut.ogg") != std::string::npos;
    streamed = streamed || l.find("ov_open_callbacks error") != std::string::npos;
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(streamed);
  EXPECT_EQ(Audio_GetSoundLength(1), 0.0);
}

}  // namespace
