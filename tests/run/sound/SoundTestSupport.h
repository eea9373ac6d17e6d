// The sound tests' fixture: a written game whose sounds are loaded and prepared by the loader's own
// steps, over the fake device (or OpenAL when a test asks for it).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Audio_Internal.h"
#include "engine/audio/Audio_Services.h"
#include "engine/audio/Sound_Legacy.h"
#include "run/sound/FakeAudioDevice.h"
#include "support/SaveAreaFixture.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace soundtest {

// A 16-bit PCM WAV file image of a sine tone.
inline std::vector<uint8_t> Wav(int rate, int channels, int frames, int amplitude = 8000) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  uint32_t data = static_cast<uint32_t>(frames * channels * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  u32(36 + data);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(data);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      u16(static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(i * 0.2 + c))));
  return out;
}

inline SoundDesc Sound(const std::string& name, std::vector<uint8_t> data, const std::string& ext = ".wav",
                       int32_t kind = -1, float volume = 1.0f) {
  SoundDesc s;
  s.name = name;
  s.data = std::move(data);
  s.extension = ext;
  s.kind = kind;
  s.volume = volume;
  return s;
}

class SoundFixture : public testing::Test {
 protected:
  void SetUp() override {
    SaveAreaRoot();
    GetSaveDirectory();  // the save area is fixed before any game names its own
    Audio_SetDevice(&fake);
    Loader_SetExitOnFailure(false);
    Runner_Settings().noAudio = 0;
  }
  void TearDown() override {
    SoundHardware::Quit();
    Sound_DeleteAll();
    Audio_SetDevice(nullptr);
    Runner_UnloadGame();
    Loader_SetResolvers(nullptr, nullptr);
    Loader_SetExitOnFailure(true);
    Option_Free();
    Audio_SetAudioOff(false);
    Audio_SetNewAudio(false);
    Runner_Settings().noAudio = 0;
  }
  // Writes the game, loads it with both loader passes and runs the sound preparation step.
  bool load(GameDescription& g) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!DataFile_Write(g, &bytes, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    Runner_SetGameData(bytes.data(), bytes.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    bool ok = LoadGameData() && Loader_LastError().empty();
    EXPECT_TRUE(ok) << Loader_LastError();
    return ok && Sound_PrepareAll();
  }
  // A game on the audio engine (newAudio) or on the older system with these sounds.
  bool loadSounds(std::vector<SoundDesc> sounds, bool newAudio = true) {
    GameDescription g;
    g.options.newAudio = newAudio;
    for (SoundDesc& s : sounds) g.sounds.push_back(std::move(s));
    return load(g);
  }
  uint32_t sourceOf(int32_t voiceId) {
    CAudioVoice* v = Audio_FindVoice(voiceId);
    return v ? Audio_SourceName(v->sourceIndex) : 0;
  }
  FakeAudioDevice fake;
};

}  // namespace soundtest
