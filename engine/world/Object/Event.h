// Object events: the code of one event handler of an object or of one time-line moment, the context of
// the event being performed or compiled, the relative flag of the action built-ins, and the library
// initialisation code run once at game start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/code/Code_EventContext.h"

class CCode;
class CInstance;


// The relative flag of the action built-ins (argument_relative; set by action_set_relative).
bool Event_GetRelative();
void Event_SetRelative(bool relative);

class CEvent {
 public:
  CEvent() = default;
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  // Destroys the event's code with it.
  virtual ~CEvent();
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Makes the code of the first action of an action list {count, count offsets} at a file offset of
  // the loaded data: the code index at offset 32 of the action record (a compiled-code table or
  // bytecode data), else the source text whose offset is at offset 60 ("" when that offset is 0 or the
  // list has no action: the event exists all the same). An earlier code is destroyed.
  // False when the list or its first record lies outside the data (the data view records why).
  bool Load(uint32_t actionListOffset);
  // Compiles source text under "Object.<object>.<event>.<action>" from the current-event context; a
  // failure is reported as the fatal "COMPILATION ERROR in code action\n…". True at once for code
  // from a code index.
  bool Compile();
  // Runs the code for self and other with the relative flag cleared; errors are reported, not fatal.
  bool Execute(CInstance* self, CInstance* other);
  // Does nothing (object_event_clear).
  void Clear() {}

  CCode* code = nullptr;
  const char* text = nullptr;  // not owned; "" for code from a code index
};

// Adds a library initialisation text (copied); the list exists from the first addition.
void Library_AddInitCode(const char* text);
// Compiles and runs each library text in order with a temporary instance as self and other; a text that
// fails to compile is reported as a fatal error and skipped. False when there is no list.
bool Library_RunInitCode();
// Frees every text and the list (shut-down).
void Library_FreeInitCode();
