// The process's one FreeType library: started by the first font start-up and kept until the fonts shut
// down, so that fonts opened later share it.
#pragma once

typedef struct FT_LibraryRec_* FT_Library;

// Starts the library when it is not running; an error is logged as "Error while initialising FreeType %d"
// and the fonts go on without it. True when the library runs.
bool Font_FreeTypeStart();
// The running library, or null.
FT_Library Font_FreeTypeLibrary();
// Stops the library (fonts that use it must be gone).
void Font_FreeTypeStop();
