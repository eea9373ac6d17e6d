// Scripts play a WAV sound and Ogg streams (mono and stereo, looped and not) in the runner over OpenAL
// Soft's wave back end, which writes the mix to a WAV file: the mix must be long enough and not silent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "run/sound/OggFixtures.h"
#include "run/sound/SoundTestSupport.h"
#include "support/TestSupport.h"

namespace {

// Builds a small game with three sounds, runs it in a child process whose OpenAL output goes to a
// WAV file, and checks both what the scripts printed and what was mixed. The environment and a
// configuration file steer the child's sound library. Printed results come back as marked lines in
// its output, and the mix is read from the file once the child has ended.
struct Mix {
  bool found = false;
  double seconds = 0;
  bool audible = false;
};

// Walks the RIFF chunks from byte 12, taking the rate and frame size from the format chunk and
// stopping at the data chunk. A data chunk that comes before the format leaves found false, as
// does a file that is missing or too short.
Mix readMix(const std::string& path) {
  Mix m;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return m;
  uint32_t rate = 0, blockAlign = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t n;
    std::memcpy(&n, &b[at + 4], 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && at + 24 <= b.size()) {
      std::memcpy(&rate, &b[at + 12], 4);
      blockAlign = static_cast<uint32_t>(b[at + 20] | b[at + 21] << 8);
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      size_t left = b.size() - at - 8;
      // A size of zero or one larger than the file is replaced by the bytes really present, so a
      // header whose size was not filled in can still be measured.
      if (n == 0 || n > left) n = static_cast<uint32_t>(left);
      m.found = rate > 0 && blockAlign > 0;
      // With 4-byte frames at 44100 a second, 88200 bytes are 22050 frames, or 0.5 seconds.
      if (m.found) m.seconds = static_cast<double>(n / blockAlign) / rate;
      for (size_t i = 0; i < n && !m.audible; ++i) m.audible = b[at + 8 + i] != 0;
      return m;
    }
    at += 8 + static_cast<size_t>(n);
  }
  return m;
}

std::string printedLines(const std::string& out) {
  std::string lines;
  size_t at = 0;
  while ((at = out.find("OUT:", at)) != std::string::npos) {
    size_t end = out.find('\n', at);
    lines += out.substr(at + 4, end - at - 4) + "\n";
    at = end;
  }
  return lines;
}

TEST(WaveMix, ScriptsPlayWavAndOggIntoTheMix) {
  const char* runner = std::getenv("RUNNER");
  if (!runner || !*runner) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription g;
  g.header.displayName = "wave_mix_test";
  g.options.newAudio = true;
  // 11025 frames at 22050 a second last 0.5 seconds, which is the least length asked of the mix
  // below.
  g.sounds.push_back(soundtest::Sound("snd_tone", soundtest::Wav(22050, 1, 11025, 12000)));
  g.sounds.push_back(
      soundtest::Sound("snd_mono", std::vector<uint8_t>(kMonoOgg, kMonoOgg + sizeof kMonoOgg), ".ogg", 102));
  g.sounds.push_back(
      soundtest::Sound("snd_stereo", std::vector<uint8_t>(kStereoOgg, kStereoOgg + sizeof kStereoOgg), ".ogg", 102));
  ObjectDesc o;
  o.name = "obj_player";
  o.events.push_back(EventDesc{0, 0,
                               {"global.frames = 0;"
                                "a = audio_play_sound(snd_tone, 1, false);"
                                "b = audio_play_sound(snd_mono, 1, false);"
                                "c = audio_play_sound(snd_stereo, 1, true);"
                                "show_debug_message(\"OUT:\" + string(a) + \" \" + string(b) + \" \" + string(c) + \" \""
                                " + string(audio_system()));",
                                -1}});
  // On its 20th run this script prints 1 for the looped stereo stream, still playing, and 0 for
  // the mono stream, which has ended by then.
  o.events.push_back(EventDesc{3, 0,
                               {"global.frames += 1;"
                                "if (global.frames == 20) show_debug_message(\"OUT:\" + string(audio_is_playing(c))"
                                " + \" \" + string(audio_is_playing(b)));"
                                "if (global.frames >= 24) game_end();",
                                -1}});
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room_main";
  InstanceDesc i;
  i.object = 0;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  WriteFileText(dir.file("alsoft.conf"), "[general]\ndrivers=wave\n[wave]\nfile=" + dir.file("mix.wav") + "\n");
  // The child inherits this process's environment. The old values are put back before the first
  // assertion on the result, since a failed one returns at once and would leave the changes to
  // later tests.
  std::string oldDrivers = std::getenv("ALSOFT_DRIVERS") ? std::getenv("ALSOFT_DRIVERS") : "";
  setenv("ALSOFT_DRIVERS", "wave", 1);
  setenv("ALSOFT_CONF", dir.file("alsoft.conf").c_str(), 1);
  // The sanitizer's stack walk on free inside the sound library can deadlock against the software GL
  // compiler registering its frames; the child records no allocation stacks.
  std::string oldAsan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (oldAsan + (oldAsan.empty() ? "" : ":") + "malloc_context_size=0").c_str(), 1);
  ProcessResult run = RunProgram(runner, {"-game", dir.file("game.win")}, dir.path());
  setenv("ALSOFT_DRIVERS", oldDrivers.c_str(), 1);
  unsetenv("ALSOFT_CONF");
  setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // Voice ids count up from 200001 in the order of the play calls; the closing 1 is audio_system()
  // for a game on the new audio engine.
  EXPECT_EQ(printedLines(run.out), "200001 200002 200003 1\n1 0\n") << run.out;
  Mix mix = readMix(dir.file("mix.wav"));
  ASSERT_TRUE(mix.found) << run.out;
  EXPECT_GE(mix.seconds, 0.5);
  EXPECT_TRUE(mix.audible);
}

}  // namespace
