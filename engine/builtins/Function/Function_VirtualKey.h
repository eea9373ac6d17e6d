// The virtual-key built-ins: records of the input module's on-screen keys made, removed, shown and hidden
// from scripts.
#pragma once
#include "engine/code/Code_Function.h"

// Registers virtual_key_add, virtual_key_delete, virtual_key_show and virtual_key_hide.
void InitVirtualKeyFunctions();
// The four built-ins, which the platform family also registers under their older names.
BUILTIN(F_VirtualKeyAdd);
BUILTIN(F_VirtualKeyDelete);
BUILTIN(F_VirtualKeyShow);
BUILTIN(F_VirtualKeyHide);
