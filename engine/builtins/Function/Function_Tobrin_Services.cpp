// The platform-service built-ins: achievements, cloud saves, advertising and shop, pictures, OpenFeint,
// Facebook, analytics, phone tiles, online saves and haptics. Each checks its arguments and hands them
// to the platform layer, which on this platform does nothing and answers its fixed default.
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Tobrin_Internal.h"
#include "engine/net/Networking/AchievementCache.h"
#include "engine/core/Async/Async.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/System/Platform.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Turns script calls into platform calls: a built-in checks its arguments, converts the script
// values to C types, calls the platform layer and stores an answer in result if there is one. The
// checks differ in strength: some report a wrong count or type, while others quietly skip the
// platform call. Cloud saves run in two steps, since the call gives the script a request number at
// once and the callback later turns the finished request into a map. Text handed to the platform
// mostly points straight into the script's arguments, so it is borrowed for the call.
bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }
bool isString(const SValue& v) { return Value_Kind(&v) == KIND_STRING; }
// Separates two cases for the platform calls: a string value without text gives "", while a value
// of another kind gives null.
const char* textOf(const SValue& v) { return isString(v) ? (v.value.text ? v.value.text : "") : nullptr; }

// The count check of the tables: reports "Illegal argument count" and gives false.
bool countIs(int32_t argc, int32_t expected) {
  // The count must match exactly, so callers can index args up to expected - 1 once this gives
  // true.
  if (argc == expected) return true;
  Code_Function_ErrorArgCount();
  return false;
}

// Platform calls that read a fixed number of arguments get them only when that many were passed.
bool has(int32_t argc, int32_t needed) { return argc >= needed; }

// An advertising slot: the real truncated, 0 to 4; -1 after reporting "Illegal advertising slot number".
int32_t adSlot(const SValue& v) {
  // Truncation comes before the range test, so 4.9 is accepted as slot 4, while 5 is reported.
  int32_t slot = Convert_RealToInt32(v.value.real);
  if (slot < 0 || slot > 4) {
    // The false asks for the non-fatal form of the error, so the script can go on and the caller
    // has to handle the -1.
    Error_ShowRuntime("Illegal advertising slot number", false);
    return -1;
  }
  return slot;
}

void setEmptyText(SValue& result) { Value_SetString(&result, ""); }

// achievement_post and its relations: a name and a real, passed on while the service is logged in.
template <typename Send>
void postAchievement(int32_t argc, const SValue* args, Send send) {
  // The count is tested before args[0] and args[1] are read. The send function then narrows the
  // double to the number type its platform call takes.
  if (!countIs(argc, 2)) return;
  if (!isString(args[0]) || !isReal(args[1])) {
    Code_Function_ErrorArgType();
    return;
  }
  // Arguments are checked before the login test, so a wrong call is reported even while logged
  // out; a correct one is then dropped without a message.
  if (Achievements_LoggedIn()) send(textOf(args[0]), args[1].value.real);
}

// Reads a file of the save area, else of the game's folder, whole with a NUL after it; null after the
// message "ERROR!!! :: Failed to open file: %s\n".
char* readCloudFile(const char* name) {
  char path[1024] = {};
  // The save area is asked first, so a saved file hides a bundled one of the same name. If the
  // saved file exists but its path cannot be built, the bundled file is still tried.
  bool found = (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(path, sizeof path, name)) ||
               (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, sizeof path, name));
  if (!found) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return nullptr;
  }
  int32_t size = 0;
  void* bytes = LoadSave_ReadWholeFile(path, &size);
  // The file can be found and still fail to read; this message shows the resolved path, where the
  // one above shows the script's name.
  if (!bytes) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return nullptr;
  }
  char* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size) + 1));
  std::memcpy(text, bytes, static_cast<size_t>(size));
  MEM_FREE(bytes);
  // The caller owns this block and must release it with MEM_FREE, as F_CloudFileSave does.
  return text;
}

