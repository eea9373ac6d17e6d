// The platform operations: refusing every address but web addresses, the system queries, the language
// table and the fixed answers.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/core/System/Platform.h"
#include "engine/core/Platform/MemoryManager.h"
#include "app/platform/PlatformSupport.h"

namespace {

using platformtest::ConsoleTest;

// The strings are copies, so a record stays valid after the pointers passed to the hook are gone.
struct Opened {
  std::string file, parameters, folder;
};
// The hook is a free function without a context argument, so its records have to live at file
// scope. The fixture empties them before each test.
std::vector<Opened> gOpened;

bool recordOpen(const char* file, const char* parameters, const char* folder) {
  // A null argument is stored as "<null>" to keep it distinct from an empty one, which the test
  // below relies on for the parameters. The file itself must not be null.
  gOpened.push_back({file, parameters ? parameters : "<null>", folder ? folder : "<null>"});
  return true;
}

class OpenUrl : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    gOpened.clear();
    // From here on an accepted address is recorded and no program is started. The earlier hook is
    // kept so that TearDown can put it back.
    previous = Platform_SetShellOpen(recordOpen);
  }
  void TearDown() override {
    Platform_SetShellOpen(previous);
    ConsoleTest::TearDown();
  }
  PlatformShellOpen previous = nullptr;
};

TEST_F(OpenUrl, OnlyWebAddressesReachTheShell) {
  // The scheme is matched without regard to case, and a host of one letter is enough.
  for (const char* url : {"http://example.com/", "https://example.com/a?b=1#c", "HTTPS://Example.com", "http://h"}) {
    gOpened.clear();
    // The result is 0 for accepted and refused addresses alike, so the recorded calls are what
    // tells them apart.
    EXPECT_EQ(Platform_OpenURL(url), 0);
    ASSERT_EQ(gOpened.size(), 1u) << url;
    EXPECT_EQ(gOpened[0].file, url);
    EXPECT_EQ(gOpened[0].parameters, "") << "no parameters";
    // Given a null buffer, getcwd allocates the result with malloc, so it is released with free
    // and not with the engine's MEM_FREE.
    char* cwd = getcwd(nullptr, 0);
    EXPECT_EQ(gOpened[0].folder, cwd) << "the current folder";
    std::free(cwd);
  }
  gOpened.clear();
  for (const char* refused :
       {"file:///etc/passwd", "/usr/bin/xterm", "xterm", "calc.exe", "javascript:alert(1)", "mailto:a@b.c",
        "ftp://example.com/", "http://", "https:///path", "http:/example.com", " http://example.com",
        "http://a\nb", "http://a\tb", "", "httpx://example.com", "data:text/html,hi"}) {
    EXPECT_FALSE(Platform_IsWebAddress(refused)) << refused;
    EXPECT_EQ(Platform_OpenURL(refused), 0);
  }
  EXPECT_EQ(Platform_OpenURL(nullptr), 0);
  // The message after << is evaluated on failure alone, when the vector has an element; calling
  // front() on an empty vector would be undefined.
  EXPECT_TRUE(gOpened.empty()) << gOpened.front().file;
  EXPECT_NE(console.text.find("url_open: only http and https addresses can be opened, refused '/usr/bin/xterm'"),
            std::string::npos);
  // The prefix has 19 characters, so the address is 1119 long. It is well formed otherwise, which
  // leaves the length as the reason for refusal.
  std::string longAddress = "http://example.com/" + std::string(1100, 'a');
  EXPECT_FALSE(Platform_IsWebAddress(longAddress.c_str())) << "longer than the shell helpers take";
}

TEST(PlatformLanguage, TheFirstEntryOfAnIdAnswers) {
  EXPECT_STREQ(Platform_LanguageCodeForId(9), "en");
  EXPECT_STREQ(Platform_LanguageCodeForId(6), "da");
  EXPECT_STREQ(Platform_LanguageCodeForId(46), "dsb") << "46 is listed twice";
  EXPECT_STREQ(Platform_LanguageCodeForId(3), "ca");
  EXPECT_STREQ(Platform_LanguageCodeForId(106), "yo") << "the last entry";
  EXPECT_STREQ(Platform_LanguageCodeForId(999), "--");
  EXPECT_STREQ(Platform_LanguageCodeForId(0), "--");
  // The search by code still reaches the second row of 46, although the search by id stops at the
  // first.
  EXPECT_EQ(Platform_LanguageIdForCode("hsb"), 46);
  EXPECT_EQ(Platform_LanguageIdForCode("nb"), 20);
  EXPECT_EQ(Platform_LanguageIdForCode("xx"), -1);
}

