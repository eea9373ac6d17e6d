// The "Sound.." built-ins: registration, argument conversions and the messages scripts see.
#include <gtest/gtest.h>

#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"
#include "run/sound/SoundTestSupport.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::TakeError;
using builtintest::Text;
using soundtest::Sound;
using soundtest::Wav;

class SoundBuiltins : public soundtest::SoundFixture {
 protected:
  // Loads a game with a single sound, index 0, and chooses by the flag whether it uses the audio
  // engine or the older system. The dialog handler keeps script errors from opening a dialog, so
  // tests read them through TakeError.
  void loadGame(bool newAudio) {
    ASSERT_TRUE(loadSounds({Sound("snd_a", Wav(8000, 1, 80))}, newAudio));
    Error_SetDialogHandler(builtintest::ignoreErrorDialog);
  }
  void TearDown() override {
    builtintest::ResetErrors();
    SoundFixture::TearDown();
  }
};

// Compares positions relative to sound_play, so built-ins registered ahead of the family do not
// matter, but one added or lost inside it shifts the later offsets.
TEST_F(SoundBuiltins, TheFamilyIsRegisteredInOrder) {
  loadGame(true);
  int32_t first = builtintest::IndexOf("sound_play");
  ASSERT_GE(first, 0);
  EXPECT_EQ(builtintest::IndexOf("audio_sound_length"), first + 78);
  EXPECT_EQ(builtintest::IndexOf("MCI_command"), first + 41);
  EXPECT_EQ(Code_Function_Get(builtintest::IndexOf("audio_play_sound_at"))->argc, 9);
  EXPECT_EQ(Code_Function_Get(builtintest::IndexOf("sound_effect_chorus"))->argc, 8);
}

// The loop argument counts as off when it rounds to 0: 2.5 loops, while 0.5 does not, so a half is
// not rounded up to 1.
TEST_F(SoundBuiltins, PlaySoundRoundsItsLoopArgumentAndChecksKinds) {
  loadGame(true);
  Call looped("audio_play_sound", {Real(0), Real(10), Real(2.5)});
  // Playing returns the handle of the new voice, not the sound index; the next successful call
  // gets 200002.
  EXPECT_EQ(looped.real(), 200001);
  EXPECT_EQ(fake.source(sourceOf(200001)).looping, AL_TRUE);
  Call once("audio_play_sound", {Real(0), Real(10), Real(0.5)});
  EXPECT_EQ(fake.source(sourceOf(200002)).looping, AL_FALSE);
  Call bad("audio_play_sound", {Real(0), Real(10), Text("yes")});
  EXPECT_EQ(bad.real(), -1);
  EXPECT_NE(TakeError().find("Illegal argument type"), std::string::npos);
  CapturedLog log;
  // An unknown sound gives 0 and a log line, whereas an argument of the wrong kind gives -1 and a
  // script error.
  Call missing("audio_play_sound", {Real(4), Real(1), Real(0)});
  EXPECT_EQ(missing.real(), 0);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Error: no sound exists for soundid 4\n");
  // A voice handle is accepted here, and a sound index in the last check of this test.
  EXPECT_EQ(Call("audio_is_playing", {Real(200001)}).real(), 1);
  EXPECT_EQ(Call("audio_exists", {Real(0)}).real(), 1);
  EXPECT_EQ(Call("audio_get_type", {Real(0)}).real(), 0);
  // 80 samples at 8000 per second last 0.01 seconds.
  EXPECT_NEAR(Call("audio_sound_length", {Real(0)}).real(), 0.01, 1e-6);
  Call("audio_stop_all", {});
  EXPECT_EQ(Call("audio_is_playing", {Real(0)}).real(), 0);
}

TEST_F(SoundBuiltins, OlderSoundCallsInAGameOnTheAudioEngine) {
  loadGame(true);
  EXPECT_EQ(Call("audio_system", {}).real(), 1);
  Call("sound_play", {Real(0)});
  EXPECT_EQ(TakeError(), "");
  // Sound 0 exists in this game, yet this older call reports it as missing, while sound_play above
  // stays silent.
  Call("sound_3d_set_sound_cone", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
  EXPECT_NE(TakeError().find("Sound does not exist."), std::string::npos);
}

TEST_F(SoundBuiltins, OlderSoundCallsInAGameOnTheOlderSystem) {
  loadGame(false);
  EXPECT_EQ(Call("audio_system", {}).real(), 0);
  Call("sound_loop", {Real(0)});
  EXPECT_EQ(Call("sound_isplaying", {Real(0)}).real(), 1);
  Call("sound_stop", {Real(0)});
  EXPECT_EQ(Call("sound_isplaying", {Real(0)}).real(), 0);
  // Asking about an unknown sound just answers 0; playing it is what reports an error.
  EXPECT_EQ(Call("sound_isplaying", {Real(7)}).real(), 0);
  EXPECT_EQ(TakeError(), "");
  Call("sound_play", {Real(7)});
  EXPECT_NE(TakeError().find("Sound does not exist."), std::string::npos);
  Call("sound_volume", {Real(0), Real(0.25)});
  EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 0.25);
  Call("sound_global_volume", {Real(0.5)});
  EXPECT_FLOAT_EQ(SoundHardware::MasterVolume(), 0.5f);
  // The audio engine's own call gives its default, -1, in a game on the older system.
  EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1), Real(0)}).real(), -1);
}

TEST_F(SoundBuiltins, NoAudioTurnsEveryGameToTheDefaults) {
  // Set before loading, and it wins over the game's choice of the audio engine: audio_system
  // answers 0 although the game asks for it.
  Runner_Settings().noAudio = 1;
  loadGame(true);
  EXPECT_EQ(Call("audio_system", {}).real(), 0);
  EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1), Real(0)}).real(), -1);
  EXPECT_EQ(Call("audio_emitter_create", {}).real(), -1);
  EXPECT_EQ(Call("audio_sound_length", {Real(0)}).real(), -1);
  Call("sound_play", {Real(0)});
  EXPECT_EQ(TakeError(), "");
}

TEST_F(SoundBuiltins, CdAndMediaAnswersWithoutADrive) {
  loadGame(true);
  EXPECT_EQ(Call("cd_present", {}).real(), 0);
  EXPECT_EQ(Call("cd_number", {}).real(), 0);
  EXPECT_EQ(Call("cd_track_length", {Real(1)}).real(), 0);
  Call answer("MCI_command", {Text("status cdaudio mode")});
  EXPECT_TRUE(answer.kind() == KIND_STRING);
  // An empty text differs from a string without text, which would read as "<no text>".
  EXPECT_EQ(answer.textOrMark(), "");
}

}  // namespace