// The two text arguments of the cloud saves: a count error unless two, a type error when neither is a
// string.
bool cloudArguments(int32_t argc, const SValue* args) {
  if (!countIs(argc, 2)) return false;
  if (!isString(args[0]) && !isString(args[1])) {
    Code_Function_ErrorArgType();
    return false;
  }
  return true;
}

// The usage line of a phone tile whose arguments are wrong, or the line that the platform has none.
void phoneTile(bool right, const char* usage) {
  // The message goes through "%s" so that its own characters are not read as format codes.
  DebugConsole->Output("%s", right ? "Windows Phone functionality not supported on this platform\n" : usage);
}

// The count is tested first, so args[0] is not read on an empty call. This and oneReal have the
// same parameters, which lets PHONE_TILE take either by name.
bool oneString(int32_t argc, const SValue* args) { return argc == 1 && isString(args[0]); }
bool oneReal(int32_t argc, const SValue* args) { return argc == 1 && isReal(args[0]); }

}  // namespace

BUILTIN(F_TobrinNothing) {}

BUILTIN(F_AchievementLogin) {
  if (countIs(argc, 0)) Platform_AchievementLogin();
}

// A wrong count is reported; a correct call has no further effect.
BUILTIN(F_AchievementLogout) { countIs(argc, 0); }

BUILTIN(F_AchievementPost) {
  postAchievement(argc, args, [](const char* name, double value) {
    // The platform call takes a pointer to a float, so the narrowed value needs a local variable,
    // which lives only until this function returns.
    float v = static_cast<float>(value);
    Platform_AchievementPost(name, &v);
  });
}

BUILTIN(F_AchievementPostScore) {
  postAchievement(argc, args, [](const char* name, double value) {
    // A score is a whole number here, so 99.9 is posted as 99, while F_AchievementPost keeps the
    // fraction as a float.
    int32_t score = Convert_RealToInt32(value);
    Platform_AchievementPostScore(name, &score);
  });
}

BUILTIN(F_AchievementIncrement) {
  postAchievement(argc, args, [](const char* name, double value) {
    float v = static_cast<float>(value);
    Platform_AchievementIncrement(name, &v);
  });
}

BUILTIN(F_AchievementAvailable) {
  if (countIs(argc, 0)) Value_SetReal(&result, Achievements_LoggedIn() ? 1 : 0);
}

BUILTIN(F_AchievementEvent) {
  LogConsole->Output("Calling F_Tobrin_AchievementEvent\n");
  // The log line above is written even when no argument was passed; the event itself needs one,
  // and a value that is not a string arrives as null.
  if (has(argc, 1)) Platform_AchievementEvent(textOf(args[0]));
}

BUILTIN(F_AchievementShow) {
  // Count and array go on together, so there is no count check here, in contrast to the calls
  // below that pass the array alone.
  Platform_AchievementShow(argc, args);
}

BUILTIN(F_AchievementLoadLeaderboard) {
  // The platform call gets no count, so four values must be present before the array is handed
  // over; further ones are not announced to it.
  if (has(argc, 4)) Platform_AchievementLoadLeaderboard(args);
}

BUILTIN(F_AchievementGetPic) {
  if (has(argc, 1)) Platform_AchievementGetPic(&args[0]);
}

BUILTIN(F_AchievementGetInfo) {
  if (has(argc, 1)) Platform_AchievementGetInfo(&args[0]);
}

BUILTIN(F_AchievementShowChallengeNotifications) {
  if (has(argc, 3)) Platform_AchievementShowChallengeNotifications(args);
}

BUILTIN(F_CloudFileSave) {
  // cloudArguments is satisfied by one string of the two, so the file name needs its own test;
  // with a real as the name the call ends here without a message.
  if (!cloudArguments(argc, args) || !isString(args[0])) return;
  char* data = readCloudFile(textOf(args[0]));
  if (!data) return;
  // The text goes over without a length and is freed on the next line, so the platform must not
  // keep this pointer after it returns.
  Platform_CloudSave(data, textOf(args[1]), Tobrin_CloudResult);
  MEM_FREE(data);
  // Read after the save was handed over, so the script gets a number for this request; the
  // callback reports its request's number under "id".
  Value_SetReal(&result, Async_PeekRequestId());
}

