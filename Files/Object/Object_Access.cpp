// Object access until objects exist: there are none.
#include "Files/Object/Object_Access.h"

CObject* Object_Get(int32_t) { return nullptr; }
int32_t Object_Find(const char*) { return -1; }
void Object_ForEachInstance(CObject*, InstanceVisitor, void*) {}
