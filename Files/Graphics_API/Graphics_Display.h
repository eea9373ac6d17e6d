// What the room table asks of the display: putting the GUI settings back to their defaults when a game
// is loaded (GUI size -1 x -1, not maximised, GUI scale 1 x 1, GUI offsets 2147483648.0, port scale
// 1 x 1).
#pragma once

void GR_Display_ResetGUI();
