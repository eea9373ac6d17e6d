/*
 * Connects the game to the engine: registers the compiled code table, sizes each instance's
 * variable slots from V::Count, resets the globals and hands over the carried data.
 */
#include "Game/Native/Game.h"

#include "engine/code/Code.h"
#include "engine/world/Object/Instance.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "Game/Native/GameCode.h"
#include "Game/Native/GameVariables.h"

int32_t Game_InstanceSlotCount() { return static_cast<int32_t>(V::Count); }

void Game_Install() {
  Code_SetCompiledTable(GameCode_Table(), GameCode_Count());
  Instance_SetSlotCount(Game_InstanceSlotCount());
  GameGlobals_Reset();
  Runner_SetCarriedData(GameData_Bytes(), GameData_Size());
}
