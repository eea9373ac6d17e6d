// Audio entry points called by start-up, the tick and shut-down.
#pragma once

void InitSoundFunctions();
void Sound_Tick();
void Sound_DeleteAll();

class SoundHardware {
 public:
  // Stops the legacy sound device; nothing when it never started.
  static void Quit();
};
