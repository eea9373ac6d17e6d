// The core's tests: the core answers no hook of its own.
#include "support/TestHooks.h"

void TestHooks_core(STestHooks*) {}
