// The audio library's part of the hooks: the sounds and audio assets that names find.
#include "engine/audio/Audio.h"
#include "engine/audio/Sound_Legacy.h"
#include "engine/audio/Sound_Table.h"
#include "support/TestHooks.h"

void TestHooks_audio(STestHooks* h) {
  TestHooks_input(h);
  h->kinds[kFindSound] = {Sound_Count, [](int32_t i) { return Sound_Exists(i) ? Sound_GetName(i) : nullptr; }, false};
  h->kinds[kFindAudio] = {Audio_AssetCount, Audio_AssetName, true};
  TestHooks_InstallRender(h);
}
