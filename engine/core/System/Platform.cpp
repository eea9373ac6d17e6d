// The platform operations: the fixed answers of the services this platform does not offer, opening web
// addresses, the system's version, network state, language and region, and what the graphics layer
// keeps for the window.
#include "engine/core/System/Platform.h"
#include "Host/Net/NetInterfaces.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The longest address handed to the shell (the process helpers' own limit).
constexpr size_t kMaxAddressLength = 1024;

// What the platform layer remembers between calls. The window and device pointers are held as
// given, and nothing here releases them.
struct PlatformState {
  bool achievementsAvailable = true;
  PlatformShellOpen shellOpen = File_ShellOpen;
  void* window = nullptr;
  void* device = nullptr;
  int32_t clientWidth = -1;  // -1: not set by the graphics layer yet
  int32_t clientHeight = -1;
};

// The state is built on the first call, so it is ready even for a caller that runs during static
// initialisation.
PlatformState& state() {
  static PlatformState s;
  return s;
}

// Only the text is folded to lower case, so the prefix must already be lower case. A text shorter
// than the prefix fails at its terminating NUL, before anything beyond it is read.
bool startsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

// The game's window size from its header, through the hooks that start-up installs.
int windowWidth() { return Core_Hooks().windowWidth ? Core_Hooks().windowWidth() : 0; }
int windowHeight() { return Core_Hooks().windowHeight ? Core_Hooks().windowHeight() : 0; }

}  // namespace

int Platform_FormatWide(wchar_t* out, size_t size, const wchar_t* format, ...) {
  // A size of 0 has to be refused here, because the termination below writes to size - 1.
  if (!out || size == 0 || !format) return -1;
  va_list args;
  va_start(args, format);
  int n = std::vswprintf(out, size, format, args);
  va_end(args);
  // Unlike vsnprintf, vswprintf reports a result that does not fit as a negative value, not as the
  // length needed. The last character is then set so that the buffer ends in a terminator whatever
  // was written.
  if (n < 0) out[size - 1] = L'\0';
  return n;
}

