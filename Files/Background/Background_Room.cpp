#include "Files/Background/Background_Room.h"

// The background table comes with the graphic assets; until then it is empty.
bool Background_Exists(int32_t) { return false; }

CBackground* Background_Get(int32_t) { return nullptr; }
