// The implementations of the platform-service family, shared between its files and its one
// registration table (Function_Tobrin.cpp).
#pragma once
#include <cstdint>

// Forward declarations are enough for this header, because the signatures use these types only
// through pointers and references. A file that defines one of the functions and touches a value or
// an instance must include the full definition itself.
class CInstance;
// Indexing args needs the complete type, since args[1] lies sizeof(SValue) bytes after args[0].
struct SValue;
// Needed only by Tobrin_CloudResult at the end of the header; it is not part of the built-ins'
// signature.
struct HTTP_REQ_CONTEXT;

// Gives the built-ins one common signature, so that pointers to them fit the same table. The
// answer goes out through result, and the input arrives as an array. TOBRIN_BUILTIN(F_UrlOpen);
// becomes void F_UrlOpen(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue*
// args);. If the parameter list changes here, change the definitions too: a body with the old list
// still compiles, but as a separate overload, and the declared function is then undefined at link
// time.
#define TOBRIN_BUILTIN(name) void name(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args)

// Achievements and leaderboards.
TOBRIN_BUILTIN(F_AchievementLogin);
// These functions have external linkage, so each name must be unique in the program and its body
// must stand outside an unnamed namespace. A declaration without a body goes unnoticed until
// something calls it or takes its address.
TOBRIN_BUILTIN(F_AchievementLogout);
TOBRIN_BUILTIN(F_AchievementPost);
TOBRIN_BUILTIN(F_AchievementPostScore);
TOBRIN_BUILTIN(F_AchievementAvailable);
TOBRIN_BUILTIN(F_AchievementIncrement);
TOBRIN_BUILTIN(F_AchievementEvent);
TOBRIN_BUILTIN(F_AchievementShow);
TOBRIN_BUILTIN(F_AchievementLoadLeaderboard);
TOBRIN_BUILTIN(F_AchievementGetPic);
TOBRIN_BUILTIN(F_AchievementGetInfo);
TOBRIN_BUILTIN(F_AchievementShowChallengeNotifications);
// Cloud saves.
TOBRIN_BUILTIN(F_CloudFileSave);
TOBRIN_BUILTIN(F_CloudStringSave);
TOBRIN_BUILTIN(F_CloudSynchronise);
// Advertising and shop.
TOBRIN_BUILTIN(F_TobrinEnableAds);
// A different function from F_TobrinEnableAds, however close the names are. Both have the same
// type, so the compiler cannot notice if the two are swapped in a table.
TOBRIN_BUILTIN(F_AdsEnable);
TOBRIN_BUILTIN(F_AdsDisable);
TOBRIN_BUILTIN(F_AdsEvent);
TOBRIN_BUILTIN(F_AdsEventPreload);
TOBRIN_BUILTIN(F_AdsGetDisplayWidth);
TOBRIN_BUILTIN(F_AdsGetDisplayHeight);
TOBRIN_BUILTIN(F_AdsMove);
TOBRIN_BUILTIN(F_AdsInterstitialAvailable);
TOBRIN_BUILTIN(F_AdsInterstitialDisplay);
TOBRIN_BUILTIN(F_AdsEngagementAvailable);
TOBRIN_BUILTIN(F_AdsEngagementActive);
TOBRIN_BUILTIN(F_AdsSetup);
TOBRIN_BUILTIN(F_AdsSetRewardCallback);
TOBRIN_BUILTIN(F_PlayhavenAddNotificationBadge);
TOBRIN_BUILTIN(F_PlayhavenPositionNotificationBadge);
TOBRIN_BUILTIN(F_ShopLeaveRating);
// Pictures.
TOBRIN_BUILTIN(F_SelectPicture);
TOBRIN_BUILTIN(F_GetPictureSprite);
// OpenFeint.
TOBRIN_BUILTIN(F_OpenfeintStart);
// This function and the next one stand in this group despite their Achievement prefix, as does
// F_AchievementLoginStatus below. The grouping is for the reader only; the order of declarations
// has no effect.
TOBRIN_BUILTIN(F_AchievementMapAchievement);
TOBRIN_BUILTIN(F_AchievementMapLeaderboard);
TOBRIN_BUILTIN(F_OpenfeintSendChallenge);
TOBRIN_BUILTIN(F_OpenfeintSendInvite);
TOBRIN_BUILTIN(F_OpenfeintSendSocial);
TOBRIN_BUILTIN(F_OpenfeintSetURL);
TOBRIN_BUILTIN(F_OpenfeintAcceptChallenge);
TOBRIN_BUILTIN(F_AchievementLoginStatus);
TOBRIN_BUILTIN(F_OpenfeintSendResult);
// Facebook.
TOBRIN_BUILTIN(F_FacebookInit);
TOBRIN_BUILTIN(F_FacebookLogin);
TOBRIN_BUILTIN(F_FacebookStatus);
TOBRIN_BUILTIN(F_FacebookGraphRequest);
TOBRIN_BUILTIN(F_FacebookDialog);
TOBRIN_BUILTIN(F_FacebookLogout);
TOBRIN_BUILTIN(F_FacebookUserId);
TOBRIN_BUILTIN(F_FacebookAccessToken);
TOBRIN_BUILTIN(F_FacebookPostMessage);
TOBRIN_BUILTIN(F_FacebookSendInvite);
// Analytics, phone tiles, online saves and haptics.
TOBRIN_BUILTIN(F_AnalyticsEvent);
TOBRIN_BUILTIN(F_AnalyticsEventExt);
TOBRIN_BUILTIN(F_WinphoneTileTitle);
TOBRIN_BUILTIN(F_WinphoneTileCount);
TOBRIN_BUILTIN(F_WinphoneTileBackTitle);
TOBRIN_BUILTIN(F_WinphoneTileBackContent);
TOBRIN_BUILTIN(F_WinphoneTileBackContentWide);
TOBRIN_BUILTIN(F_WinphoneTileFrontImage);
TOBRIN_BUILTIN(F_WinphoneTileFrontImageSmall);
TOBRIN_BUILTIN(F_WinphoneTileFrontImageWide);
TOBRIN_BUILTIN(F_WinphoneTileBackImage);
TOBRIN_BUILTIN(F_WinphoneTileBackImageWide);
TOBRIN_BUILTIN(F_WinphoneTileBackgroundColour);
TOBRIN_BUILTIN(F_WinphoneTileIconImage);
TOBRIN_BUILTIN(F_WinphoneTileSmallIconImage);
TOBRIN_BUILTIN(F_WinphoneTileWideContent);
TOBRIN_BUILTIN(F_WinphoneTileCycleImages);
TOBRIN_BUILTIN(F_WinphoneTileSmallBackgroundImage);
TOBRIN_BUILTIN(F_OnlineSaveEmpty);
TOBRIN_BUILTIN(F_ImmersionPlayEffect);
// Calls that do nothing and leave the real 0.
TOBRIN_BUILTIN(F_TobrinNothing);