bool Platform_IsWebAddress(const char* url) {
  if (!url) return false;
  size_t skip = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
  if (skip == 0) return false;
  // A host must follow the scheme.
  if (url[skip] == '\0' || url[skip] == '/' || url[skip] == '?' || url[skip] == '#') return false;
  size_t length = std::strlen(url);
  // The limit covers the whole address with its scheme: 1024 bytes pass and 1025 do not.
  if (length > kMaxAddressLength) return false;
  for (size_t i = 0; i < length; ++i) {
    // Read as unsigned so that the bytes of UTF-8 text, 0x80 and up, are not taken for negative
    // values and refused as control characters.
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

int32_t Platform_OpenURL(const char* url) {
  // The check comes before any side effect, so a refused address neither prepares for a dialog nor
  // reaches the opener. It also stops a null url, which is why the log line needs its own
  // substitute text.
  if (!Platform_IsWebAddress(url)) {
    DebugConsole->Output("url_open: only http and https addresses can be opened, refused '%s'\n", url ? url : "");
    return 0;
  }
  if (Core_Hooks().prepareForDialog) Core_Hooks().prepareForDialog();
  // The folder text belongs to this function and is freed right after the call, so an opener must
  // not keep the pointer.
  char* folder = File_GetCurrentDirectory();
  if (!state().shellOpen(url, "", folder)) DebugConsole->Output("url_open: unable to open '%s'\n", url);
  MEM_FREE(folder);
  return 0;
}

// The stored opener is never null, because null is replaced by File_ShellOpen; Platform_OpenURL
// therefore calls it untested. Passing the returned value back in restores the earlier opener.
PlatformShellOpen Platform_SetShellOpen(PlatformShellOpen opener) {
  PlatformShellOpen previous = state().shellOpen;
  state().shellOpen = opener ? opener : File_ShellOpen;
  return previous;
}

int32_t Platform_GetOrientation() { return 0; }
int32_t Platform_LeaveRating(const char*, const char*, const char*, const char*) { return 0; }
void Platform_SetOrientations(bool, bool, bool, bool) {}
void Platform_LockOrientation(bool) {}
void Platform_PowerSaveEnable(bool) {}

// The flag starts out true and nothing in this file raises it again, so the answer changes once,
// at the first call.
void Platform_AchievementInit() { state().achievementsAvailable = false; }
bool Platform_AchievementsAvailable() { return state().achievementsAvailable; }
void Platform_AchievementLogin() {}
void Platform_AchievementLogout() {}
int32_t Platform_AchievementLoginStatus() { return 0; }
bool Platform_SubmitScore(int32_t, const char*, int32_t) { return false; }
bool Platform_SubmitAchievement(int32_t, const char*, float) { return false; }
// The value behind the pointer is left as the caller set it; the same holds for the score and
// increment calls below.
void Platform_AchievementPost(const char*, float*) {}
void Platform_AchievementPostScore(const char*, int32_t*) {}
void Platform_AchievementIncrement(const char*, float*) {}
void Platform_AchievementMapAchievement(const SValue*) {}
void Platform_AchievementMapLeaderboard(const char*, const char*, int32_t) {}
void Platform_AchievementShow(int32_t, const SValue*) {}
void Platform_AchievementShowAchievements() {}
void Platform_AchievementShowLeaderboards() {}
void Platform_AchievementShowChallengeNotifications(const SValue*) {}
void Platform_AchievementLoadFriends() {}
void Platform_AchievementLoadLeaderboard(const SValue*) {}
void Platform_AchievementLoadProgress() {}
void Platform_AchievementGetChallenges() {}
void Platform_AchievementSendChallenge(int32_t, const SValue*) {}
void Platform_AchievementReset() {}
void Platform_AchievementGetPic(const SValue*) {}
void Platform_AchievementEvent(const char*) {}
void Platform_AchievementGetInfo(const SValue*) {}
const char* Platform_GetPlayerId() { return "player"; }

void Platform_Tick() {}
void Platform_Shutdown() {}
void Platform_AddConstants() {}

void Platform_PocketchangeDisplayShop() {}
void Platform_PocketchangeDisplayReward() {}
void Platform_AdsSetup(const SValue*) {}
void Platform_AdsSetRewardCallback(double) {}
void Platform_AdsEngagementLaunch() {}
void Platform_AdsMove(int32_t, int32_t, int32_t) {}
void Platform_AdsEvent(const SValue*) {}
void Platform_AdsEventPreload(const SValue*) {}
int32_t Platform_AdsEngagementActive() { return 0; }
int32_t Platform_AdsEngagementAvailable() { return 0; }
int32_t Platform_AdsEnable(int32_t, int32_t, int32_t) { return 0; }
int32_t Platform_AdsInterstitialAvailable() { return 0; }
int32_t Platform_AdsInterstitialDisplay() { return 0; }
int32_t Platform_AdsDisable(int32_t) { return 0; }
int32_t Platform_AdsGetDisplayWidth(int32_t) { return 0; }
int32_t Platform_AdsGetDisplayHeight(int32_t) { return 0; }
int32_t Platform_PlayhavenAddNotificationBadge(const SValue*) { return 0; }
void Platform_PlayhavenPositionNotificationBadge(const SValue*) {}
void Platform_PlayhavenUpdateNotificationBadge() {}
void Platform_PlayhavenHideNotificationBadge() {}

void Platform_OpenfeintStart() {}
void Platform_OpenfeintSendChallenge(const SValue*) {}
void Platform_OpenfeintSendInvite(const SValue*) {}
void Platform_OpenfeintSendSocial(const SValue*) {}
void Platform_OpenfeintSetURL(const SValue*) {}
void Platform_OpenfeintSendResult(int32_t, const char*) {}
// Even a fixed text is duplicated here, since the caller frees the result. The Facebook texts
// below are literals and must not be freed.
char* Platform_OpenfeintAcceptChallenge() { return String_Duplicate(""); }
int32_t Platform_FacebookInit() { return 0; }
int32_t Platform_FacebookLogin(double) { return 0; }
int32_t Platform_FacebookGraphRequest(const SValue*) { return 0; }
int32_t Platform_FacebookDialog(const SValue*) { return 0; }
int32_t Platform_FacebookPostMessage(const SValue*) { return 0; }
int32_t Platform_FacebookSendInvite(const SValue*) { return 0; }
int32_t Platform_FacebookLogout() { return 0; }
const char* Platform_FacebookUserId() { return ""; }
const char* Platform_FacebookAccessToken() { return ""; }
const char* Platform_FacebookStatus() { return "IDLE"; }

void Platform_AnalyticsEvent(const char*) {}
void Platform_AnalyticsEventExt(const char*, int32_t, const SAnalyticsPair*) {}
void Platform_CloudSave(const char*, const char*, PlatformCloudCallback) {}
void Platform_CloudSynchronise(PlatformCloudCallback) {}
void Platform_ImmersionPlayEffect(int32_t) {}
void Platform_ImmersionStop() {}

// Packs the first two numbers of the release: "6.1.0-18-amd64" gives 6 * 65536 + 1 = 393217.
// Whatever follows the minor number is ignored.
int32_t Platform_VersionFromRelease(const char* release) {
  // strtol would accept leading blanks and a sign, so the text must start with a digit.
  if (!release || !std::isdigit(static_cast<unsigned char>(*release))) return -1;
  char* end = nullptr;
  long major = std::strtol(release, &end, 10);
  long minor = 0;
  // A dot without a digit after it leaves the minor number at 0, so "6.x" gives 393216.
  if (*end == '.' && std::isdigit(static_cast<unsigned char>(end[1]))) minor = std::strtol(end + 1, nullptr, 10);
  // The limits keep the minor number out of the major's bits and the result within int32_t: 32767
  // * 65536 + 65535 is exactly 2147483647. Numbers too long for strtol come back as LONG_MAX and
  // are refused here too.
  if (major < 0 || major > 32767 || minor < 0 || minor > 65535) return -1;
  return static_cast<int32_t>(major * 65536 + minor);
}

int32_t Platform_GetOSVersion() {
  struct utsname info;
  if (uname(&info) != 0) return -1;
  return Platform_VersionFromRelease(info.release);
}

int32_t Platform_GetDevice() { return -1; }
int32_t Platform_GetCPUDetails() { return 0; }
int32_t Platform_GetOSInfo() { return -1; }
int32_t Platform_GetDpiX() { return 96; }
int32_t Platform_GetDpiY() { return 96; }

bool Platform_IsNetworkConnected() { return HostNet_AnyInterfaceConnected(); }

void Platform_SetMainWindow(void* window, void* device) {
  state().window = window;
  state().device = device;
}

// A negative value makes that dimension fall back to the header's window size again, while 0 is
// kept as a real size. The getters test width and height separately.
void Platform_SetClientSize(int32_t width, int32_t height) {
  state().clientWidth = width;
  state().clientHeight = height;
}

void* Platform_GetWindowHandle() { return state().window; }
void* Platform_GetDevice3D() { return state().device; }
int32_t Platform_GetClientWidth() { return state().clientWidth >= 0 ? state().clientWidth : windowWidth(); }
int32_t Platform_GetClientHeight() {
  return state().clientHeight >= 0 ? state().clientHeight : windowHeight();
}

namespace {

// One pair of primary language id and language code, used for both the main table and the aliases.
struct LanguageEntry {
  int32_t id;  // the primary language (low 10 bits of a locale id)
  const char* code;
};

// Searched in this order, first match wins: ids 3 and 46 appear twice and the first entry answers.
constexpr LanguageEntry kLanguages[] = {
    {54, "af"}, {28, "sq"}, {132, "gsw"}, {94, "am"}, {1, "ar"}, {43, "hy"}, {77, "as"}, {44, "az"},
    {109, "ba"}, {45, "eu"}, {35, "be"}, {69, "bn"}, {126, "br"}, {2, "bg"}, {146, "ku"}, {92, "chr"},
    {3, "ca"}, {4, "zh"}, {131, "co"}, {26, "hr"}, {5, "cs"}, {6, "da"}, {140, "prs"}, {101, "dv"},
    {19, "nl"}, {9, "en"}, {37, "et"}, {56, "fo"}, {100, "fil"}, {11, "fi"}, {12, "fr"}, {98, "fy"},
    {86, "gl"}, {55, "ka"}, {7, "de"}, {8, "el"}, {111, "kl"}, {71, "gu"}, {104, "ha"}, {117, "haw"},
    {13, "he"}, {57, "hi"}, {14, "hu"}, {15, "is"}, {112, "ig"}, {33, "id"}, {93, "iu"}, {60, "ga"},
    {52, "xh"}, {53, "zu"}, {16, "it"}, {17, "ja"}, {75, "kn"}, {63, "kk"}, {83, "kh"}, {134, "qut"},
    {135, "rw"}, {87, "kok"}, {18, "ko"}, {64, "ky"}, {84, "lo"}, {38, "lv"}, {39, "lt"}, {46, "dsb"},
    {110, "lb"}, {47, "mk"}, {62, "ms"}, {76, "ml"}, {58, "mt"}, {129, "mi"}, {122, "arn"}, {78, "mr"},
    {124, "moh"}, {80, "mn"}, {97, "ne"}, {20, "no"}, {130, "oc"}, {72, "or"}, {99, "ps"}, {21, "pl"},
    {22, "pt"}, {103, "ff"}, {70, "pa"}, {107, "quz"}, {24, "ro"}, {23, "rm"}, {25, "ru"}, {133, "sah"},
    {59, "smn"}, {79, "sa"}, {108, "nso"}, {50, "tn"}, {91, "si"}, {27, "sk"}, {36, "sl"}, {10, "es"},
    {65, "sw"}, {29, "sv"}, {90, "syr"}, {40, "tg"}, {95, "tzm"}, {73, "ta"}, {68, "tt"}, {74, "te"},
    {30, "th"}, {81, "bo"}, {115, "ti"}, {31, "tr"}, {66, "tk"}, {34, "uk"}, {46, "hsb"}, {32, "ur"},
    {128, "ug"}, {67, "uz"}, {3, "ca"}, {42, "vi"}, {82, "cy"}, {136, "wo"}, {120, "ii"}, {106, "yo"},
};
// An entry added to or removed from the table must change this count as well, or the build stops.
static_assert(sizeof kLanguages / sizeof kLanguages[0] == 120);

// Locale language codes whose primary language the table lists under another code.
constexpr LanguageEntry kAliases[] = {
    {83, "km"}, {20, "nb"}, {20, "nn"}, {26, "sr"}, {26, "bs"}, {100, "tl"}, {13, "iw"}, {33, "in"}, {146, "ckb"},
};

// The locale the user chose for messages: LC_ALL, else LC_MESSAGES, else LANG; null when none is set.
const char* userLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable that is set but blank counts as unset: with a blank LC_ALL, no LC_MESSAGES and
    // LANG=de_DE.UTF-8, the answer is the LANG value.
    if (value && *value) return value;
  }
  return nullptr;
}

// The length of the language part of a locale name ("en" of "en_US.UTF-8"): 2 or 3 letters.
size_t languageLength(const char* locale) {
  size_t n = 0;
  while (std::isalpha(static_cast<unsigned char>(locale[n]))) ++n;
  // The length test turns away "C" (1 letter) and "POSIX" (5), so these locales name no language.
  if (n < 2 || n > 3) return 0;
  char end = locale[n];
  // The letters must be followed by the end of the text or a known separator: "en_US" gives 2, but
  // "en1" gives 0.
  return end == '\0' || end == '_' || end == '.' || end == '@' || end == '-' ? n : 0;
}

}  // namespace

