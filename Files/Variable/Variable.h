// Variables and scopes: variable lists, user-variable names, the built-in variable table, the globals,
// and the scoped read and write routines.
#pragma once

#include "Files/Variable/VariableList.h"
#include "Files/Variable/Variable_BuiltInTable.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Names.h"
#include "Files/Variable/Variable_Scope.h"
