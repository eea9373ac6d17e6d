// CD audio and raw media commands: the commands each operation sends to a disc model, and the answers
// of this machine, which has no CD drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/CD_Audio.h"
#include "Host/Media/Media.h"

namespace {

// A drive with a 12-track disc whose answers a test sets.
struct Disc {
  // When false, the drive says that no medium is present, while the other queries would still be
  // answered.
  bool present = true;
  std::string mode = "playing";
  // Track, minute, second and frame, as the tmsf time format writes them: track 3 at 1 min 15 s.
  std::string position = "03:01:15:00";
  // Every command in the order it arrived, queries included, until actions() empties the list.
  std::vector<std::string> sent;
};

// The sender is a plain function with no argument for a test's own data, so it and the tests share
// this one object.
Disc& disc() {
  static Disc d;
  return d;
}

// Stands in for the drive: it records the command, answers the queries it knows and reports
// success for everything. A command without a reply leaves the answer buffer as it was.
int discSend(const char* command, char* answer, size_t size) {
  Disc& d = disc();
  d.sent.push_back(command);
  std::string c = command;
  std::string reply;
  if (c == "status cdaudio media present") reply = d.present ? "true" : "false";
  if (c == "status cdaudio number of tracks") reply = "12";
  if (c == "status cdaudio mode") reply = d.mode;
  if (c == "status cdaudio position") reply = d.position;
  if (c == "status cdaudio length wait") reply = "3600000";
  // Matches any track number, so a length of 0 in a test comes from the caller's own range check
  // and not from here.
  if (c.rfind("status cdaudio length track ", 0) == 0) reply = "241000";
  if (!reply.empty()) std::snprintf(answer, size, "%s", reply.c_str());
  return 0;
}

class CdAudio : public testing::Test {
 protected:
  void SetUp() override {
    // Assigns over the shared disc, so the mode, position and commands of one test do not reach
    // the next.
    disc() = Disc{};
    CD_SetSender(discSend);
  }
  // The sender is global and outlives the fixture. Null puts the machine's own behaviour back,
  // which CdWithoutDrive relies on.
  void TearDown() override { CD_SetSender(nullptr); }
  // The commands sent, without the "open cdaudio" and media-present checks.
  std::vector<std::string> actions() {
    std::vector<std::string> out;
    for (const std::string& c : disc().sent)
      if (c != "open cdaudio" && c != "status cdaudio media present" && c != "status cdaudio number of tracks" &&
          c != "status cdaudio mode" && c != "status cdaudio position")
        out.push_back(c);
    // Clearing here means each call returns only what was sent since the one before.
    disc().sent.clear();
    return out;
  }
};

using Commands = std::vector<std::string>;

TEST_F(CdAudio, PlayRanges) {
  // A range that ends before it starts sets the time format but plays nothing.
  CD_Play(3, 2);
  EXPECT_EQ(actions(), (Commands{"set cdaudio time format tmsf wait"}));
  // Track 0 becomes 1, and since 99 is past the 12 tracks, the command has no end and the disc
  // plays on to its last track.
  CD_Play(0, 99);
  EXPECT_EQ(actions(), (Commands{"set cdaudio time format tmsf wait", "play cdaudio from 1"}));
  // The end is where playing stops, so including track 4 means playing up to the start of track 5.
  CD_Play(2, 4);
  EXPECT_EQ(actions(), (Commands{"set cdaudio time format tmsf wait", "play cdaudio from 2 to 5"}));
  disc().present = false;
  CD_Play(2, 4);
  EXPECT_EQ(actions(), Commands{});
}

TEST_F(CdAudio, QueriesReadTheAnswers) {
  EXPECT_TRUE(CD_Present());
  EXPECT_EQ(CD_Number(), 12);
  EXPECT_TRUE(CD_Playing());
  EXPECT_FALSE(CD_Paused());
  // A stopped disc counts as paused too, not only one whose mode is "paused".
  disc().mode = "stopped";
  EXPECT_TRUE(CD_Paused());
  disc().mode = "Paused";  // answers compare exactly
  EXPECT_FALSE(CD_Paused());
  EXPECT_EQ(CD_Track(), 3);
  EXPECT_EQ(CD_TrackPosition(), 1 * 60000 + 15 * 1000);
  // An answer too short for minutes and seconds still gives the track, and the position falls back
  // to 0.
  disc().position = "3:1";
  EXPECT_EQ(CD_Track(), 3);
  EXPECT_EQ(CD_TrackPosition(), 0);
  EXPECT_EQ(CD_Length(), 3600000);
  // Throws away the commands of the queries above so that the next check sees only its own.
  actions();
  EXPECT_EQ(CD_TrackLength(0), 0);
  EXPECT_EQ(actions(), Commands{});
  // Track 13 is past the end and sends nothing that is kept, so the list below holds only the
  // commands for track 4.
  EXPECT_EQ(CD_TrackLength(13), 0);
  EXPECT_EQ(CD_TrackLength(4), 241000);
  // The length is asked for in milliseconds, and the format then goes back to tmsf, which the
  // other calls read positions in.
  EXPECT_EQ(actions(), (Commands{"set cdaudio time format milliseconds wait", "status cdaudio length track 4",
                                 "set cdaudio time format tmsf wait"}));
}

TEST_F(CdAudio, TrackPositionsAreSentAsText) {
  disc().position = "03:02:00:00";
  // 75500 ms is 75 whole seconds, so 1:15, and the half second is dropped. The track comes from
  // the current position, written without its leading zero.
  CD_SetTrackPosition(75500);
  EXPECT_EQ(actions(), (Commands{"set cdaudio time format tmsf wait", "set cdaudio time format tmsf wait",
                                 "set cdaudio time format tmsf wait", "play cdaudio from 3:1:15",
                                 "set cdaudio time format tmsf"}));
  // While paused, the same call seeks instead of playing, so the disc stays silent.
  disc().mode = "paused";
  CD_SetTrackPosition(75500);
  std::vector<std::string> a = actions();
  // Guards the size() - 2 below, which would wrap round on a shorter list because the size is
  // unsigned.
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[a.size() - 2], "seek cdaudio to 3:1:15");
  // Counts from the start of the disc, so the milliseconds are sent unchanged and no track is
  // worked out.
  CD_SetPosition(5000);
  EXPECT_EQ(actions(), (Commands{"set cdaudio time format milliseconds wait", "seek cdaudio to 5000",
                                 "set cdaudio time format tmsf"}));
  CD_OpenDoor();
  CD_CloseDoor();
  EXPECT_EQ(actions(), (Commands{"set cdaudio door open", "set cdaudio door closed"}));
}

