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

SRunGlobals& Run_Globals();
// The caption texts ("" for none).
const char* Run_GetCaptionScore();
const char* Run_GetCaptionLives();
const char* Run_GetCaptionHealth();
// Replace a caption with a copy of the text (null for none).
void Run_SetCaptionScore(const char* text);
void Run_SetCaptionLives(const char* text);
void Run_SetCaptionHealth(const char* text);

// The current room's speed, storing 1 into a speed of 0 or less; 60 without a room.
int32_t Run_RoomSpeed();
