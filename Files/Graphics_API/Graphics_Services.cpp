// The rendering entry points that start-up and shut-down call; the device itself comes with rendering.
#include "Files/Graphics_API/Graphics_Services.h"

#include "Files/Graphics_API/Graphics_Transform.h"

void InitShaderFunctions() {}
