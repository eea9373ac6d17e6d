// The networking library's part of the hooks: the platform's pause event when the window loses the focus.
#include "engine/net/Networking/Tobrin_Tick.h"
#include "support/TestHooks.h"

void TestHooks_net(STestHooks* h) {
  TestHooks_physics(h);
  h->render.focusLost = Tobrin_RaiseOSPauseEvent;
  TestHooks_InstallRender(h);
}
