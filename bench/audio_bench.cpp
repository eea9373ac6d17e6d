// The audio engine on OpenAL Soft (its null back end unless ALSOFT_DRIVERS says otherwise): 200
// overlapping short sounds played at rising and falling priorities over the 127 voices, with emitters
// and fades, and the engine's per-frame update. Prints the time per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Audio_Services.h"
#include "tools/DataFile/DataFileModel.h"
#include "engine/app/Kestrun.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

// Measures the engine's sound update under load, with sounds made in memory. A generated 16-bit
// mono wave becomes four sounds of a data file, which is written, loaded and prepared like a
// game's. The first benchmark does that loading, and the second plays the same sounds, so they are
// registered in that order.
std::vector<uint8_t> shortWav() {
  const int frames = 2205;
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // header, then 4410 of samples, 4446 in all.
  u32(36 + frames * 2);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  // Bytes per second: 22050 frames of 2 bytes.
  u32(44100);
  u16(2);
  u16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(frames * 2);
  // Goes through int16_t because converting a negative double straight to an unsigned type is
  // undefined; -8000 is stored as 0xE0C0.
  for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
  return out;
}

bool loadGame() {
  GameDescription g;
  g.options.newAudio = true;
  for (int i = 0; i < 4; ++i) {
    SoundDesc s;
    s.name = "snd_" + std::to_string(i);
    s.data = shortWav();
    g.sounds.push_back(s);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!DataFile_Write(g, &bytes, &error)) return false;
  Runner_InstallHooks();
  Runner_SetGameData(bytes.data(), bytes.size());
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  return LoadGameData() && Sound_PrepareAll() && Audio_System() == 1;
}

void BM_AudioFrameWith200Plays(benchmark::State& state) {
  // The library may call this function several times while choosing an iteration count; the static
  // keeps the load to one.
  static bool loaded = loadGame();
  if (!loaded) {
    state.SkipWithError("the game did not load with audio");
    return;
  }
  int32_t emitters[8];
  for (int32_t& e : emitters) e = Audio_CreateEmitter();
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      // In frame 0 the plays get 0, 7, 14 up to 49, then 6. As 7 and 50 share no factor, 200 plays
      // use each priority four times.
      double priority = (i * 7 + frame) % 50;
      int32_t id = (i % 3 == 0) ? Audio_PlaySound(emitters[i % 8], i % 4, false, priority)
                                : Audio_PlaySimpleSound(i % 4, priority, false);
      if (i % 10 == 0) Audio_SetSoundGain(id, 0.0f, 500);
    }
    for (int32_t e : emitters) Audio_SetEmitterPosition(e, static_cast<float>(frame % 100), 0, 0);
    Sound_Tick();
    ++frame;
  }
  state.SetLabel("one frame: 200 plays and the update");
}
BENCHMARK(BM_AudioFrameWith200Plays)->Unit(benchmark::kMicrosecond);

void BM_AudioTickOnly(benchmark::State& state) {
  // Started outside the timed loop, so only the update is measured.
  for (int i = 0; i < 127; ++i) Audio_PlaySimpleSound(i % 4, 1, true);
  for (auto _ : state) Sound_Tick();
  state.SetLabel("the update with every voice busy");
}
BENCHMARK(BM_AudioTickOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a driver the caller has already chosen.
  setenv("ALSOFT_DRIVERS", "null", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  SoundHardware::Quit();
  Sound_DeleteAll();
  return 0;
}
