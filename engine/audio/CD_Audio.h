// CD audio through media command strings to the "cdaudio" device, and raw commands for scripts. Every
// time exchanged with scripts is in milliseconds; the device's resting time format is "tmsf". None of
// this depends on OpenAL, on the sound system in use or on -noaudio.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The command sender: Media_SendString unless a test installs another (null restores it).
using CDSendFn = int (*)(const char* command, char* answer, size_t answerSize);
void CD_SetSender(CDSendFn send);

void CD_Init();
bool CD_Present();
int32_t CD_Number();
bool CD_Playing();
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);
void CD_OpenDoor();
void CD_CloseDoor();
// Sends a script's command and gives the answer (at most 255 characters; empty when there is none).
std::string MCI_Command(const char* command);