// Without a drive every command fails and nothing is answered.
TEST(CdWithoutDrive, AnswersAsAMachineWithoutOne) {
  CD_SetSender(nullptr);
  EXPECT_FALSE(CD_Present());
  EXPECT_EQ(CD_Number(), 0);
  EXPECT_FALSE(CD_Playing());
  EXPECT_EQ(CD_Track(), 0);
  EXPECT_EQ(CD_Length(), 0);
  CD_Play(1, 3);
  // MCI_Command returns only text, so a failed command looks the same as one without an answer.
  EXPECT_EQ(MCI_Command("status cdaudio mode"), "");
  EXPECT_EQ(MCI_Command(""), "");
  char answer[32] = "untouched";
  // The error depends on the command: opening finds no driver, a query on a device that was never
  // opened names an invalid device, and an unknown verb is not recognized. None of them writes to
  // the buffer.
  EXPECT_EQ(Media_SendString("open cdaudio", answer, sizeof answer), kMediaErrCannotLoadDriver);
  EXPECT_EQ(Media_SendString("status cdaudio mode", answer, sizeof answer), kMediaErrInvalidDeviceName);
  EXPECT_EQ(Media_SendString("frobnicate", answer, sizeof answer), kMediaErrUnrecognizedCommand);
  EXPECT_EQ(Media_SendString("status MediaFile1 mode", answer, sizeof answer), kMediaErrInvalidDeviceName);
  EXPECT_STREQ(answer, "untouched");
  char text[128];
  EXPECT_TRUE(Media_GetErrorString(kMediaErrInvalidDeviceName, text, sizeof text));
  EXPECT_STREQ(text, "The device is not open or is not recognized.");
  // A code without a text returns false.
  EXPECT_FALSE(Media_GetErrorString(1, text, sizeof text));
}

}  // namespace
