// Variables and scopes: variable lists, user-variable names, the built-in variable table, the globals,
// and the scoped read and write routines.
#pragma once

#include "engine/core/Variable/VariableList.h"
#include "engine/core/Variable/Variable_BuiltInTable.h"
#include "engine/core/Variable/Variable_Global.h"
#include "engine/core/Variable/Variable_Names.h"
#include "engine/core/Variable/Variable_Scope.h"
