// Room and game commands, the screen save's PNG writer, and the room transition settings.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/code/Code_Error.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/app/Kestrun.h"
#include "app/frame/FrameTestSupport.h"
#include "support/TestSupport.h"

namespace {

using frametest::FrameTest;
using frametest::Room;

// The three rooms are played in an order that differs from their index order, so a command that
// mixes up a room's index with its place in the order gives a visibly wrong answer. The commands
// under test store a room change code, and the change itself happens when a frame runs. The tests
// therefore read the code straight after a command and the current room only after Frames(1).
class RoomCommandTest : public FrameTest {
 protected:
  // Rooms 0, 1, 2 played in the order 2, 0, 1.
  void SetUp() override {
    FrameTest::SetUp();
    game.objects.push_back(frametest::Obj("thing", {}));
    for (const char* name : {"r0", "r1", "r2"}) game.rooms.push_back(Room(name, {}));
    game.roomOrder = {2, 0, 1};
    ASSERT_TRUE(Start());
    ASSERT_EQ(Room_GetCurrentIndex(), 2);
  }
  // Turns a null message into an empty string, because building a std::string from a null pointer
  // is undefined.
  static std::string LastError() { return Error_LastShown() ? Error_LastShown() : ""; }
};

TEST_F(RoomCommandTest, GotoSetsTheCodeAndClearsTheTransition) {
  // A non-zero kind is planted first, so that the zero read back later can only come from the
  // command.
  Globals_Run().transitionKind = 7;
  Command_RoomGoto(1);
  EXPECT_EQ(Run_GetRoomChange(), 1);
  EXPECT_EQ(Globals_Run().transitionKind, 0);
  Frames(1);
  EXPECT_EQ(Room_GetCurrentIndex(), 1);
  // Room 1 is third in the order 2, 0, 1, so the previous room is index 0. No frame runs
  // afterwards, and the current room stays 1.
  Command_RoomGotoPrevious();
  EXPECT_EQ(Run_GetRoomChange(), 0);
  Globals_Run().transitionKind = 3;
  Command_RoomRestart();
  // A restart is stored as a change to the current room, so the code is 1 and replaces the pending
  // 0.
  EXPECT_EQ(Run_GetRoomChange(), 1);
  EXPECT_EQ(Globals_Run().transitionKind, 0);
  Command_GameRestart();
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeRestart);
  Command_GameEnd();
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeEndGame);
  // Drops the pending end-game code so that it isn't left for whatever runs after this test.
  Run_SetRoomChange(kRoomChangeNone);
}

TEST_F(RoomCommandTest, NextFromTheLastRoomIsFatal) {
  Command_RoomGoto(1);
  Frames(1);
  // Room 1 is last in play order although index 2 exists, so going by the index would wrongly find
  // a next room.
  Command_RoomGotoNext();
  EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
  EXPECT_NE(LastError().find("Moving to next room after the last room."), std::string::npos);
  // The quit code takes effect in the next frame, which is what clears runFlag.
  Frames(1);
  EXPECT_EQ(Runner_Settings().runFlag, 0);
}

TEST_F(RoomCommandTest, PreviousFromTheFirstRoomAndMissingRoomsAreFatal) {
  struct Case {
    void (*command)();
    const char* message;
  };
  // The game starts in room 2, the first in play order, so going back fails without moving first.
  // Index 9 fails because only 0 to 2 exist.
  for (Case k : {Case{Command_RoomGotoPrevious, "Moving to previous room before the first room."},
                 Case{[] { Command_RoomGoto(9); }, "Unexisting room number: 9"}}) {
    // Both the error and the code are reset, so the second case can't pass on what the first one
    // left behind.
    Error_FreeState();
    Run_SetRoomChange(kRoomChangeNone);
    k.command();
    EXPECT_EQ(Run_GetRoomChange(), kRoomChangeQuit);
    EXPECT_NE(LastError().find(k.message), std::string::npos) << LastError();
  }
  Run_SetRoomChange(kRoomChangeNone);
  ProcessMessages();
}

TEST_F(RoomCommandTest, ScreenSaveNeedsANameAndANonEmptyScreen) {
  Command_ScreenSave("");
  EXPECT_NE(LastError().find("Trying to save screen to empty image file name."), std::string::npos);
  // Without this the message from the empty name would still be there and the null check below
  // would fail.
  Error_FreeState();
  // Nothing can be read back without a device: nothing is written and nothing is reported.
  Command_ScreenSave("shot.png");
  EXPECT_EQ(Error_LastShown(), nullptr);
  // Bytes 0 and 2 of each pixel trade places while green and alpha stay: 0x80FF0000 becomes
  // 0x800000FF.
  uint32_t pixels[2] = {0xFF0000FFu, 0x80FF0000u};
  GR_SwapRedBlue(pixels, 2, 1);
  EXPECT_EQ(pixels[0], 0xFFFF0000u);
  EXPECT_EQ(pixels[1], 0x800000FFu);
}

