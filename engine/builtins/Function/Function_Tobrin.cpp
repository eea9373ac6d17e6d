// The platform-service family ("Tobrin.."): its locks, the achievement cache and the purchase built-ins
// first, then one table of built-ins in registration order. Table positions fix the built-ins' indices,
// so rows are only ever appended to the end of their family's block in the order the family gives.
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Platform.h"
#include "engine/builtins/Function/Function_Tobrin_Internal.h"
#include "engine/builtins/Function/Function_VirtualKey.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/net/IAP/IAP.h"
#include "engine/input/IO_VirtualKeys.h"
#include "engine/net/Networking/AchievementCache.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/net/Networking/Tobrin_Tick.h"
#include "engine/core/System/Platform.h"

namespace {

// Binds the script names of the platform services to their functions and, in InitTobrinFunctions,
// prepares the state behind them before registering the names. A row gives a name, its function
// and an argument count; -1 leaves the count to the function, as with F_DisplaySetGuiMaximise,
// which reads up to four values. Many functions stand behind several names, so a change to one
// reaches all its aliases: F_UrlOpen is registered with one, two and three arguments and opens
// just the first. F_TobrinNothing is shared by rows of unrelated services, so giving one of them
// real behaviour means pointing that row at a new function.
constexpr SBuiltInEntry kTobrinFunctions[] = {
    // Virtual keys.
    {"Tobrin_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"Tobrin_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Tobrin_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"Tobrin_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    // Achievements and leaderboards.
    {"Tobrin_LoginAchievements", F_AchievementLogin, 0},
    {"Tobrin_LogoutAchievements", F_AchievementLogout, 0},
    {"Tobrin_PostAchievement", F_AchievementPost, 2},
    {"Tobrin_PostScore", F_AchievementPostScore, 2},
    {"Tobrin_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"achievement_post_score", F_AchievementPostScore, 2},
    {"achievement_post", F_AchievementPost, 2},
    {"achievement_increment", F_AchievementIncrement, 2},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_login", F_AchievementLogin, 0},
    {"achievement_logout", F_AchievementLogout, 0},
    {"achievement_reset", F_TobrinNothing, 0},
    {"achievement_show_achievements", F_TobrinNothing, 0},
    {"achievement_show", F_AchievementShow, 2},
    {"achievement_show_leaderboards", F_TobrinNothing, 0},
    {"achievement_load_friends", F_TobrinNothing, 0},
    {"achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4},
    {"achievement_get_pic", F_AchievementGetPic, 1},
    {"achievement_get_info", F_AchievementGetInfo, 1},
    {"achievement_load_progress", F_TobrinNothing, 0},
    {"achievement_send_challenge", F_TobrinNothing, 5},
    {"achievement_get_challenges", F_TobrinNothing, 0},
    {"achievement_show_challenge_notifications", F_AchievementShowChallengeNotifications, 3},
    // Cloud saves.
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    // Addresses.
    {"Tobrin_OpenURL", F_UrlOpen, 1},
    {"Tobrin_OpenURL_ext", F_UrlOpen, 2},
    {"Tobrin_OpenURL_full", F_UrlOpen, 3},
    {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpen, 2},
    {"url_open_full", F_UrlOpen, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    // Advertising and shop.
    {"Tobrin_EnableAds", F_TobrinEnableAds, 5},
    {"Tobrin_DisableAds", F_AdsDisable, 0},
    {"Tobrin_LeaveRating", F_ShopLeaveRating, 4},
    {"ads_enable", F_AdsEnable, 3},
    {"ads_disable", F_AdsDisable, 1},
    {"ads_event", F_AdsEvent, 1},
    {"ads_event_preload", F_AdsEventPreload, 1},
    {"ads_get_display_width", F_AdsGetDisplayWidth, 1},
    {"ads_get_display_height", F_AdsGetDisplayHeight, 1},
    {"ads_move", F_AdsMove, 3},
    {"ads_interstitial_available", F_AdsInterstitialAvailable, 0},
    {"ads_interstitial_display", F_AdsInterstitialDisplay, 0},
    {"ads_engagement_available", F_AdsEngagementAvailable, 1},
    {"ads_engagement_launch", F_TobrinNothing, 1},
    {"ads_engagement_active", F_AdsEngagementActive, 1},
    {"ads_setup", F_AdsSetup, 2},
    {"ads_set_reward_callback", F_AdsSetRewardCallback, 1},
    {"playhaven_add_notification_badge", F_PlayhavenAddNotificationBadge, 5},
    {"playhaven_hide_notification_badge", F_TobrinNothing, 0},
    {"playhaven_update_notification_badge", F_TobrinNothing, 0},
    {"playhaven_position_notification_badge", F_PlayhavenPositionNotificationBadge, 4},
    {"pocketchange_display_reward", F_TobrinNothing, 0},
    {"pocketchange_display_shop", F_TobrinNothing, 0},
    {"clickable_add", F_TobrinNothing, 6},
    {"clickable_add_ext", F_TobrinNothing, 8},
    {"clickable_change", F_TobrinNothing, 4},
    {"clickable_change_ext", F_TobrinNothing, 5},
    {"clickable_delete", F_TobrinNothing, 1},
    {"clickable_exists", F_TobrinNothing, 1},
    {"clickable_set_style", F_TobrinNothing, 2},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    // System information.
    {"Tobrin_GetTimer", F_GetTimer, 0},
    {"Tobrin_GetPlatform", F_TobrinGetPlatform, 0},
    {"Tobrin_GetDevice", F_TobrinGetDevice, 0},
    {"Tobrin_GetCPUDetails", F_TobrinGetCPUDetails, 0},
    {"Tobrin_GetConfig", F_OsGetConfig, 0},
    {"get_timer", F_GetTimer, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0},
    // Display. The two mouse conversions are registered again under device input; lookups by name
    // find these first rows.
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, -1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 0},
    // Pictures.
    {"Tobrin_SelectPicture", F_SelectPicture, 0},
    {"Tobrin_GetPictureSprite", F_GetPictureSprite, 0},
    {"device_ios_get_imagename", F_SelectPicture, 0},
    {"device_ios_get_image", F_GetPictureSprite, 0},
    // OpenFeint: the older names, then the current ones.
    {"Tobrin_OF_StartDashboard", F_OpenfeintStart, 0},
    {"Tobrin_OF_AddAchievement", F_AchievementMapAchievement, 2},
    {"Tobrin_OF_AddLeaderboard", F_AchievementMapLeaderboard, -1},
    {"Tobrin_OF_SendChallenge", F_OpenfeintSendChallenge, 3},
    {"Tobrin_OF_SendInvite", F_OpenfeintSendInvite, 1},
    {"Tobrin_OF_SendSocial", F_OpenfeintSendSocial, 3},
    {"Tobrin_OF_SetURL", F_OpenfeintSetURL, 1},
    {"Tobrin_OF_AcceptChallenge", F_OpenfeintAcceptChallenge, 0},
    {"Tobrin_OF_IsOnline", F_AchievementLoginStatus, 0},
    {"Tobrin_OF_SendChallengeResult", F_OpenfeintSendResult, 2},
    {"openfeint_start", F_OpenfeintStart, 0},
    {"achievement_map_achievement", F_AchievementMapAchievement, 2},
    {"achievement_map_leaderboard", F_AchievementMapLeaderboard, -1},
    {"openfeint_send_challenge", F_OpenfeintSendChallenge, 3},
    {"openfeint_send_invite", F_OpenfeintSendInvite, 1},
    {"openfeint_send_social", F_OpenfeintSendSocial, 3},
    {"openfeint_set_url", F_OpenfeintSetURL, 1},
    {"openfeint_accept_challenge", F_OpenfeintAcceptChallenge, 0},
    {"achievement_login_status", F_AchievementLoginStatus, 0},
    {"openfeint_send_result", F_OpenfeintSendResult, 2},
    // Device input: the older names, then the current ones.
    {"Tobrin_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Tobrin_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Tobrin_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Tobrin_MouseX", F_DeviceMouseX, 1},
    {"Tobrin_MouseY", F_DeviceMouseY, 1},
    {"Tobrin_MouseXRaw", F_DeviceMouseRawX, 1},
    {"Tobrin_MouseYRaw", F_DeviceMouseRawY, 1},
    {"Tobrin_GetTiltX", F_DeviceGetTiltX, 0},
    {"Tobrin_GetTiltY", F_DeviceGetTiltY, 0},
    {"Tobrin_GetTiltZ", F_DeviceGetTiltZ, 0},
    {"Tobrin_IsKeypadOpen", F_DeviceIsKeypadOpen, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"device_get_tilt_x", F_DeviceGetTiltX, 0},
    {"device_get_tilt_y", F_DeviceGetTiltY, 0},
    {"device_get_tilt_z", F_DeviceGetTiltZ, 0},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0},
    // Facebook.
    {"facebook_init", F_FacebookInit, 0},
    {"facebook_login", F_FacebookLogin, 1},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_FacebookGraphRequest, 4},
    {"facebook_dialog", F_FacebookDialog, 3},
    {"facebook_logout", F_FacebookLogout, 0},
    {"facebook_user_id", F_FacebookUserId, 0},
    {"facebook_accesstoken", F_FacebookAccessToken, 0},
    {"facebook_launch_offerwall", F_TobrinNothing, 1},
    {"facebook_post_message", F_FacebookPostMessage, 7},
    {"facebook_send_invite", F_FacebookSendInvite, 5},
    // Pause and focus.
    {"Tobrin_OSPauseEvent", F_OsIsPaused, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    // Encodings and digests.
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_file", F_Sha1File, 1},
    // Operating system.
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_powersave_enable", F_OsPowersaveEnable, 1},
    {"os_lock_orientation", F_OsLockOrientation, 1},
    // Analytics.
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    // Phone tiles.
    {"winphone_tile_title", F_WinphoneTileTitle, 1},
    {"winphone_tile_count", F_WinphoneTileCount, 1},
    {"winphone_tile_back_title", F_WinphoneTileBackTitle, 1},
    {"winphone_tile_back_content", F_WinphoneTileBackContent, 1},
    {"winphone_tile_back_content_wide", F_WinphoneTileBackContentWide, 1},
    {"winphone_tile_front_image", F_WinphoneTileFrontImage, 1},
    {"winphone_tile_front_image_small", F_WinphoneTileFrontImageSmall, 1},
    {"winphone_tile_front_image_wide", F_WinphoneTileFrontImageWide, 1},
    {"winphone_tile_back_image", F_WinphoneTileBackImage, 1},
    {"winphone_tile_back_image_wide", F_WinphoneTileBackImageWide, 1},
    {"winphone_tile_background_color", F_WinphoneTileBackgroundColour, 1},
    {"winphone_tile_background_colour", F_WinphoneTileBackgroundColour, 1},
    {"winphone_tile_icon_image", F_WinphoneTileIconImage, 1},
    {"winphone_tile_small_icon_image", F_WinphoneTileSmallIconImage, 1},
    {"winphone_tile_wide_content", F_WinphoneTileWideContent, 2},
    {"winphone_tile_cycle_images", F_WinphoneTileCycleImages, -1},
    {"winphone_tile_small_background_image", F_WinphoneTileSmallBackgroundImage, 1},
    // Online saves and haptics.
    {"duskwellLogin", F_OnlineSaveEmpty, 2},
    {"duskwellSave", F_OnlineSaveEmpty, 2},
    {"duskwellLoad", F_OnlineSaveEmpty, 1},
    {"duskwellIsLoggedIn", F_OnlineSaveEmpty, 0},
    {"duskwellIsLoaded", F_OnlineSaveEmpty, 0},
    {"immersion_play_effect", F_ImmersionPlayEffect, 1},
    {"immersion_stop", F_TobrinNothing, 0},
    // Runner.
    {"ksc_release_mode", F_KscReleaseMode, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
    {"player_run", F_PlayerRun, 2},
};

}  // namespace

// The steps run unconditionally and their order matters: locks, then cached data, then the
// purchase built-ins, then the platform's achievement service and its status, and the name table
// last. By the time these names can be looked up, the state prepared here is in place. It is
// written to run once at startup: nothing guards against a second call, which would create the
// locks and register the table again.
void InitTobrinFunctions() {
  // Comes ahead of AchievementCache_Load, so the cache's lock already exists when the cache is
  // first filled.
  AchievementCache_CreateLock();
  // Made before Platform_AchievementInit brings up the platform side, so the callback lock is
  // there before that service starts. Keep both lock calls at the top when adding steps.
  Tobrin_CreateCallbackLock();
  // Needs the cache lock from above, and runs before the platform service is started, so the
  // cached achievements are loaded by the time the login status is set.
  AchievementCache_Load();
  // Must stay ahead of the table registration at the end. Indices follow the order of
  // registration, so moving this call below it would shift the indices of the purchase built-ins
  // and of every row in kTobrinFunctions.
  InitIAPFunctions();
  // Has to precede the availability query on the next line, which asks the same platform service
  // for its state.
  Platform_AchievementInit();
  // The starting login status is simply whether the platform reports achievements as available at
  // this moment. It is sampled once here, so a later change in availability does not reach the
  // status through this line.
  Achievements_SetLoginStatus(Platform_AchievementsAvailable());
  // The array is passed whole with no separate count, so a row added to the table needs no change
  // here. All rows go in with this one call, aliases included, and each takes its own index, even
  // where two rows share a name or a function.
  Code_Function_RegisterTable(kTobrinFunctions);
}
