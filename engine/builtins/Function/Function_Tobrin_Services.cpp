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

bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }
bool isString(const SValue& v) { return Value_Kind(&v) == KIND_STRING; }
const char* textOf(const SValue& v) { return isString(v) ? (v.value.text ? v.value.text : "") : nullptr; }

// The count check of the tables: reports "Illegal argument count" and gives false.
bool countIs(int32_t argc, int32_t expected) {
  if (argc == expected) return true;
  Code_Function_ErrorArgCount();
  return false;
}

// Platform calls that read a fixed number of arguments get them only when that many were passed.
bool has(int32_t argc, int32_t needed) { return argc >= needed; }

// An advertising slot: the real truncated, 0 to 4; -1 after reporting "Illegal advertising slot number".
int32_t adSlot(const SValue& v) {
  int32_t slot = Convert_RealToInt32(v.value.real);
  if (slot < 0 || slot > 4) {
    Error_ShowRuntime("Illegal advertising slot number", false);
    return -1;
  }
  return slot;
}

void setEmptyText(SValue& result) { Value_SetString(&result, ""); }

// achievement_post and its relations: a name and a real, passed on while the service is logged in.
template <typename Send>
void postAchievement(int32_t argc, const SValue* args, Send send) {
  if (!countIs(argc, 2)) return;
  if (!isString(args[0]) || !isReal(args[1])) {
    Code_Function_ErrorArgType();
    return;
  }
  if (Achievements_LoggedIn()) send(textOf(args[0]), args[1].value.real);
}

// Reads a file of the save area, else of the game's folder, whole with a NUL after it; null after the
// message "ERROR!!! :: Failed to open file: %s\n".
char* readCloudFile(const char* name) {
  char path[1024] = {};
  bool found = (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(path, sizeof path, name)) ||
               (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, sizeof path, name));
  if (!found) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return nullptr;
  }
  int32_t size = 0;
  void* bytes = LoadSave_ReadWholeFile(path, &size);
  if (!bytes) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
    return nullptr;
  }
  char* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size) + 1));
  std::memcpy(text, bytes, static_cast<size_t>(size));
  MEM_FREE(bytes);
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
  DebugConsole->Output("%s", right ? "Windows Phone functionality not supported on this platform\n" : usage);
}

bool oneString(int32_t argc, const SValue* args) { return argc == 1 && isString(args[0]); }
bool oneReal(int32_t argc, const SValue* args) { return argc == 1 && isReal(args[0]); }

}  // namespace

void F_TobrinNothing(SValue&, CInstance*, CInstance*, int32_t, SValue*) {}

void F_AchievementLogin(SValue&, CInstance*, CInstance*, int32_t argc, SValue*) {
  if (countIs(argc, 0)) Platform_AchievementLogin();
}

void F_AchievementLogout(SValue&, CInstance*, CInstance*, int32_t argc, SValue*) { countIs(argc, 0); }

void F_AchievementPost(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  postAchievement(argc, args, [](const char* name, double value) {
    float v = static_cast<float>(value);
    Platform_AchievementPost(name, &v);
  });
}

void F_AchievementPostScore(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  postAchievement(argc, args, [](const char* name, double value) {
    int32_t score = Convert_RealToInt32(value);
    Platform_AchievementPostScore(name, &score);
  });
}

void F_AchievementIncrement(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  postAchievement(argc, args, [](const char* name, double value) {
    float v = static_cast<float>(value);
    Platform_AchievementIncrement(name, &v);
  });
}

void F_AchievementAvailable(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  if (countIs(argc, 0)) Value_SetReal(&result, Achievements_LoggedIn() ? 1 : 0);
}

void F_AchievementEvent(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  LogConsole->Output("Calling F_Tobrin_AchievementEvent\n");
  if (has(argc, 1)) Platform_AchievementEvent(textOf(args[0]));
}

void F_AchievementShow(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  Platform_AchievementShow(argc, args);
}

void F_AchievementLoadLeaderboard(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 4)) Platform_AchievementLoadLeaderboard(args);
}

void F_AchievementGetPic(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 1)) Platform_AchievementGetPic(&args[0]);
}

void F_AchievementGetInfo(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 1)) Platform_AchievementGetInfo(&args[0]);
}

void F_AchievementShowChallengeNotifications(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 3)) Platform_AchievementShowChallengeNotifications(args);
}

void F_CloudFileSave(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!cloudArguments(argc, args) || !isString(args[0])) return;
  char* data = readCloudFile(textOf(args[0]));
  if (!data) return;
  Platform_CloudSave(data, textOf(args[1]), Tobrin_CloudResult);
  MEM_FREE(data);
  Value_SetReal(&result, Async_PeekRequestId());
}

void F_CloudStringSave(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!cloudArguments(argc, args)) return;
  Platform_CloudSave(textOf(args[0]), textOf(args[1]), Tobrin_CloudResult);
  Value_SetReal(&result, Async_PeekRequestId());
}

