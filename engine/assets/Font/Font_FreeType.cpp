// The FreeType library's start and stop.
#include "engine/assets/Font/Font_FreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/Base/Console.h"

namespace {

// Holds the one FreeType library handle of the process, where null means not running; start, query
// and stop all go by that handle.
struct FreeTypeState {
  FT_Library library = nullptr;
};

FreeTypeState gFreeType;

}  // namespace

bool Font_FreeTypeStart() {
  if (gFreeType.library) return true;
  FT_Error error = FT_Init_FreeType(&gFreeType.library);
  if (error != 0) {
    DebugConsole->Output("Error while initialising FreeType %d\n", static_cast<int>(error));
    // Keeps the handle null after a failure, so a later call tries again.
    gFreeType.library = nullptr;
    return false;
  }
  return true;
}

FT_Library Font_FreeTypeLibrary() { return gFreeType.library; }

void Font_FreeTypeStop() {
  if (gFreeType.library) FT_Done_FreeType(gFreeType.library);
  gFreeType.library = nullptr;
}
