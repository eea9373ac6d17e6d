// The program entry's tests, and the programs' and the game's: the hooks start-up installs, whole (with
// the message pump and the loader's); what the libraries keep between tests as below.
#include "engine/app/Kestrun.h"
#include "support/TestHooks.h"

void TestHooks_app(STestHooks* h) {
  TestHooks_builtins(h);
  Runner_InstallHooks();
}
