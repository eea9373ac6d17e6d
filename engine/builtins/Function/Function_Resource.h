// The "Resource.." built-in family: scripts inspect and change sprites, backgrounds, sounds, fonts,
// scripts, paths, time lines, objects and rooms at run time, and look resources up by name. Each
// built-in checks that its resource exists, converts its arguments and forwards to the resource's
// owner; its run-time errors are non-fatal and leave the built-in's default result.
//
// Argument conventions: indices, counts, coordinates, sizes and colours are reals rounded to the
// nearest integer (halves to even); a value that is not a number names no resource. Flags are true
// above 0.5 (at 0.5 and above where a built-in says so). Path coordinates, speeds and indices pass
// through single precision. Image files are written into the save area of the file access policy.
#pragma once
#include <cstdint>

struct TBitmap;

// Registers the family's 184 names in the built-in function table, in their fixed order.
void InitResourceFunctions();

// Writes a bitmap as a PNG file of that name resolved into the save area (the only place the game may
// write); a name the policy refuses writes nothing. False when nothing was written.
bool Resource_WritePng(const char* fileName, const TBitmap* bitmap);
// A strip of count frames side by side (frame i at x = i x width), width x count by height, over opaque
// black; each frame is copied at its own size, clipped to its cell. Null when a frame is missing or the
// strip would be too large.
TBitmap* Resource_MakeStrip(const TBitmap* const* frames, int32_t count, int32_t width, int32_t height);
// Marks the bounding box dirty of every instance of the current room, active or deactivated, whose
// sprite is the given one.
void Sprite_MarkInstancesDirty(int32_t sprite);
