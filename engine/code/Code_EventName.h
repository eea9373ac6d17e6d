// Events named in words: the titles of run-time error texts and the event part of the names under which
// event code is compiled. Each text lives in a buffer owned here, valid until the next call of the same kind.
#pragma once
#include <cstdint>

// "Create Event", "Alarm Event for alarm 3", "Keyboard Event for <Left> Key" … ; "<Unknown Event>" for an
// unknown type.
const char* EventName_Long(int32_t type, int32_t number);
// "Create", "Alarm 3", "BeginStep", "press <Enter>" … ; "<Unknown Event>" for an unknown type.
const char* EventName_Short(int32_t type, int32_t number);
// "<Left>", "A-key", "Keypad-3", "F2" … ; "<unknown>" for codes without a name.
const char* EventName_Key(int32_t key);
// The mouse, other and asynchronous event names; "<unknown>" for numbers without one.
const char* EventName_Mouse(int32_t number);
const char* EventName_Other(int32_t number);
const char* EventName_Async(int32_t number);
// 1 "Begin", 2 "End", any other number "".
const char* EventName_StepKind(int32_t number);
