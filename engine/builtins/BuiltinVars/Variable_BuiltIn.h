// Registration of the engine's built-in variables into the built-in variable table: the instance
// variables first, then the global, room, view and event variables and the platform's read-only ones.
#pragma once

// Empties the table, then registers the instance variables and the global ones, in that order.
void Variable_BuiltIn_Init();
// Registers the instance variables (x, y, sprite_index …).
void Variable_BuiltIn_InitInstance();
// Registers the global, room, view and event variables, then the platform's read-only ones.
void Variable_BuiltIn_InitGlobal();
