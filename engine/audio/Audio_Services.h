// Audio entry points called by start-up, the tick and shut-down.
#pragma once

#include "engine/audio/Sound_Legacy.h"
#include "engine/audio/Audio.h"

// The preparation step of a loaded game: the sound device, the older system's preloads, then the audio
// engine's buffers; false when the sounds cannot be prepared.
bool Sound_PrepareAll();
struct DataChunk;
// The data file's SOND and AUDO chunks, handed to the audio engine when the options chose it, else to
// the older sound system.
void Sound_LoadChunk(const DataChunk& sond);
void Sound_LoadDataChunk(const DataChunk& audo);