BUILTIN(F_CloudStringSave) {
  if (!cloudArguments(argc, args)) return;
  // The text belongs to the script's argument, so nothing is freed here, unlike in the file
  // version.
  Platform_CloudSave(textOf(args[0]), textOf(args[1]), Tobrin_CloudResult);
  Value_SetReal(&result, Async_PeekRequestId());
}

BUILTIN(F_CloudSynchronise) {
  Platform_CloudSynchronise(Tobrin_CloudResult);
  Value_SetReal(&result, Async_PeekRequestId());
}

// The sign of the status decides how the data is read. Negative: it is the error text. Positive:
// it is the result. Zero: it holds two texts back to back, the description and then the result, so
// "hello", NUL, "world" gives description "hello" and resultString "world".
int32_t Tobrin_CloudResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  // Without data the length counts as 0, whatever dataSize says.
  int32_t length = request->data ? request->dataSize : 0;
  // The two spare bytes cover data sent without a NUL: for the three bytes "abc" the block has 5
  // bytes, and afterFirst points at offset 4, its last one. strlen and afterFirst rely on the
  // bytes after the data being NUL.
  char* copy = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 2));
  if (length > 0) std::memcpy(copy, request->data, static_cast<size_t>(length));
  const char* afterFirst = copy + std::strlen(copy) + 1;  // within the two NULs at the worst
  int32_t status = request->status;
  // The map has the same five keys for every status, so a script can read them without testing
  // first. A text that does not apply is entered as 0 with a null text.
  SDSMapEntryInit entries[] = {
      {"id", static_cast<double>(request->id), nullptr},
      {"errorString", 0, status < 0 ? copy : nullptr},
      {"resultString", 0, status > 0 ? copy : (status == 0 ? afterFirst : nullptr)},
      {"status", static_cast<double>(status), nullptr},
      {"description", 0, status == 0 ? copy : nullptr},
  };
  *asyncLoad = DS_MapCreateFromEntries(5, entries);
  // The entries point into copy, so it must stay alive until the map has been built from them.
  MEM_FREE(copy);
  return ASYNC_EVENT_CLOUD;
}

BUILTIN(F_TobrinEnableAds) {
  // One letter stands for one argument, r for a real and s for a string, so the pattern fixes both
  // count and kinds.
  if (!Code_Function_CheckArgs(argc, args, "rrrrr")) return;
  // The last three arguments must be reals too but are not passed on.
  Platform_AdsEnable(Convert_RealToInt32(args[0].value.real), Convert_RealToInt32(args[1].value.real), 0);
}

BUILTIN(F_AdsEnable) {
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  Platform_AdsEnable(Convert_RealToInt32(args[0].value.real), Convert_RealToInt32(args[1].value.real),
                     Convert_RealToInt32(args[2].value.real));
}

BUILTIN(F_AdsDisable) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t slot = adSlot(args[0]);
  // adSlot has already reported a bad slot; the test keeps its -1 from reaching the platform.
  if (slot >= 0) Platform_AdsDisable(slot);
}

BUILTIN(F_AdsEvent) {
  if (countIs(argc, 1)) Platform_AdsEvent(&args[0]);
}

BUILTIN(F_AdsEventPreload) {
  if (countIs(argc, 1)) Platform_AdsEventPreload(&args[0]);
}

BUILTIN(F_AdsGetDisplayWidth) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t slot = adSlot(args[0]);
  // On a bad slot nothing is written, so result keeps its default.
  if (slot >= 0) Value_SetReal(&result, Platform_AdsGetDisplayWidth(slot));
}

BUILTIN(F_AdsGetDisplayHeight) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t slot = adSlot(args[0]);
  if (slot >= 0) Value_SetReal(&result, Platform_AdsGetDisplayHeight(slot));
}

