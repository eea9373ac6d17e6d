// The audio library's part of the hooks: sounds and audio assets by name.
#include "engine/audio/Sound_Access.h"
#include "support/TestHooks.h"

void TestHooks_audio(STestHooks* h) {
  TestHooks_input(h);
  h->finders[kFindSound] = Sound_Find;
  h->finders[kFindAudio] = Audio_FindAssetByName;
  TestHooks_InstallRender(h);
}
