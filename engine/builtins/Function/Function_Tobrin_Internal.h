// The implementations of the platform-service family, shared between its files and its one
// registration table (Function_Tobrin.cpp).
#pragma once
#include <cstdint>

#include "engine/code/Code_Function.h"

// Declares the script built-ins for platform services and for device, display and utility calls,
// so that the files defining them and the table registering them share one set of signatures. A
// body works on argc, args and result: it reads the script's arguments by index and answers by
// writing result. A body that returns without writing leaves result as the caller set it, which is
// how calls with no answer end. Cloud saves answer a second time, later, through the callback
// declared last.
class CInstance;
struct SValue;
// A forward declaration is enough here, because the callback takes a pointer; the file that
// defines it needs the full type to read the request's fields.
struct HTTP_REQ_CONTEXT;

// Achievements and leaderboards.
BUILTIN(F_AchievementLogin);
BUILTIN(F_AchievementLogout);
BUILTIN(F_AchievementPost);
BUILTIN(F_AchievementPostScore);
// Answers from the same login test that gates the posting built-ins, so a script can ask
// beforehand whether a post would be passed on.
BUILTIN(F_AchievementAvailable);
BUILTIN(F_AchievementIncrement);
BUILTIN(F_AchievementEvent);
BUILTIN(F_AchievementShow);
BUILTIN(F_AchievementLoadLeaderboard);
BUILTIN(F_AchievementGetPic);
BUILTIN(F_AchievementGetInfo);
BUILTIN(F_AchievementShowChallengeNotifications);
// Cloud saves.
BUILTIN(F_CloudFileSave);
BUILTIN(F_CloudStringSave);
BUILTIN(F_CloudSynchronise);
// Advertising and shop.
BUILTIN(F_TobrinEnableAds);
// Takes three reals and passes them on, while F_TobrinEnableAds takes five, passes on the first
// two and puts 0 in third place.
BUILTIN(F_AdsEnable);
BUILTIN(F_AdsDisable);
BUILTIN(F_AdsEvent);
BUILTIN(F_AdsEventPreload);
BUILTIN(F_AdsGetDisplayWidth);
BUILTIN(F_AdsGetDisplayHeight);
BUILTIN(F_AdsMove);
BUILTIN(F_AdsInterstitialAvailable);
BUILTIN(F_AdsInterstitialDisplay);
BUILTIN(F_AdsEngagementAvailable);
BUILTIN(F_AdsEngagementActive);
BUILTIN(F_AdsSetup);
BUILTIN(F_AdsSetRewardCallback);
BUILTIN(F_PlayhavenAddNotificationBadge);
BUILTIN(F_PlayhavenPositionNotificationBadge);
BUILTIN(F_ShopLeaveRating);
// Pictures.
BUILTIN(F_SelectPicture);
// Like F_SelectPicture, answers -1 whether or not the argument count is right.
BUILTIN(F_GetPictureSprite);
// OpenFeint.
BUILTIN(F_OpenfeintStart);
BUILTIN(F_AchievementMapAchievement);
BUILTIN(F_AchievementMapLeaderboard);
BUILTIN(F_OpenfeintSendChallenge);
BUILTIN(F_OpenfeintSendInvite);
BUILTIN(F_OpenfeintSendSocial);
BUILTIN(F_OpenfeintSetURL);
BUILTIN(F_OpenfeintAcceptChallenge);
// Asks the platform layer for its status value, unlike F_AchievementAvailable, which turns the
// login test into 1 or 0.
BUILTIN(F_AchievementLoginStatus);
BUILTIN(F_OpenfeintSendResult);
// Facebook.
BUILTIN(F_FacebookInit);
BUILTIN(F_FacebookLogin);
BUILTIN(F_FacebookStatus);
BUILTIN(F_FacebookGraphRequest);
BUILTIN(F_FacebookDialog);
BUILTIN(F_FacebookLogout);
BUILTIN(F_FacebookUserId);
BUILTIN(F_FacebookAccessToken);
BUILTIN(F_FacebookPostMessage);
BUILTIN(F_FacebookSendInvite);
// Analytics, phone tiles, online saves and haptics.
BUILTIN(F_AnalyticsEvent);
BUILTIN(F_AnalyticsEventExt);
BUILTIN(F_WinphoneTileTitle);
BUILTIN(F_WinphoneTileCount);
BUILTIN(F_WinphoneTileBackTitle);
BUILTIN(F_WinphoneTileBackContent);
BUILTIN(F_WinphoneTileBackContentWide);
BUILTIN(F_WinphoneTileFrontImage);
BUILTIN(F_WinphoneTileFrontImageSmall);
BUILTIN(F_WinphoneTileFrontImageWide);
BUILTIN(F_WinphoneTileBackImage);
BUILTIN(F_WinphoneTileBackImageWide);
BUILTIN(F_WinphoneTileBackgroundColour);
BUILTIN(F_WinphoneTileIconImage);
BUILTIN(F_WinphoneTileSmallIconImage);
BUILTIN(F_WinphoneTileWideContent);
BUILTIN(F_WinphoneTileCycleImages);
BUILTIN(F_WinphoneTileSmallBackgroundImage);
// Answers an empty text instead of the real 0 of F_TobrinNothing, for script names whose result is
// used as a string.
BUILTIN(F_OnlineSaveEmpty);
BUILTIN(F_ImmersionPlayEffect);
// Calls that do nothing and leave the real 0.
BUILTIN(F_TobrinNothing);

