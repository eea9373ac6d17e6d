// Events performed from scripts, the debug message and the debug overlay switch.
#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Function/Function_Misc_Internal.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object.h"
#include "Files/Run/Run_Events.h"
#include "Platform/MemoryManager.h"

namespace {

// The bit of the debug overlay flags that shows the overlay.
constexpr uint32_t kOverlayShown = 0x2;

}  // namespace

MISC_BUILTIN(F_EventPerform) {
  if (argc < 2) return;
  PerformEventInstance(self, other, Misc_ArgRound(args[0]), Misc_ArgRound(args[1]));
}

MISC_BUILTIN(F_EventUser) {
  if (argc < 1) return;
  int32_t n = Misc_ArgRound(args[0]);
  // A user number far out of range must not overflow into a valid event number.
  if (n > EVENT_NUMBER_COUNT || n < -EVENT_NUMBER_COUNT) return;
  PerformEventInstance(self, other, ev_other, n + ev_user0);
}

MISC_BUILTIN(F_EventPerformObject) {
  if (argc < 3 || !self) return;
  PerformEvent(self, other, Misc_ArgRound(args[0]), Misc_ArgRound(args[1]), Misc_ArgRound(args[2]));
}

MISC_BUILTIN(F_EventInherited) {
  if (!self) return;
  // PerformEvent puts the context back afterwards, so the running event is read once, before the call.
  SEventContext running = Event_Context();
  const CObject* object = Object_Get(running.objectIndex);
  if (!object || object->parent < 0 || !Object_Get(object->parent)) return;
  PerformEvent(self, other, object->parent, running.type, running.number);
}

MISC_BUILTIN(F_ShowDebugMessage) {
  if (argc < 1) return;
  char* text = Value_ToText(&args[0]);
  LogConsole->Output("%s\n", text);
  MEM_FREE(text);
}

MISC_BUILTIN(F_ShowDebugOverlay) {
  if (argc != 1 || Value_Kind(&args[0]) != KIND_REAL) return;
  uint32_t& flags = Runner_Settings().debugOverlayFlags;
  if (args[0].value.real > 0.5)
    flags |= kOverlayShown;
  else
    flags &= ~kOverlayShown;
}
