// What code execution and error reporting need of modules outside it: the titles and short names of
// events, the names of objects and time lines, and the temporary instance that library
// initialisation code runs with. Each entry has a stand-in that works without those modules; the
// program installs the real ones once they exist, and tests install their own.
#pragma once
#include <cstdint>

class CInstance;

struct SCodeHooks {
  // The long event title of run-time error texts ("Create Event", "Alarm Event for alarm 3" …).
  const char* (*eventNameLong)(int32_t type, int32_t number);
  // The event part of compile names ("Create", "Alarm 3", "Step" …).
  const char* (*eventNameShort)(int32_t type, int32_t number);
  // "<undefined>" when there is no such object or time line.
  const char* (*objectName)(int32_t objectIndex);
  const char* (*timeLineName)(int32_t timeLineIndex);
  // An instance at 0, 0 with id 0 and object 0, outside the room, and its destruction; null when
  // instances cannot be made.
  CInstance* (*createTemporaryInstance)();
  void (*destroyTemporaryInstance)(CInstance* instance);
};

const SCodeHooks& Code_Hooks();
// Installs hooks; a null table, or a null entry, takes the stand-in.
void Code_SetHooks(const SCodeHooks* hooks);
