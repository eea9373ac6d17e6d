// The background table before the background subsystem exists: no index names a background.
#include "Files/Background/Background_Table.h"

// The result is a string literal, so a caller can print it without a null check but must not free
// it.
const char* Background_GetName(int32_t) { return "<undefined>"; }
// The three output flags are left unwritten, so a caller has to check the result before reading
// them.
bool Background_GetFlags(int32_t, bool*, bool*, bool*) { return false; }
int32_t Background_Add(const char*, bool, bool, bool) { return -1; }
bool Background_Replace(int32_t, const char*, bool, bool, bool) { return false; }
int32_t Background_AddEmpty() { return -1; }
bool Background_Delete(int32_t) { return false; }
int32_t Background_Duplicate(int32_t) { return -1; }
bool Background_Assign(int32_t, int32_t) { return false; }
void Background_CreateFromBitmap(int32_t, const TBitmap*, bool, bool, bool, bool) {}
void Background_CreateColour(int32_t, int32_t, int32_t, int32_t, bool) {}
void Background_CreateGradient(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) {}
void Background_SetAlphaFromBackground(int32_t, int32_t) {}
// Null is the answer for every index, so callers must test it before use.
TBitmap* Background_GetBitmap(int32_t) { return nullptr; }
