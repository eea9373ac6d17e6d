#include "Files/Graphics_API/Graphics_Display.h"

// The GUI settings come with the display; until then there is nothing to reset.
void GR_Display_ResetGUI() {}
