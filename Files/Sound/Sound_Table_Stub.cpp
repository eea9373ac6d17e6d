// The sound table before the audio subsystem exists: no index names a sound.
#include "Files/Sound/Sound_Table.h"

bool Sound_Exists(int32_t) { return false; }
bool Audio_Exists(int32_t) { return false; }
const char* Sound_GetName(int32_t) { return "<undefined>"; }
bool Sound_GetInfo(int32_t, int32_t*, bool*) { return false; }
int32_t Sound_Add(const char*, int32_t, bool) { return -1; }
bool Sound_Replace(int32_t, const char*, int32_t, bool) { return false; }
bool Sound_Delete(int32_t) { return false; }
void Sound_Release(int32_t) {}
void Sound_Prepare(int32_t) {}
