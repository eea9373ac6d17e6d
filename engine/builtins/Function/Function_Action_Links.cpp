// Placeholders for entry points of modules not yet present; each does nothing and answers "none".
#include "engine/builtins/Function/Function_Action_Links.h"
