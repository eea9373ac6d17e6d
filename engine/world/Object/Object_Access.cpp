#include "engine/world/Object/Object_Access.h"

#include "engine/world/Object/Object.h"

void Object_ForEachInstance(CObject* object, InstanceVisitor visit, void* context) {
  if (!object || !visit) return;
  SLinkedList<CInstance>::Iterator it = object->instancesRecursive.Begin();
  for (CInstance* instance = it.First(); instance; instance = it.Next())
    if (!visit(instance, context)) return;
}
