// The platform-service family: its registration order, the argument checks of the service built-ins,
// the cloud event map, and the device, display and utility built-ins that work on this platform.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/Digest.h"
#include "engine/builtins/Function/Function_Tobrin_Internal.h"
#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/net/IAP/IAP.h"
#include "engine/input/IO_Main.h"
#include "engine/net/Networking/AchievementCache.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/core/Async/Async.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/System/Platform.h"
#include "engine/app/Kestrun.h"
#include "app/platform/PlatformSupport.h"
#include "support/SaveAreaFixture.h"

namespace {

using namespace platformtest;
using builtintest::IndexOf;
using builtintest::TakeError;

// Whether the last reported error carries the message (none reported for an empty message); clears it.
bool reported(const char* message) {
  // Taking the error also clears it, so each call judges what was reported since the last one. The
  // message is searched for as a part of the text, because the report may carry more around it.
  std::string shown = TakeError();
  return *message ? shown.find(message) != std::string::npos : shown.empty();
}

// Each test gets a capturing console, its own game and save folders and a freshly filled function
// table.
class TobrinTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    folders.Enter();
    InitTobrinFunctions();
    // Errors left over from earlier work or from the setup are discarded, so that a test expecting
    // no error starts from none.
    TakeError();
  }
  void TearDown() override {
    TakeError();
    // The achievement cache, the purchases and the data structures are shared by the whole process
    // and would otherwise carry over into the next test. The base fixture empties the function
    // table last.
    AchievementCache_Clear();
    IAP_Reset();
    DS_FreeAll();
    folders.Leave();
    ConsoleTest::TearDown();
  }
  SaveAreaFolders folders;
};

