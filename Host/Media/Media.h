// Media command strings as the engine sends them ("open cdaudio", "play MediaFile3 repeat", ...) and the
// text answers. This machine has no CD drive: every command for the "cdaudio" device fails as it does
// on a machine without one and leaves the answer empty. Music files opened with "type mpegvideo" are
// decoded whole (MP3 through libmpg123) and handed to the player the engine installs; without a player
// they cannot be opened.
#pragma once
#include <cstddef>
#include <cstdint>

// Error codes (0 is success).
inline constexpr int kMediaErrUnrecognizedKeyword = 259;
inline constexpr int kMediaErrUnrecognizedCommand = 261;
inline constexpr int kMediaErrInvalidDeviceName = 263;
inline constexpr int kMediaErrCannotLoadDriver = 266;
inline constexpr int kMediaErrFileNotFound = 275;
inline constexpr int kMediaErrDeviceOpen = 288;
inline constexpr int kMediaErrMissingParameter = 273;

// Sends one command; the answer (cut to answerSize - 1 characters, NUL-terminated) is written only when
// the command answers something. Returns 0 or an error code.
int Media_SendString(const char* command, char* answer, size_t answerSize);
// The text of an error code, cut to size - 1 characters; false for an unknown code (the text is then
// empty).
bool Media_GetErrorString(int code, char* text, size_t size);
// Closes every open music file.
void Media_CloseAll();

// The engine's music player: decoded 16-bit interleaved samples in, a handle out.
struct MediaPlayer {
  void* (*open)(const int16_t* samples, size_t frames, int channels, long rate);
  void (*play)(void* handle, bool loop);
  void (*stop)(void* handle);
  void (*pause)(void* handle);
  void (*resume)(void* handle);
  void (*rewind)(void* handle);
  void (*setVolume)(void* handle, float volume);  // 0 to 1
  int (*mode)(void* handle);                      // 0 stopped, 1 playing, 2 paused
  void (*close)(void* handle);
};
// Installs the player (null: none); the caller keeps it alive.
void Media_SetPlayer(const MediaPlayer* player);
