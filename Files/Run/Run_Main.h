// The game's clock: starting and ending the game, the timed tick of the main loop and the frame.
#pragma once
#include <cstdint>

inline constexpr int32_t kRoomChangeNone = -1;
inline constexpr int32_t kRoomChangeEndGame = -100;
inline constexpr int32_t kRoomChangeRestart = -200;
inline constexpr int32_t kRoomChangeQuit = -400;

void Run_InitGlobals();
void Run_FreeGlobals();
void StartGame();
void EndGame();
void Run_Start();
void Run_EnterMainLoop();
void Run_Stop();
// One timed tick; returns the room speed (60 without a room).
int64_t Run_Tick();
void Run_Frame();

int32_t Run_GetRoomChange();
void Run_SetRoomChange(int32_t code);
// The current room's speed, storing 1 into a speed of 0 or less; 60 without a room.
int32_t Run_RoomSpeed();
// Frames counted in the last full second (the fps built-in).
int32_t Run_FramesPerSecond();
// Turns the frame wait on or off (a connected debugger may turn it off).
void Run_SetWaitEnabled(bool enabled);
// The frame clock's target time in microseconds.
int64_t Run_TargetTime();
