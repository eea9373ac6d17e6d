// The game's compiled-code table: one entry per code index (scripts, object events, creation code), in
// code-index order, generated at build time from the game's data description. An entry whose native
// function the game has not written yet does nothing.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"

class CInstance;

const SCompiledCode* GameCode_Table();
int32_t GameCode_Count();
