// Variables and scopes: variable lists, user-variable names, the built-in variable table, the globals,
// and the scoped read and write routines.
#pragma once

#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/VarStore/Variable_Scope.h"