// Device, display and utility built-ins.
TOBRIN_BUILTIN(F_UrlOpen);
TOBRIN_BUILTIN(F_UrlGetDomain);
TOBRIN_BUILTIN(F_GetTimer);
TOBRIN_BUILTIN(F_TobrinGetPlatform);
TOBRIN_BUILTIN(F_TobrinGetDevice);
TOBRIN_BUILTIN(F_TobrinGetCPUDetails);
TOBRIN_BUILTIN(F_OsGetConfig);
TOBRIN_BUILTIN(F_OsGetInfo);
TOBRIN_BUILTIN(F_OsGetLanguage);
TOBRIN_BUILTIN(F_OsGetRegion);
TOBRIN_BUILTIN(F_CodeIsCompiled);
TOBRIN_BUILTIN(F_DisplayGetDpiX);
TOBRIN_BUILTIN(F_DisplayGetDpiY);
TOBRIN_BUILTIN(F_DisplaySetGuiSize);
TOBRIN_BUILTIN(F_DisplayGetGuiWidth);
TOBRIN_BUILTIN(F_DisplayGetGuiHeight);
TOBRIN_BUILTIN(F_DisplaySetGuiMaximise);
TOBRIN_BUILTIN(F_DeviceMouseXToGui);
TOBRIN_BUILTIN(F_DeviceMouseYToGui);
TOBRIN_BUILTIN(F_DeviceMouseRawX);
TOBRIN_BUILTIN(F_DeviceMouseRawY);
TOBRIN_BUILTIN(F_DeviceGetTiltX);
TOBRIN_BUILTIN(F_DeviceGetTiltY);
TOBRIN_BUILTIN(F_DeviceGetTiltZ);
TOBRIN_BUILTIN(F_DeviceIsKeypadOpen);
TOBRIN_BUILTIN(F_OsIsPaused);
TOBRIN_BUILTIN(F_WindowHasFocus);
TOBRIN_BUILTIN(F_Base64Encode);
TOBRIN_BUILTIN(F_Base64Decode);
// MD5 works on bytes, not characters, so the same text in another encoding gives another digest.
// The string variants are therefore not interchangeable, and mixing them up in a table would break
// comparisons with digests computed earlier.
TOBRIN_BUILTIN(F_Md5StringUnicode);
TOBRIN_BUILTIN(F_Md5StringUtf8);
TOBRIN_BUILTIN(F_Md5File);
TOBRIN_BUILTIN(F_Sha1StringUnicode);
TOBRIN_BUILTIN(F_Sha1StringUtf8);
TOBRIN_BUILTIN(F_Sha1File);
TOBRIN_BUILTIN(F_OsIsNetworkConnected);
TOBRIN_BUILTIN(F_OsPowersaveEnable);
TOBRIN_BUILTIN(F_OsLockOrientation);
TOBRIN_BUILTIN(F_KscReleaseMode);
TOBRIN_BUILTIN(F_ApplicationSurfaceDrawEnable);
TOBRIN_BUILTIN(F_ApplicationGetPosition);
TOBRIN_BUILTIN(F_ApplicationSurfaceEnable);
TOBRIN_BUILTIN(F_ApplicationSurfaceIsEnabled);
// Further built-ins must be declared above the #undef that follows, because the macro name is
// unknown after it. Removing the macro keeps it from leaking into the files that include this
// header.
TOBRIN_BUILTIN(F_PlayerRun);

#undef TOBRIN_BUILTIN

// The result callback of a cloud request: the async_load map of the cloud event; returns 67.
int32_t Tobrin_CloudResult(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad);
