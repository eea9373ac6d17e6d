// The steam_* built-ins: their defaults while Steam is off (as on this machine), their argument checks,
// and what reaches a running Steam, played here by a fake set of services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/net/SteamApi/Steam.h"
#include "engine/core/Platform/MemoryManager.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::TakeError;
using builtintest::Text;

struct FakeSteam {
  std::string lastName;
  // A size of -1 cannot come from a write, so it marks that no write has happened yet.
  int32_t lastInt = 0, lastInt2 = 0, lastSize = -1;
  std::string written;
};
FakeSteam gFake;

SteamServices fakeServices() {
  SteamServices s{};
  // The comma expression stores the argument first and then yields 1.0, which makes the lambda
  // return a double.
  s.activateOverlay = [](int32_t d) { return gFake.lastInt = d, 1.0; };
  s.getPersonaName = [] { return "Player One"; };
  s.fileExists = [](const char* n) { return gFake.lastName = n, 1.0; };
  s.fileWrite = [](const char* n, const char* bytes, int32_t size) {
    gFake.lastName = n;
    // Copies by size and not up to a null, so the string shows exactly how many bytes were handed
    // over.
    gFake.written.assign(bytes, static_cast<size_t>(size));
    gFake.lastSize = size;
    return 1.0;
  };
  s.fileRead = [](const char*) {
    // Five letters and the closing null make six bytes. The block passes to the caller and is not
    // freed here.
    char* t = static_cast<char*>(MEM_ALLOC(6));
    std::memcpy(t, "saved", 6);
    return t;
  };
  s.uploadScore = [](const char* n, int32_t score) { return gFake.lastName = n, gFake.lastInt = score, 1.0; };
  // Returns 7 where the other numeric services return 1, so the test can see that the service's
  // own result comes through.
  s.downloadScores = [](const char*, int32_t a, int32_t b) { return gFake.lastInt = a, gFake.lastInt2 = b, 7.0; };
  s.statsReady = [] { return 1.0; };
  return s;
}

class SteamBuiltins : public testing::Test {
 protected:
  void SetUp() override {
    Steam_Reset();
    gFake = FakeSteam{};
    Error_SetDialogHandler(builtintest::ignoreErrorDialog);
    builtintest::ResetErrors();
    InitSteamFunctions();
  }
  void TearDown() override {
    // This also runs after tests that never started Steam or have already shut it down, so a
    // repeated shutdown has to be harmless.
    Steam_Shutdown();
    Steam_Reset();
    builtintest::ResetErrors();
  }
};

TEST_F(SteamBuiltins, WithoutSteamEveryBuiltInGivesItsDefault) {
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_EQ(Call("steam_initialised", {}).real(), 0);
  EXPECT_EQ(Call("steam_stats_ready", {}).real(), -1);
  EXPECT_EQ(Call("steam_file_exists", {Text("save.txt")}).real(), -1);
  EXPECT_EQ(Call("steam_get_persona_name", {}).text(), "");
  EXPECT_EQ(Call("steam_file_read", {Text("save.txt")}).text(), "");
  EXPECT_EQ(TakeError(), "");
}

TEST_F(SteamBuiltins, ArgumentsAreCheckedFirst) {
  // Other built-ins give -1 merely because Steam is off, so it is the error text that shows the
  // argument check ran.
  EXPECT_EQ(Call("steam_file_write", {Text("f"), Real(5), Real(1)}).real(), -1);
  EXPECT_NE(TakeError().find("Illegal argument type"), std::string::npos);
  EXPECT_EQ(Call("steam_upload_score", {Text("board")}).real(), -1);
  EXPECT_NE(TakeError().find("Illegal argument count"), std::string::npos);
}

TEST_F(SteamBuiltins, ARunningSteamGetsTruncatedAndRoundedNumbers) {
  SteamServices services = fakeServices();
  Steam_Start(&services);
  EXPECT_EQ(Call("steam_initialised", {}).real(), 1);
  // The overlay number is truncated, 2.9 to 2, while the score below is rounded, 2.9 to 3.
  EXPECT_EQ(Call("steam_activate_overlay", {Real(2.9)}).real(), 1);
  EXPECT_EQ(gFake.lastInt, 2);
  EXPECT_EQ(Call("steam_upload_score", {Text("board"), Real(2.9)}).real(), 1);
  EXPECT_EQ(gFake.lastName, "board");
  EXPECT_EQ(gFake.lastInt, 3);
  EXPECT_EQ(Call("steam_download_scores", {Text("board"), Real(1.4), Real(10.6)}).real(), 7);
  EXPECT_EQ(gFake.lastInt, 1);
  EXPECT_EQ(gFake.lastInt2, 11);
  EXPECT_EQ(Call("steam_get_persona_name", {}).text(), "Player One");
  EXPECT_EQ(Call("steam_file_read", {Text("cloud")}).text(), "saved");
  EXPECT_EQ(Call("steam_stats_ready", {}).real(), 1);
  // A size beyond the text never reads past it.
  EXPECT_EQ(Call("steam_file_write", {Text("cloud"), Text("abc"), Real(100)}).real(), 1);
  // 100 bytes were asked for, but "abc" has three; the closing null is not counted.
  EXPECT_EQ(gFake.lastSize, 3);
  EXPECT_EQ(gFake.written, "abc");
  // Capturing starts here so that lines logged earlier do not count towards the single one
  // expected.
  CapturedLog log;
  Steam_Shutdown();
  EXPECT_FALSE(Steam_IsInitialised());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Steam_Shutdown\n");
}

TEST_F(SteamBuiltins, AppIdZeroLeavesSteamOffSilently) {
  Steam_Reset();
  CapturedLog log;
  Steam_Init();  // the test program loads no game: its app id is 0
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