// Device, display and utility built-ins.
BUILTIN(F_UrlOpen);
BUILTIN(F_UrlGetDomain);
BUILTIN(F_GetTimer);
BUILTIN(F_TobrinGetPlatform);
BUILTIN(F_TobrinGetDevice);
BUILTIN(F_TobrinGetCPUDetails);
BUILTIN(F_OsGetConfig);
BUILTIN(F_OsGetInfo);
BUILTIN(F_OsGetLanguage);
BUILTIN(F_OsGetRegion);
BUILTIN(F_CodeIsCompiled);
BUILTIN(F_DisplayGetDpiX);
BUILTIN(F_DisplayGetDpiY);
BUILTIN(F_DisplaySetGuiSize);
BUILTIN(F_DisplayGetGuiWidth);
BUILTIN(F_DisplayGetGuiHeight);
BUILTIN(F_DisplaySetGuiMaximise);
BUILTIN(F_DeviceMouseXToGui);
BUILTIN(F_DeviceMouseYToGui);
BUILTIN(F_DeviceMouseRawX);
BUILTIN(F_DeviceMouseRawY);
BUILTIN(F_DeviceGetTiltX);
BUILTIN(F_DeviceGetTiltY);
BUILTIN(F_DeviceGetTiltZ);
BUILTIN(F_DeviceIsKeypadOpen);
BUILTIN(F_OsIsPaused);
BUILTIN(F_WindowHasFocus);
BUILTIN(F_Base64Encode);
BUILTIN(F_Base64Decode);
BUILTIN(F_Md5StringUnicode);
BUILTIN(F_Md5StringUtf8);
BUILTIN(F_Md5File);
BUILTIN(F_Sha1StringUnicode);
BUILTIN(F_Sha1StringUtf8);
BUILTIN(F_Sha1File);
BUILTIN(F_OsIsNetworkConnected);
BUILTIN(F_OsPowersaveEnable);
BUILTIN(F_OsLockOrientation);
BUILTIN(F_KscReleaseMode);
BUILTIN(F_ApplicationSurfaceDrawEnable);
BUILTIN(F_ApplicationGetPosition);
BUILTIN(F_ApplicationSurfaceEnable);
BUILTIN(F_ApplicationSurfaceIsEnabled);
BUILTIN(F_PlayerRun);

// The result callback of a cloud request: the async_load map of the cloud event; returns 67.
int32_t Tobrin_CloudResult(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad);