BUILTIN(F_AdsMove) {
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  // The slot is the third argument here; the two reals before it are handed on first.
  int32_t slot = adSlot(args[2]);
  if (slot >= 0)
    Platform_AdsMove(Convert_RealToInt32(args[0].value.real), Convert_RealToInt32(args[1].value.real), slot);
}

BUILTIN(F_AdsInterstitialAvailable) {
  // No argument is read, so extra ones are ignored without an error; the three queries that follow
  // work the same way.
  Value_SetReal(&result, Platform_AdsInterstitialAvailable());
}

BUILTIN(F_AdsInterstitialDisplay) {
  Value_SetReal(&result, Platform_AdsInterstitialDisplay());
}

BUILTIN(F_AdsEngagementAvailable) {
  Value_SetReal(&result, Platform_AdsEngagementAvailable());
}

BUILTIN(F_AdsEngagementActive) {
  Value_SetReal(&result, Platform_AdsEngagementActive());
}

BUILTIN(F_AdsSetup) {
  if (has(argc, 1)) Platform_AdsSetup(&args[0]);
}

BUILTIN(F_AdsSetRewardCallback) {
  // A value that is not a real is not reported here, because Value_RealOrZero supplies the number.
  if (has(argc, 1)) Platform_AdsSetRewardCallback(Value_RealOrZero(&args[0]));
}

BUILTIN(F_PlayhavenAddNotificationBadge) {
  // With fewer than five arguments nothing is called and result keeps its default.
  if (has(argc, 5)) Value_SetReal(&result, Platform_PlayhavenAddNotificationBadge(args));
}

BUILTIN(F_PlayhavenPositionNotificationBadge) {
  if (has(argc, 4)) Platform_PlayhavenPositionNotificationBadge(args);
}

BUILTIN(F_ShopLeaveRating) {
  if (!Code_Function_CheckArgs(argc, args, "ssss")) return;
  // The pattern above admits strings alone, so textOf gives no null here.
  Platform_LeaveRating(textOf(args[0]), textOf(args[1]), textOf(args[2]), textOf(args[3]));
}

BUILTIN(F_SelectPicture) {
  // Set before the count check, so a wrong count is reported and still leaves -1 as the answer.
  Value_SetReal(&result, -1);
  countIs(argc, 0);
}

BUILTIN(F_GetPictureSprite) {
  Value_SetReal(&result, -1);
  countIs(argc, 0);
}

BUILTIN(F_OpenfeintStart) { countIs(argc, 0); }

BUILTIN(F_AchievementMapAchievement) {
  if (countIs(argc, 2)) Platform_AchievementMapAchievement(args);
}

BUILTIN(F_AchievementMapLeaderboard) {
  if (argc != 2 && argc != 3) {
    Code_Function_ErrorArgCount();
    return;
  }
  // The third argument is optional and is read only when argc is 3; with two arguments the kind is
  // 1.
  int32_t kind = argc == 3 ? Convert_RealToInt32(Value_RealOrZero(&args[2])) : 1;
  Platform_AchievementMapLeaderboard(Value_TextOrNull(&args[0]), Value_TextOrNull(&args[1]), kind);
}

BUILTIN(F_OpenfeintSendChallenge) {
  if (countIs(argc, 3)) Platform_OpenfeintSendChallenge(args);
}

BUILTIN(F_OpenfeintSendInvite) {
  if (countIs(argc, 1)) Platform_OpenfeintSendInvite(&args[0]);
}

BUILTIN(F_OpenfeintSendSocial) {
  if (countIs(argc, 3)) Platform_OpenfeintSendSocial(args);
}

BUILTIN(F_OpenfeintSetURL) {
  if (countIs(argc, 1)) Platform_OpenfeintSetURL(&args[0]);
}

BUILTIN(F_OpenfeintAcceptChallenge) {
  if (!countIs(argc, 0)) {
    // A script expects text from this call, so the error path answers "" instead of leaving the
    // default.
    setEmptyText(result);
    return;
  }
  // The returned block is given to result through Value_SetStringOwned, so it must not be freed or
  // used here afterwards.
  char* text = Platform_OpenfeintAcceptChallenge();
  if (text)
    Value_SetStringOwned(&result, text);
  else
    setEmptyText(result);
}

