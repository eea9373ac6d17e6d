// What the motion-grid files share: the table's release at shut-down.
#pragma once

// Deletes every grid and frees the table.
void MotionGrid_FreeGrids();
