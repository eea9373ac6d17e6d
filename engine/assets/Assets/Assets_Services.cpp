// Start-up and shut-down entry points of the graphic assets; the assets come with their own subsystem.
#include "engine/assets/Assets/Assets_Services.h"
