// Room access until rooms exist: there are none.
#include "Files/Room/Room_Access.h"

int32_t Room_Find(const char*) { return -1; }
void Room_ForEachActiveInstance(InstanceVisitor, void*) {}
