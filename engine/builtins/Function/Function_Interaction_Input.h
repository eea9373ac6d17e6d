// The keyboard, mouse, joystick and file-dialog built-ins of the "Interaction.." family, and the helpers that
// the game's compiled code and the rest of the family call directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/code/Code_Function.h"

// The rows of these built-ins, registered with the family's table after its own rows.
extern const SBuiltInEntry kInteractionInputRows[];
extern const size_t kInteractionInputRowCount;

// 0 (vk_nokey): no key held; 1 (vk_anykey): any key held; 2..255: that key held; anything else false.
bool F_KeyboardCheck_Direct(int32_t key);
// The numeric-keypad code that a joystick's stick points at (104 up, 98 down, 101 centred …); 101 when the
// joystick cannot be read. Joystick 2 for the number 2, else joystick 1.
int32_t IO_JoystickDirection(int32_t joystick);
// The open-file and save-file dialogs: filter ("Text|*.txt|All|*.*"), default name, folder and title, each
// may be null. The chosen full path in a buffer owned here (valid until the next dialog), or null on cancel.
const char* Interaction_GetOpenFilename(const char* filter, const char* defaultName, const char* folder,
                                        const char* title);
const char* Interaction_GetSaveFilename(const char* filter, const char* defaultName, const char* folder,
                                        const char* title);
// How long keyboard_wait and mouse_wait sleep between two looks at the messages, in milliseconds.
inline constexpr int32_t kInputWaitSleepMs = 50;
