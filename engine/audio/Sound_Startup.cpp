// The sound steps of loading and preparing a game, shared by both sound systems.
#include "engine/core/Option/GameOptions.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Audio_Services.h"
#include "engine/audio/Sound_Legacy.h"

void Sound_LoadChunk(const DataChunk& sond) {
  bool newAudio = Option_Word(kOptNewAudio) != 0;
  Audio_SetNewAudio(newAudio);
  if (newAudio)
    Audio_Load(sond);
  else
    Sound_Init(sond);
}

void Sound_LoadDataChunk(const DataChunk& audo) {
  if (Option_Word(kOptNewAudio) != 0)
    Audio_WAVs(audo);
  else
    Wave_Init(audo);
}

bool Sound_PrepareAll() {
  Sound_InitHardware();
  if (!Sound_Prepare()) return false;
  Audio_Prepare();
  return true;
}
