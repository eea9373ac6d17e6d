// Entry of the tests of Host/, the build's tools and the level server, which link no engine library:
// dialogs answer headless.
#include <gtest/gtest.h>

#include "Host/Dialogs/Dialogs.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Dialogs_SetHeadless(true);
  return RUN_ALL_TESTS();
}
