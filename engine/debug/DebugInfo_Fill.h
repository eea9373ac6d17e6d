// The rows of the info windows, read from the game: the globals window (a fixed list of built-in
// variables, then every global variable), the instances window (id, object and sprite of each live
// instance) and a locals window (a fixed list of an instance's built-in variables, then its own
// variables). Values are formatted as the watches' are; errors raised while reading stay quiet.
#pragma once
#include <cstdint>

class CDebugInfoWindow;
class CInstance;

// Built-in variables read on the scratch instance.
void DebugGlobals_Fill(CDebugInfoWindow* window, CInstance* scratch);
void DebugInstances_Fill(CDebugInfoWindow* window);
// Empties both lists when the window's instance is gone.
void DebugLocals_Fill(CDebugInfoWindow* window);
// The window shows the instance (or id -1 and the name "Unknown" without one), retitled and refilled.
void DebugLocals_SetTitle(CDebugInfoWindow* window, CInstance* instance);

// The first live instance of the room with the id, or null.
CInstance* Debug_FindInstanceById(int32_t id);
// The first live instance whose id is the number the text gives, or whose object's name is the text.
CInstance* Debug_FindInstanceByIdOrName(const char* text);
// Live instances are those of the room's active list that are neither destroyed nor deactivated.
bool Debug_IsLive(const CInstance* instance);
// The number of fixed rows of the globals and of a locals window.
inline constexpr int32_t kDebugGlobalFixedRows = 24;
inline constexpr int32_t kDebugLocalFixedRows = 49;