BUILTIN(F_AchievementLoginStatus) {
  if (countIs(argc, 0)) Value_SetReal(&result, Platform_AchievementLoginStatus());
}

BUILTIN(F_OpenfeintSendResult) {
  if (!countIs(argc, 2)) return;
  // The first value is rounded, not truncated as the slots and scores are: 2.7 becomes 3.
  Platform_OpenfeintSendResult(Convert_RoundToInt32(Value_RealOrZero(&args[0])), Value_TextOrNull(&args[1]));
}

BUILTIN(F_FacebookInit) {
  Value_SetReal(&result, Platform_FacebookInit());
}

BUILTIN(F_FacebookLogin) {
  if (countIs(argc, 1)) Value_SetReal(&result, Platform_FacebookLogin(Value_RealOrZero(&args[0])));
}

BUILTIN(F_FacebookStatus) {
  const char* status = Platform_FacebookStatus();
  // A null status becomes "", so the script gets a string either way.
  Value_SetString(&result, status ? status : "");
}

BUILTIN(F_FacebookGraphRequest) {
  if (countIs(argc, 4)) Value_SetReal(&result, Platform_FacebookGraphRequest(args));
}

BUILTIN(F_FacebookDialog) {
  if (countIs(argc, 3)) Value_SetReal(&result, Platform_FacebookDialog(args));
}

BUILTIN(F_FacebookLogout) {
  if (countIs(argc, 0)) Value_SetReal(&result, Platform_FacebookLogout());
}

BUILTIN(F_FacebookUserId) {
  // A wrong count takes the same path as a missing id: both give null here and "" as the answer.
  // F_FacebookAccessToken follows the same pattern.
  const char* id = countIs(argc, 0) ? Platform_FacebookUserId() : nullptr;
  Value_SetString(&result, id ? id : "");
}

BUILTIN(F_FacebookAccessToken) {
  const char* token = countIs(argc, 0) ? Platform_FacebookAccessToken() : nullptr;
  Value_SetString(&result, token ? token : "");
}

BUILTIN(F_FacebookPostMessage) {
  if (countIs(argc, 7)) Value_SetReal(&result, Platform_FacebookPostMessage(args));
}

BUILTIN(F_FacebookSendInvite) {
  if (countIs(argc, 5)) Value_SetReal(&result, Platform_FacebookSendInvite(args));
}

BUILTIN(F_AnalyticsEvent) {
  // Set first, so the answer is text even when the argument is wrong and no event is sent.
  setEmptyText(result);
  if (oneString(argc, args)) Platform_AnalyticsEvent(textOf(args[0]));
}

BUILTIN(F_AnalyticsEventExt) {
  setEmptyText(result);
  if (argc < 1 || !isString(args[0])) return;
  // After the name come key and value in turn. Integer division drops an odd last argument: six
  // arguments give (6 - 1) / 2 = 2 pairs and the sixth is ignored; two arguments give 0 pairs,
  // which sends the plain event.
  int32_t pairCount = (argc - 1) / 2;
  if (pairCount == 0) {
    Platform_AnalyticsEvent(textOf(args[0]));
    return;
  }
  SAnalyticsPair* pairs = static_cast<SAnalyticsPair*>(MEM_ALLOC(sizeof(SAnalyticsPair) * pairCount));
  bool wellFormed = true;
  // The loop stops at the first bad pair, leaving the rest of the array unfilled; the array is
  // then not sent.
  for (int32_t i = 0; i < pairCount && wellFormed; ++i) {
    // Pair i sits at 1 + 2i and 2 + 2i, so pair 1 is args[3] and args[4].
    const SValue& key = args[1 + 2 * i];
    const SValue& value = args[2 + 2 * i];
    wellFormed = isString(key) && isReal(value);
    // The key is a pointer into the argument's text, not a copy, so freeing the array later frees
    // no strings.
    if (wellFormed) pairs[i] = {textOf(key), value.value.real};
  }
  // One bad pair drops the whole event, not just that pair.
  if (wellFormed)
    Platform_AnalyticsEventExt(textOf(args[0]), pairCount, pairs);
  else
    Error_Show("malformed analytics parameter must be string, number pair", false);
  // Reached on both outcomes, so the array is released after an error as well.
  MEM_FREE(pairs);
}

