// The run globals: score, lives, health, their show flags and captions, the cursor sprite, the room
// transition kind, the game id, the frame number and whether drawing is enabled. Reset at every start-up
// and (partly) at game start; read and written by the built-in variables and stored in saved games.
#pragma once
#include <cstdint>

// What the built-in variable application_surface reads while there is no application surface.
inline constexpr int32_t APPLICATION_SURFACE_NONE = -17899859;

struct SRunGlobals {
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100.0;
  bool showScore = true;
  bool showLives = false;
  bool showHealth = false;
  bool captionSetByGame = false;  // the caption display was set by the game
  char* captionScore = nullptr;   // tracked texts; null reads as ""
  char* captionLives = nullptr;
  char* captionHealth = nullptr;
  int32_t cursorSprite = -1;
  int32_t transitionKind = 0;
  int32_t gameId = 0;
  int64_t frameNumber = 0;
  bool drawingEnabled = true;
};

SRunGlobals& Globals_Run();
// The caption texts ("" for none).
const char* Globals_GetCaptionScore();
const char* Globals_GetCaptionLives();
const char* Globals_GetCaptionHealth();
// Replace a caption with a copy of the text (null for none).
void Globals_SetCaptionScore(const char* text);
void Globals_SetCaptionLives(const char* text);
void Globals_SetCaptionHealth(const char* text);

// The current room's speed, storing 1 into a speed of 0 or less; 60 without a room.
int32_t Globals_RoomSpeed();
