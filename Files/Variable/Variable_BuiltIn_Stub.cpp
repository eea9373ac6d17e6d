// The registrations of the instance and global built-in variables, empty until their modules exist.
#include "Files/Variable/Variable_BuiltIn.h"

void Variable_BuiltIn_InitInstance() {}

void Variable_BuiltIn_InitGlobal() {}
