// What the object files share among themselves.
#pragma once

// Records that an object's sprite word carried bit 31 (the flag is never cleared again).
void Object_NoteSpriteFlag();