// A linear search, so the table's order decides between entries that share an id: 46 gives "dsb",
// not "hsb".
const char* Platform_LanguageCodeForId(int32_t id) {
  for (const LanguageEntry& e : kLanguages)
    if (e.id == id) return e.code;
  return "--";
}

// The comparison is exact and the codes are lower case, so callers fold the case first, as
// Platform_LanguageOfLocale does. The aliases are tried only after the main table.
int32_t Platform_LanguageIdForCode(const char* code) {
  if (!code || !*code) return -1;
  for (const LanguageEntry& e : kLanguages)
    if (std::strcmp(e.code, code) == 0) return e.id;
  for (const LanguageEntry& e : kAliases)
    if (std::strcmp(e.code, code) == 0) return e.id;
  return -1;
}

// Goes from code to id and back to code, which replaces an alias or a second entry by the table's
// first code for that id: "nb_NO" becomes 20 and then "no", "hsb" becomes 46 and then "dsb". An
// unknown code becomes -1, which no entry has, and ends as "--".
const char* Platform_LanguageOfLocale(const char* locale) {
  if (!locale) return "--";
  size_t n = languageLength(locale);
  if (n == 0) return "--";
  // Holds the 3 letters that languageLength allows at most, and the zero fill supplies the
  // terminator.
  char code[4] = {};
  for (size_t i = 0; i < n; ++i) code[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
  return Platform_LanguageCodeForId(Platform_LanguageIdForCode(code));
}

// The result points to a literal and not into the environment, so later changes to the variables
// do not affect it.
const char* Platform_GetLanguage() { return Platform_LanguageOfLocale(userLocale()); }

// Each path returns a new duplicate, so the caller frees the result in the same way whether or not
// a territory was found.
char* Platform_RegionOfLocale(const char* locale) {
  if (!locale) return String_Duplicate("");
  size_t n = languageLength(locale);
  // Only an underscore introduces a territory. "en-US" therefore has a language but no region,
  // although languageLength accepts the hyphen.
  if (n == 0 || locale[n] != '_') return String_Duplicate("");
  const char* territory = locale + n + 1;
  size_t length = 0;
  while (std::isalnum(static_cast<unsigned char>(territory[length]))) ++length;
  char region[8] = {};
  // Must come before the copy, because it keeps the writes inside region and leaves a zero at the
  // end. A longer part such as the "Latn" of "sr_Latn_RS" is not taken as a territory.
  if (length < 2 || length > 3) return String_Duplicate("");
  for (size_t i = 0; i < length; ++i)
    region[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(territory[i])));
  return String_Duplicate(region);
}

char* Platform_GetRegion() { return Platform_RegionOfLocale(userLocale()); }

void Push_ProcessEvents() {}