// Reads a PNG file into RGBA bytes; empty when it cannot be read.
std::vector<uint8_t> readPng(const std::string& path, uint32_t* width, uint32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format must be set before PNG_IMAGE_SIZE is used, since the size depends on it: four bytes
  // per pixel here.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  // The sizes are written only after a full read, so on failure the caller keeps its own starting
  // values.
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
  *width = image.width;
  *height = image.height;
  return out;
}

TEST(PngWriter, WritesRgbaRowsIntoTheSaveArea) {
  TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because a later setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  std::string base = std::filesystem::canonical(dir.path()).string();
  setenv("XDG_DATA_HOME", (base + "/xdg").c_str(), 1);
  Runner_SetSaveFolder("KestrunPngTest", false);
  // The save area is fixed by the first call in the process; whatever it is, the test cleans up after itself.
  std::string area = GetSaveDirectory();
  // Red, green / blue, half-transparent white (bytes R, G, B, A in memory).
  const uint8_t bytes[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  uint32_t pixels[4];
  // Copying the bytes keeps R, G, B, A in memory order on any byte order, which integer literals
  // would not.
  std::memcpy(pixels, bytes, sizeof pixels);
  write_png_file("shots/frame.png", pixels, 2, 2);
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> read = readPng(area + "shots/frame.png", &w, &h);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 2u);
  // An exact match shows that channels and rows keep their order and that white at alpha 128 isn't
  // premultiplied.
  EXPECT_EQ(read, std::vector<uint8_t>(bytes, bytes + 16));
  // Nothing to write: nothing happens.
  write_png_file("empty.png", pixels, 0, 2);
  EXPECT_FALSE(std::filesystem::exists(area + "empty.png"));
  // With an error code remove_all reports failure without throwing, so the environment is still
  // restored below.
  std::error_code ec;
  std::filesystem::remove_all(area + "shots", ec);
  // A variable that was unset must be removed again, as an empty value is not the same thing.
  if (old) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST(Transitions, StepsHaveAFloorOfOne) {
  for (auto [given, want] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{12, 12}}) {
    Transition_SetSteps(given);
    EXPECT_EQ(Transition_GetSteps(), want);
  }
  Transition_Free();
  EXPECT_EQ(Transition_GetSteps(), 1);
}

// Kinds 1 to 21 exist. Registering 22 stores an entry but doesn't make it count as an existing
// kind.
TEST(Transitions, OnlyTheBuiltInKindsExist) {
  EXPECT_TRUE(TransFunctionExists(1));
  EXPECT_TRUE(TransFunctionExists(21));
  EXPECT_FALSE(TransFunctionExists(22));
  EXPECT_FALSE(TransFunctionExists(0));
  Transition_Register(22, "my_transition", 100000);
  EXPECT_FALSE(TransFunctionExists(22));
  Transition_Free();
}

TEST(Transitions, RegisterGrowsBothArraysAndIgnoresKindsOutOfRange) {
  Transition_Register(5, "fade", 100003);
  // Registering kind 5 leaves 1005 slots, so 1004 is the last valid index and is among the
  // untouched ones checked below.
  EXPECT_EQ(Transition_Capacity(), 1005);
  for (int32_t kind : {0, 4, 6, 1004}) {
    EXPECT_EQ(Transition_GetFunction(kind), -1);
    EXPECT_EQ(Transition_GetName(kind), nullptr);
  }
  EXPECT_EQ(Transition_GetFunction(5), 100003);
  EXPECT_STREQ(Transition_GetName(5), "fade");
  Transition_Register(5, "a_longer_name", 100004);
  EXPECT_STREQ(Transition_GetName(5), "a_longer_name");
  // A null name replaces the old one, so the lookup gives null again.
  Transition_Register(5, nullptr, 100005);
  EXPECT_EQ(Transition_GetName(5), nullptr);
  // None of these kinds may change the capacity, not even 1000000, which lies far past the end.
  for (int32_t kind : {0, -3, 1000000}) Transition_Register(kind, "x", 1);
  EXPECT_EQ(Transition_Capacity(), 1005);
  // A name that resolves to no function stores nothing.
  EXPECT_FALSE(Transition_Define(7, "no_such_script"));
  EXPECT_EQ(Transition_GetFunction(7), -1);
  Transition_Free();
  EXPECT_EQ(Transition_Capacity(), 0);
}

}  // namespace
