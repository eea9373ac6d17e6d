// Sound and audio-asset lookup by name, used by name resolution before the audio module fills it in.
#pragma once
#include <cstdint>

// The first index whose sound exists and whose name equals the text exactly; -1 when none.
int32_t Sound_Find(const char* name);
// The first audio asset whose stored name is the text followed by '.' (names carry their file
// extension); -1 when none.
int32_t Audio_FindAssetByName(const char* name);
