// Run-time error reports: the headline (action, event or time line, object), the running bytecode's
// position and call stack, shown through Error_Show, then the local, self and global variables dumped
// on the log console.
#pragma once

// Reports a run-time error of game code or of a built-in's arguments (a null message counts as "").
// A fatal report begins with "FATAL " and ends the game.
void Error_ShowRuntime(const char* message, bool fatal);

// The shader being compiled when the current event type is -1 (a shader compile): its name and whether
// the failing stage is the fragment shader. The rendering module sets it before reporting.
void Error_SetShaderContext(const char* shaderName, bool fragmentStage);