TEST(PlatformLanguage, LocalesGiveLanguageAndRegion) {
  struct Case {
    const char* locale;
    const char* language;
    const char* region;
  };
  // The language goes from code to id and back: "hsb" gives 46, and 46 gives "dsb". The region is
  // what follows the underscore, up to a dot, and it survives an unknown language, as in "xx_YY".
  for (Case c : {Case{"en_US.UTF-8", "en", "US"}, Case{"hsb_DE.UTF-8", "dsb", "DE"}, Case{"da_DK", "da", "DK"},
                 Case{"pt_BR.utf8@x", "pt", "BR"}, Case{"nb_NO.UTF-8", "no", "NO"}, Case{"de", "de", ""},
                 Case{"C", "--", ""}, Case{"C.UTF-8", "--", ""}, Case{"POSIX", "--", ""},
                 Case{"xx_YY", "--", "YY"}, Case{"", "--", ""}}) {
    EXPECT_STREQ(Platform_LanguageOfLocale(c.locale), c.language) << c.locale;
    char* region = Platform_RegionOfLocale(c.locale);
    EXPECT_STREQ(region, c.region) << c.locale;
    // The region is the caller's to free, even when it is empty; the language is not freed.
    MEM_FREE(region);
  }
}

TEST(PlatformLanguage, TheUserLocaleDecides) {
  const char* old = std::getenv("LC_ALL");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the old
  // pointer is just tested for null, to tell an unset variable from an empty one.
  std::string saved = old ? old : "";
  // LC_ALL overrides the other locale variables, so the result does not depend on the settings of
  // the machine.
  setenv("LC_ALL", "fr_CA.UTF-8", 1);
  EXPECT_STREQ(Platform_GetLanguage(), "fr");
  char* region = Platform_GetRegion();
  EXPECT_STREQ(region, "CA");
  MEM_FREE(region);
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST(PlatformSystem, VersionOfTheRunningSystem) {
  // The version is major * 65536 + minor: 6 * 65536 + 1 = 393217. Anything after the minor number
  // is ignored, a missing minor counts as 0, and text that does not start with a digit gives -1.
  EXPECT_EQ(Platform_VersionFromRelease("6.1.0-18-amd64"), 393217) << "a 6.1 release";
  EXPECT_EQ(Platform_VersionFromRelease("5.15"), 5 * 65536 + 15);
  EXPECT_EQ(Platform_VersionFromRelease("4"), 4 * 65536);
  EXPECT_EQ(Platform_VersionFromRelease("v5.1"), -1);
  EXPECT_EQ(Platform_VersionFromRelease(nullptr), -1);
  EXPECT_GT(Platform_GetOSVersion(), 65536) << "a Linux kernel has a major version";
}

TEST(PlatformSystem, MachineIdentity) {
  char* id = Platform_GetMachineId();
  ASSERT_NE(id, nullptr);
  std::ifstream file("/etc/machine-id");
  std::string expected;
  // The expectation is built from the same file, so the test holds on machines with and without an
  // identity. Reading with >> drops the line end.
  if (!(file >> expected) || expected.empty()) expected = "NOT SUPPORTED";
  EXPECT_EQ(std::string(id), expected);
  MEM_FREE(id);
  char* again = Platform_GetMachineId();
  EXPECT_EQ(std::string(again), expected) << "read afresh, the same each time";
  MEM_FREE(again);
}

TEST(PlatformSystem, FixedAnswers) {
  EXPECT_EQ(Platform_GetDpiX(), 96);
  EXPECT_EQ(Platform_GetDpiY(), 96);
  EXPECT_EQ(Platform_GetDevice(), -1);
  EXPECT_EQ(Platform_GetOSInfo(), -1);
  EXPECT_EQ(Platform_GetCPUDetails(), 0);
  EXPECT_EQ(Platform_GetOrientation(), 0);
  EXPECT_STREQ(Platform_FacebookStatus(), "IDLE");
  EXPECT_STREQ(Platform_FacebookUserId(), "");
  EXPECT_STREQ(Platform_GetPlayerId(), "player");
  EXPECT_FALSE(Platform_SubmitScore(0, "board", 10));
  EXPECT_EQ(Platform_AdsEnable(0, 0, 1), 0);
  char* challenge = Platform_OpenfeintAcceptChallenge();
  ASSERT_NE(challenge, nullptr);
  // The answer is empty but still an allocated string, so it has to be freed like a filled one.
  EXPECT_STREQ(challenge, "");
  MEM_FREE(challenge);
  Platform_AchievementInit();
  EXPECT_FALSE(Platform_AchievementsAvailable()) << "the achievement cache is never replayed";
  wchar_t wide[8];
  EXPECT_EQ(Platform_FormatWide(wide, 8, L"%d-%ls", 42, L"ab"), 5);
  EXPECT_EQ(std::wstring(wide), L"42-ab");
  // Room for 3 leaves two characters and the terminator, so "12345" does not fit and the result is
  // -1. Position 2 held '-' from the call before, so the zero found there was written by this one.
  EXPECT_EQ(Platform_FormatWide(wide, 3, L"%d", 12345), -1);
  EXPECT_EQ(wide[2], L'\0');
}

TEST(PlatformSystem, ClientSizeFollowsTheGraphicsLayer) {
  Platform_SetClientSize(800, 600);
  EXPECT_EQ(Platform_GetClientWidth(), 800);
  EXPECT_EQ(Platform_GetClientHeight(), 600);
  // A size of -1 withdraws the one set above, so later tests do not see 800 by 600.
  Platform_SetClientSize(-1, -1);
  EXPECT_EQ(Platform_GetClientWidth(), Runner_WindowWidth()) << "the header's size until the device exists";
}

}  // namespace
