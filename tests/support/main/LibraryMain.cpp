// Entry of a library's tests: KESTRUN_TEST_HOOKS names the test support that fills in and installs the
// hooks of the library and those below it.
#include "support/TestMain.h"

int main(int argc, char** argv) { return TestMain_Run(argc, argv, KESTRUN_TEST_HOOKS); }
