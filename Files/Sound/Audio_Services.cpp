// Audio entry points; the sound engine comes with the audio subsystem.
#include "Files/Sound/Audio_Services.h"

void InitSoundFunctions() {}
void Sound_Tick() {}
void Sound_DeleteAll() {}
void SoundHardware::Quit() {}