void F_CloudSynchronise(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  Platform_CloudSynchronise(Tobrin_CloudResult);
  Value_SetReal(&result, Async_PeekRequestId());
}

int32_t Tobrin_CloudResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  int32_t length = request->data ? request->dataSize : 0;
  char* copy = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 2));
  if (length > 0) std::memcpy(copy, request->data, static_cast<size_t>(length));
  const char* afterFirst = copy + std::strlen(copy) + 1;  // within the two NULs at the worst
  int32_t status = request->status;
  SDSMapEntryInit entries[] = {
      {"id", static_cast<double>(request->id), nullptr},
      {"errorString", 0, status < 0 ? copy : nullptr},
      {"resultString", 0, status > 0 ? copy : (status == 0 ? afterFirst : nullptr)},
      {"status", static_cast<double>(status), nullptr},
      {"description", 0, status == 0 ? copy : nullptr},
  };
  *asyncLoad = DS_MapCreateFromEntries(5, entries);
  MEM_FREE(copy);
  return ASYNC_EVENT_CLOUD;
}

void F_TobrinEnableAds(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "rrrrr")) return;
  Platform_AdsEnable(Convert_RealToInt32(args[0].value.real), Convert_RealToInt32(args[1].value.real), 0);
}

void F_AdsEnable(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  Platform_AdsEnable(Convert_RealToInt32(args[0].value.real), Convert_RealToInt32(args[1].value.real),
                     Convert_RealToInt32(args[2].value.real));
}

void F_AdsDisable(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t slot = adSlot(args[0]);
  if (slot >= 0) Platform_AdsDisable(slot);
}

void F_AdsEvent(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 1)) Platform_AdsEvent(&args[0]);
}

void F_AdsEventPreload(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 1)) Platform_AdsEventPreload(&args[0]);
}

void F_AdsGetDisplayWidth(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t slot = adSlot(args[0]);
  if (slot >= 0) Value_SetReal(&result, Platform_AdsGetDisplayWidth(slot));
}

void F_AdsGetDisplayHeight(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "r")) return;
  int32_t slot = adSlot(args[0]);
  if (slot >= 0) Value_SetReal(&result, Platform_AdsGetDisplayHeight(slot));
}

void F_AdsMove(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "rrr")) return;
  int32_t slot = adSlot(args[2]);
  if (slot >= 0)
    Platform_AdsMove(Convert_RealToInt32(args[0].value.real), Convert_RealToInt32(args[1].value.real), slot);
}

void F_AdsInterstitialAvailable(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  Value_SetReal(&result, Platform_AdsInterstitialAvailable());
}

void F_AdsInterstitialDisplay(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  Value_SetReal(&result, Platform_AdsInterstitialDisplay());
}

void F_AdsEngagementAvailable(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  Value_SetReal(&result, Platform_AdsEngagementAvailable());
}

void F_AdsEngagementActive(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  Value_SetReal(&result, Platform_AdsEngagementActive());
}

void F_AdsSetup(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 1)) Platform_AdsSetup(&args[0]);
}

void F_AdsSetRewardCallback(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 1)) Platform_AdsSetRewardCallback(Value_RealOrZero(&args[0]));
}

void F_PlayhavenAddNotificationBadge(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 5)) Value_SetReal(&result, Platform_PlayhavenAddNotificationBadge(args));
}

void F_PlayhavenPositionNotificationBadge(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (has(argc, 4)) Platform_PlayhavenPositionNotificationBadge(args);
}

void F_ShopLeaveRating(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!Code_Function_CheckArgs(argc, args, "ssss")) return;
  Platform_LeaveRating(textOf(args[0]), textOf(args[1]), textOf(args[2]), textOf(args[3]));
}

void F_SelectPicture(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  Value_SetReal(&result, -1);
  countIs(argc, 0);
}

void F_GetPictureSprite(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  Value_SetReal(&result, -1);
  countIs(argc, 0);
}

void F_OpenfeintStart(SValue&, CInstance*, CInstance*, int32_t argc, SValue*) { countIs(argc, 0); }

void F_AchievementMapAchievement(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 2)) Platform_AchievementMapAchievement(args);
}

void F_AchievementMapLeaderboard(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (argc != 2 && argc != 3) {
    Code_Function_ErrorArgCount();
    return;
  }
  int32_t kind = argc == 3 ? Convert_RealToInt32(Value_RealOrZero(&args[2])) : 1;
  Platform_AchievementMapLeaderboard(Value_TextOrNull(&args[0]), Value_TextOrNull(&args[1]), kind);
}

void F_OpenfeintSendChallenge(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 3)) Platform_OpenfeintSendChallenge(args);
}

void F_OpenfeintSendInvite(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 1)) Platform_OpenfeintSendInvite(&args[0]);
}

