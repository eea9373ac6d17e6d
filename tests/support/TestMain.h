#pragma once
#include "support/TestHooks.h"

// Runs the tests of a program whose engine reaches at least the core: dialogs answer headless, install
// fills in and installs the hooks of the program's libraries, and every test must leave the tracking
// allocator's totals where it found them once what the libraries keep on purpose is freed.
int TestMain_Run(int argc, char** argv, void (*install)(STestHooks* hooks));
// Installs the program's hooks again, after a test put tables of its own in place.
void TestMain_InstallHooks();