// Builds a tile built-in from the name of a check function and a usage line. These built-ins print
// one line and leave result alone; wrong arguments raise no script error.
#define PHONE_TILE(fnName, test, usage) \
  BUILTIN(fnName) { phoneTile(test(argc, args), usage); }

PHONE_TILE(F_WinphoneTileTitle, oneString, "incorrect arguments to winphone_tile_title( title )\n")
PHONE_TILE(F_WinphoneTileCount, oneReal, "incorrect arguments to winphone_tile_count( count )\n")
PHONE_TILE(F_WinphoneTileBackTitle, oneString, "incorrect arguments to winphone_tile_back_title( title )\n")
PHONE_TILE(F_WinphoneTileBackContent, oneString, "incorrect arguments to winphone_tile_back_content( content )\n")
PHONE_TILE(F_WinphoneTileBackContentWide, oneString,
           "incorrect arguments to winphone_tile_back_content_wide( content )\n")
PHONE_TILE(F_WinphoneTileFrontImage, oneString, "incorrect arguments to winphone_tile_front_image( filename )\n")
PHONE_TILE(F_WinphoneTileFrontImageSmall, oneString,
           "incorrect arguments to winphone_tile_front_image_small( filename )\n")
PHONE_TILE(F_WinphoneTileFrontImageWide, oneString,
           "incorrect arguments to winphone_tile_front_image_wide( filename )\n")
PHONE_TILE(F_WinphoneTileBackImage, oneString, "incorrect arguments to winphone_tile_back_image( filename )\n")
PHONE_TILE(F_WinphoneTileBackImageWide, oneString,
           "incorrect arguments to winphone_tile_back_image_wide( filename )\n")
PHONE_TILE(F_WinphoneTileBackgroundColour, oneReal,
           "incorrect arguments to winphone_tile_background_color( color )\n")
PHONE_TILE(F_WinphoneTileIconImage, oneString, "incorrect arguments to winphone_tile_icon_image( filename )\n")
PHONE_TILE(F_WinphoneTileSmallIconImage, oneString,
           "incorrect arguments to winphone_tile_small_icon_image( filename )\n")
PHONE_TILE(F_WinphoneTileSmallBackgroundImage, oneString,
           "incorrect arguments to winphone_tile_small_background_image( filename )\n")

#undef PHONE_TILE

BUILTIN(F_WinphoneTileWideContent) {
  bool right = argc == 2 && (isString(args[0]) || isReal(args[1]));
  phoneTile(right, "incorrect arguments to winphone_tile_wide_content( content, index )\n");
  // A correct call is finished once the platform line is printed. A wrong one goes on to raise a
  // script error after its usage line, which the PHONE_TILE built-ins do not do.
  if (right) return;
  if (argc != 2)
    Code_Function_ErrorArgCount();
  else
    Code_Function_ErrorArgType();
}

BUILTIN(F_WinphoneTileCycleImages) {
  // One to nine file names are accepted, and the first one's kind is tested; argc >= 1 comes first
  // so that args[0] exists.
  bool right = argc >= 1 && argc <= 9 && isString(args[0]);
  phoneTile(right, "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
  if (!right) Code_Function_ErrorArgCount();
}

BUILTIN(F_OnlineSaveEmpty) { setEmptyText(result); }

BUILTIN(F_ImmersionPlayEffect) {
  // An effect number is required, so an empty call is reported before args[0] is read; further
  // arguments are ignored.
  if (argc < 1) {
    Error_Show("Too few arguments to immersion_play()", false);
    return;
  }
  Platform_ImmersionPlayEffect(Convert_RoundToInt32(Value_RealOrZero(&args[0])));
}
