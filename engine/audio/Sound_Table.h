// The sound table as the resource built-ins use it: existence in the older sound system and in the
// audio engine, names, the fields scripts read, and the operations that add, replace, delete, release
// and prepare sounds. Until the audio subsystem fills the table no index names a sound: queries answer
// "no such sound", additions give -1 and changes fail.
#pragma once
#include <cstdint>

#include "engine/audio/Sound_Access.h"
#include "engine/audio/Audio.h"

// True for a present sound of the older sound system.
bool Sound_Exists(int32_t index);
// The sound's name; "<undefined>" when the index names no sound.
const char* Sound_GetName(int32_t index);
// The kind and preload flag of an existing sound; false (outputs untouched) otherwise.
bool Sound_GetInfo(int32_t index, int32_t* kind, bool* preload);

// The new index, or -1.
int32_t Sound_Add(const char* fileName, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
// Gives up the sound's slot / creates it again (a failure sets kind 3).
void Sound_Release(int32_t index);
void Sound_Prepare(int32_t index);
