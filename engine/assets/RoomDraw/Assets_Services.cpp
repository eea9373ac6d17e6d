// Start-up and shut-down entry points of the graphic assets; the assets come with their own subsystem.
#include "engine/assets/RoomDraw/Assets_Services.h"