TEST_F(TobrinTest, FamiliesRegisterInTheirFixedOrder) {
  // These are sample names in the order of their families, not the full table. Functions may be
  // added between them without breaking the test, but moving a family does break it.
  const char* heads[] = {"iap_activate",       "iap_files_purchased",   "Tobrin_AddVirtualKey",
                         "virtual_key_hide",   "Tobrin_LoginAchievements", "achievement_show_challenge_notifications",
                         "cloud_file_save",    "Tobrin_OpenURL",        "url_get_domain",
                         "Tobrin_EnableAds",   "shop_leave_rating",     "Tobrin_GetTimer",
                         "code_is_compiled",   "display_get_dpi_x",     "Tobrin_SelectPicture",
                         "Tobrin_OF_StartDashboard", "openfeint_start", "Tobrin_MouseCheckButton",
                         "device_mouse_check_button", "facebook_init",  "Tobrin_OSPauseEvent",
                         "base64_encode",      "os_is_network_connected", "analytics_event",
                         "winphone_tile_title", "duskwellLogin",        "ksc_release_mode",
                         "player_run"};
  // Starting at -1 lets the first name pass at index 0.
  int32_t previous = -1;
  for (const char* name : heads) {
    int32_t index = IndexOf(name);
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  // The two ends are pinned exactly, so no family can be registered before the first name or after
  // the last.
  EXPECT_EQ(IndexOf("iap_activate"), 0);
  EXPECT_EQ(IndexOf("player_run"), Code_Function_Count() - 1);
  // The GUI conversions are registered twice; a name lookup finds the display family's 0-argument row.
  int32_t id = -1;
  ASSERT_TRUE(Code_Function_Resolve("device_mouse_x_to_gui", &id));
  EXPECT_EQ(Code_Function_Get(id)->argc, 0);
  // An index below the picture family places the row found in the display family, the earlier of
  // the two that register this name.
  EXPECT_LT(id, IndexOf("Tobrin_SelectPicture"));
}

TEST_F(TobrinTest, ServiceArgumentChecksReportAndKeepDefaults) {
  struct Case {
    const char* name;
    std::vector<SValue> args;
    const char* error;
  };
  std::vector<Case> cases;
  // Slot 4 is accepted while 5 and -1 are refused, which fixes the upper and lower limits. For
  // ads_move the slot is the last argument, so the 9 is what fails there.
  cases.push_back({"ads_disable", {Real(5)}, "Illegal advertising slot number"});
  cases.push_back({"ads_disable", {Real(-1)}, "Illegal advertising slot number"});
  cases.push_back({"ads_disable", {Real(4)}, ""});
  cases.push_back({"ads_move", {Real(1), Real(2), Real(9)}, "Illegal advertising slot number"});
  cases.push_back({"Tobrin_DisableAds", {}, "Illegal argument count"});
  cases.push_back({"cloud_string_save", {Real(1), Real(2)}, "Illegal argument type"});
  cases.push_back({"achievement_post", {Text("a"), Text("b")}, "Illegal argument type"});
  cases.push_back({"achievement_post", {Text("a")}, "Illegal argument count"});
  cases.push_back({"shop_leave_rating", {Text("a"), Text("b"), Text("c"), Real(1)}, "Illegal argument type"});
  // Pairs start after the event name. "k" with "v" fails because the second half must be a number.
  // A last argument without a partner is ignored, so neither "k" alone nor the trailing "unpaired"
  // raises an error.
  cases.push_back({"analytics_event_ext", {Text("e"), Text("k"), Text("v")},
                   "malformed analytics parameter must be string, number pair"});
  cases.push_back({"analytics_event_ext", {Text("e"), Text("k")}, ""});
  cases.push_back({"analytics_event_ext", {Text("e"), Text("k"), Real(1), Text("unpaired")}, ""});
  cases.push_back({"achievement_map_leaderboard", {Text("a"), Text("b")}, ""});
  cases.push_back({"achievement_map_leaderboard", {Text("a")}, "Illegal argument count"});
  cases.push_back({"immersion_play_effect", {}, "Too few arguments to immersion_play()"});
  for (Case& c : cases) {
    // The count must be read before the arguments are moved into the call, since the vector cannot
    // be relied on to keep its size afterwards. Both values are needed for the failure message.
    std::string name = c.name;
    size_t argc = c.args.size();
    { Call call(c.name, std::move(c.args)); }
    // Since this also clears the error, an empty expectation in the next row is not disturbed by
    // the current one.
    EXPECT_TRUE(reported(c.error)) << name << " with " << argc << " arguments";
  }
}

TEST_F(TobrinTest, ServicesAnswerTheirDefaultsHere) {
  Call post("achievement_post", {Text("a"), Real(3)});
  EXPECT_EQ(post.real(), 0) << "not logged in: nothing is posted";
  EXPECT_EQ(Call("achievement_available", {}).real(), 0);
  EXPECT_EQ(Call("facebook_status", {}).text(), "IDLE");
  EXPECT_EQ(Call("facebook_user_id", {Real(1)}).textOrMark(), "") << "a count error gives an empty text";
  EXPECT_EQ(Call("Tobrin_SelectPicture", {}).real(), -1);
  EXPECT_EQ(Call("analytics_event", {Real(1)}).textOrMark(), "");
  // The error raised by the facebook_user_id call is still held here, because nothing has taken it
  // since.
  EXPECT_TRUE(reported("Illegal argument count")) << "from facebook_user_id";
  // Peeking does not use up the id. Both successful saves below answer with this same number, and
  // the last check confirms that it has not advanced.
  int32_t next = Async_PeekRequestId();
  EXPECT_EQ(Call("cloud_string_save", {Text("data"), Real(0)}).real(), next) << "a string and a real are accepted";
  // A file that cannot be opened gives 0 and a console line, which a caller can tell from the id
  // returned on success.
  EXPECT_EQ(Call("cloud_file_save", {Text("missing.txt"), Text("d")}).real(), 0);
  EXPECT_NE(console.text.find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
  // The file has to exist in the save area for the second cloud_file_save to get past the open
  // step.
  WriteFileText(folders.save + "/present.txt", "abc");
  EXPECT_EQ(Call("cloud_file_save", {Text("present.txt"), Text("d")}).real(), next);
  EXPECT_EQ(Async_PeekRequestId(), next) << "no request is made on this platform";
}

TEST_F(TobrinTest, PhoneTilesPrintUsageOrUnsupported) {
  // Setup may already have printed, and the comparison below is on the whole text.
  console.text.clear();
  { Call call("winphone_tile_count", {Text("x")}); }
  { Call call("winphone_tile_count", {Real(2)}); }
  // The string argument brings the usage line and the number brings the unsupported line. Matching
  // both in order shows that a wrong argument stops the call before the second message.
  EXPECT_EQ(console.text,
            "incorrect arguments to winphone_tile_count( count )\n"
            "Windows Phone functionality not supported on this platform\n");
  console.text.clear();
  { Call call("winphone_tile_wide_content", {Real(1)}); }
  EXPECT_EQ(console.text, "incorrect arguments to winphone_tile_wide_content( content, index )\n");
  // A wrong number of arguments prints the usage line and raises an error as well.
  EXPECT_TRUE(reported("Illegal argument count"));
}

// A finished cloud request with the data "desc\0result" and the given status.
struct CloudCase {
  // The status decides which key receives the first part of the data. A null text means that the
  // key is expected to hold a real number instead of a string.
  int32_t status;
  const char* errorString;
  const char* resultString;
  const char* description;
};

TEST_F(TobrinTest, CloudResultMapFollowsTheStatus) {
  // With status 0 the first part is the description and the second the result. With 1 the first
  // part is the result, and with -1 it is the error. All three keys are present in each case, so a
  // game can read them without testing for them.
  for (CloudCase c : {CloudCase{0, nullptr, "result", "desc"}, CloudCase{1, nullptr, "desc", nullptr},
                      CloudCase{-1, "desc", nullptr, nullptr}}) {
    HTTP_REQ_CONTEXT* request = new HTTP_REQ_CONTEXT(nullptr, 11, nullptr, nullptr, nullptr);
    // The length is given as 4 + 1 + 6 = 11 because the data contains a zero byte, at which a
    // string copy would stop after "desc".
    std::memcpy(request->data, "desc\0result", 11);
    request->status = c.status;
    int32_t load = -1;
    EXPECT_EQ(Tobrin_CloudResult(request, nullptr, &load), ASYNC_EVENT_CLOUD);
    CDS_Map* map = DS_MapAt(load);
    ASSERT_NE(map, nullptr);
    // A failed ASSERT in here leaves the lambda alone, so the other keys are still checked and the
    // clean-up after them still runs.
    auto check = [&](const char* key, const char* text) {
      SValue k = Text(key);
      const MapEntry* e = map->Find(&k);
      // The key is needed for the lookup alone; the entry found belongs to the map and stays valid
      // until the map is destroyed.
      Value_Free(&k);
      ASSERT_NE(e, nullptr) << key;
      if (text)
        EXPECT_STREQ(Value_TextOrNull(&e->value), text) << key << " status " << c.status;
      else
        EXPECT_EQ(Value_Kind(&e->value), static_cast<uint32_t>(KIND_REAL)) << key << " status " << c.status;
    };
    check("errorString", c.errorString);
    check("resultString", c.resultString);
    check("description", c.description);
    // Each round makes its own map and request, and both are dropped before the next status is
    // tried.
    DS_MapDestroy(load);
    LoadSave_RemoveRequest(request);
  }
}

TEST_F(TobrinTest, UrlOpenRefusesFileAddressesInAnyCase) {
  // The hook is a lambda without captures, which can still reach a static variable. Being static,
  // the list outlives the test and has to be cleared at the start.
  static std::vector<std::string> opened;
  opened.clear();
  PlatformShellOpen previous = Platform_SetShellOpen([](const char* file, const char*, const char*) {
    opened.push_back(file);
    return true;
  });
  { Call call("url_open", {Text("FILE:///etc/passwd")}); }
  { Call call("url_open_ext", {Text("file:/x"), Text("_blank")}); }
  { Call call("url_open_full", {Text("https://example.org/a"), Text("_blank"), Text("")}); }
  // The hook is put back before the assertions, since a failed ASSERT returns at once and would
  // leave it installed.
  Platform_SetShellOpen(previous);
  // Three calls lead to one opening: neither the upper-case scheme nor the form with a single
  // slash gets through.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://example.org/a");
}

TEST_F(TobrinTest, GuiSizeAndMouseConversions) {
  // The client area is twice the GUI size set next, so the expected mouse values are halves.
  Platform_SetClientSize(1280, 720);
  GR_Gui_Reset();
  { Call call("display_set_gui_size", {Real(640.7), Real(360)}); }
  // The width 640.7 is cut to 640, not rounded to 641.
  EXPECT_EQ(Call("display_get_gui_width", {}).real(), 640);
  EXPECT_EQ(GR_Gui_Get().xOffset, 2147483648.0f);
  IO_InputState().deviceMouseX[0] = 101;
  IO_InputState().deviceMouseY[0] = 7;
  // 101 * 640 / 1280 = 50.5 is cut to 50, and 7 * 360 / 720 = 3.5 is cut to 3.
  EXPECT_EQ(Call("device_mouse_x_to_gui", {Real(0)}).real(), 50);
  EXPECT_EQ(Call("device_mouse_y_to_gui", {Real(0)}).real(), 3);
  // Device 10 is out of range and gives 0 without touching the coordinates of device 0.
  EXPECT_EQ(Call("device_mouse_x_to_gui", {Real(10)}).real(), 0);
  // The text "0" is not converted to a number: the call reports an error and answers 0, where
  // device 0 would have given 50.
  EXPECT_EQ(Call("device_mouse_x_to_gui", {Text("0")}).real(), 0);
  EXPECT_TRUE(reported("Too few arguments to device_mouse_x_to_gui()"));
  { Call call("display_set_gui_maximise", {Real(2), Real(3), Real(4), Real(5)}); }
  // Maximising drops the explicit size, so the width follows the client area again. The arguments
  // are the two scales and then the two offsets, which is why 3 is the y scale and 5 the y offset.
  EXPECT_EQ(Call("display_get_gui_width", {}).real(), 1280);
  EXPECT_TRUE(GR_Gui_Get().maximised);
  EXPECT_EQ(GR_Gui_Get().yScale, 3.0f);
  EXPECT_EQ(GR_Gui_Get().yOffset, 5.0f);
  for (double device : {10.0, -1.0}) EXPECT_EQ(Call("device_mouse_raw_x", {Real(device)}).real(), 0) << device;
  // The device number is cut to a whole number, so 0.9 still means device 0; rounding would have
  // picked device 1.
  EXPECT_EQ(Call("device_mouse_raw_x", {Real(0.9)}).real(), 101);
  // Input, GUI and client size are process-wide, so all three are put back for the tests that
  // follow.
  IO_ResetState();
  GR_Gui_Reset();
  Platform_SetClientSize(-1, -1);
}

TEST_F(TobrinTest, DigestsAndBase64) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // An empty text has no bytes in either encoding, so both MD5 forms agree on it. Decoding stops
  // at the first character outside the Base64 alphabet: the four characters before '!' give the
  // three bytes "hel", and the rest is dropped.
  for (Case c : {Case{"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
                 Case{"md5_string_unicode", "", "d41d8cd98f00b204e9800998ecf8427e"},
                 Case{"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
                 Case{"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                 Case{"base64_encode", "hello", "aGVsbG8="},
                 Case{"base64_decode", "aGVsbG8=", "hello"},
                 Case{"base64_decode", "aGVs!bG8=", "hel"}}) {
    EXPECT_EQ(Call(c.name, {Text(c.text)}).textOrMark(), c.expected) << c.name << "(" << c.text << ")";
  }
  // The UTF-16 form of "aé" is 61 00 e9 00.
  Call unicode("md5_string_unicode", {Text("a\xC3\xA9")});
  SMD5Context expected;
  MD5_Init(&expected);
  // The length 4 is passed explicitly because the bytes contain zeros.
  MD5_Update(&expected, "a\0\xE9\0", 4);
  MD5_Final(&expected);
  // There are 32 digits and a terminator. Each step writes two digits and a zero, and the next
  // step overwrites that zero.
  char hex[33] = {};
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", expected.digest[i]);
  EXPECT_EQ(unicode.text(), hex);
  EXPECT_EQ(Call("md5_string_utf8", {Real(1)}).textOrMark(), "") << "not a string: an empty text, no error";
  EXPECT_TRUE(reported(""));
  // With no copy in the save area, the lookup falls back to the game folder.
  WriteFileText(folders.game + "/bundled.txt", "abc");
  EXPECT_EQ(Call("md5_file", {Text("bundled.txt")}).text(), "900150983cd24fb0d6963f7d28e17f72");
  // The copy of the same name is empty, so the digest of no bytes below proves which of the two
  // files was read.
  WriteFileText(folders.save + "/bundled.txt", "");
  EXPECT_EQ(Call("sha1_file", {Text("bundled.txt")}).text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709")
      << "the save area's copy comes first";
  EXPECT_EQ(Call("md5_file", {Text("none.txt")}).textOrMark(), "");
}

TEST_F(TobrinTest, RunnerSwitchesAndPlayerRun) {
  Call position("application_get_position", {});
  ASSERT_EQ(position.kind(), static_cast<uint32_t>(KIND_ARRAY));
  { Call call("application_surface_enable", {Real(0)}); }
  EXPECT_EQ(Call("application_surface_is_enabled", {}).real(), 0);
  { Call call("application_surface_enable", {Real(1)}); }
  EXPECT_EQ(Call("application_surface_is_enabled", {}).real(), 1);
  { Call call("application_surface_draw_enable", {Text("no")}); }
  EXPECT_TRUE(reported("Illegal argument type"));
  { Call call("player_run", {Text("other.win")}); }
  EXPECT_TRUE(reported("Incorrect arguments to player_run()"));
  // A rejected call must not leave a switch behind, or the runner would change games after
  // reporting an error.
  EXPECT_FALSE(Runner_HasPendingSwitch());
  WriteFileText(folders.game + "/other.win", "x");
  { Call call("player_run", {Text("other.win"), Text("")}); }
  ASSERT_TRUE(Runner_HasPendingSwitch());
  // The command line is read after this step, which turns the pending switch into the line for the
  // next run.
  Runner_PrepareRestart();
  std::string line = Runner_CommandLine();
  // The bare name given to player_run appears with its full path in the game folder.
  EXPECT_NE(line.find(folders.game + "/other.win"), std::string::npos) << line;
  EXPECT_NE(line.find("-exit"), std::string::npos) << "an empty exit file becomes the running game";
  EXPECT_NE(line.find(folders.game + "/data.win"), std::string::npos) << line;
  // The restart request and the command line are process-wide, and left in place they would reach
  // the tests that follow.
  Runner_Settings().restartRequested = 0;
  Runner_SetCommandLine("");
}

}  // namespace