void F_OpenfeintSendSocial(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 3)) Platform_OpenfeintSendSocial(args);
}

void F_OpenfeintSetURL(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 1)) Platform_OpenfeintSetURL(&args[0]);
}

void F_OpenfeintAcceptChallenge(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  if (!countIs(argc, 0)) {
    setEmptyText(result);
    return;
  }
  char* text = Platform_OpenfeintAcceptChallenge();
  if (text)
    Value_SetStringOwned(&result, text);
  else
    setEmptyText(result);
}

void F_AchievementLoginStatus(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  if (countIs(argc, 0)) Value_SetReal(&result, Platform_AchievementLoginStatus());
}

void F_OpenfeintSendResult(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (!countIs(argc, 2)) return;
  Platform_OpenfeintSendResult(Convert_RoundToInt32(Value_RealOrZero(&args[0])), Value_TextOrNull(&args[1]));
}

void F_FacebookInit(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  Value_SetReal(&result, Platform_FacebookInit());
}

void F_FacebookLogin(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 1)) Value_SetReal(&result, Platform_FacebookLogin(Value_RealOrZero(&args[0])));
}

void F_FacebookStatus(SValue& result, CInstance*, CInstance*, int32_t, SValue*) {
  const char* status = Platform_FacebookStatus();
  Value_SetString(&result, status ? status : "");
}

void F_FacebookGraphRequest(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 4)) Value_SetReal(&result, Platform_FacebookGraphRequest(args));
}

void F_FacebookDialog(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 3)) Value_SetReal(&result, Platform_FacebookDialog(args));
}

void F_FacebookLogout(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  if (countIs(argc, 0)) Value_SetReal(&result, Platform_FacebookLogout());
}

void F_FacebookUserId(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  const char* id = countIs(argc, 0) ? Platform_FacebookUserId() : nullptr;
  Value_SetString(&result, id ? id : "");
}

void F_FacebookAccessToken(SValue& result, CInstance*, CInstance*, int32_t argc, SValue*) {
  const char* token = countIs(argc, 0) ? Platform_FacebookAccessToken() : nullptr;
  Value_SetString(&result, token ? token : "");
}

void F_FacebookPostMessage(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 7)) Value_SetReal(&result, Platform_FacebookPostMessage(args));
}

void F_FacebookSendInvite(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (countIs(argc, 5)) Value_SetReal(&result, Platform_FacebookSendInvite(args));
}

void F_AnalyticsEvent(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  setEmptyText(result);
  if (oneString(argc, args)) Platform_AnalyticsEvent(textOf(args[0]));
}

void F_AnalyticsEventExt(SValue& result, CInstance*, CInstance*, int32_t argc, SValue* args) {
  setEmptyText(result);
  if (argc < 1 || !isString(args[0])) return;
  int32_t pairCount = (argc - 1) / 2;
  if (pairCount == 0) {
    Platform_AnalyticsEvent(textOf(args[0]));
    return;
  }
  SAnalyticsPair* pairs = static_cast<SAnalyticsPair*>(MEM_ALLOC(sizeof(SAnalyticsPair) * pairCount));
  bool wellFormed = true;
  for (int32_t i = 0; i < pairCount && wellFormed; ++i) {
    const SValue& key = args[1 + 2 * i];
    const SValue& value = args[2 + 2 * i];
    wellFormed = isString(key) && isReal(value);
    if (wellFormed) pairs[i] = {textOf(key), value.value.real};
  }
  if (wellFormed)
    Platform_AnalyticsEventExt(textOf(args[0]), pairCount, pairs);
  else
    Error_Show("malformed analytics parameter must be string, number pair", false);
  MEM_FREE(pairs);
}

#define PHONE_TILE(fnName, test, usage) \
  void fnName(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) { phoneTile(test(argc, args), usage); }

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

void F_WinphoneTileWideContent(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  bool right = argc == 2 && (isString(args[0]) || isReal(args[1]));
  phoneTile(right, "incorrect arguments to winphone_tile_wide_content( content, index )\n");
  if (right) return;
  if (argc != 2)
    Code_Function_ErrorArgCount();
  else
    Code_Function_ErrorArgType();
}

void F_WinphoneTileCycleImages(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  bool right = argc >= 1 && argc <= 9 && isString(args[0]);
  phoneTile(right, "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
  if (!right) Code_Function_ErrorArgCount();
}

void F_OnlineSaveEmpty(SValue& result, CInstance*, CInstance*, int32_t, SValue*) { setEmptyText(result); }

void F_ImmersionPlayEffect(SValue&, CInstance*, CInstance*, int32_t argc, SValue* args) {
  if (argc < 1) {
    Error_Show("Too few arguments to immersion_play()", false);
    return;
  }
  Platform_ImmersionPlayEffect(Convert_RoundToInt32(Value_RealOrZero(&args[0])));
}
