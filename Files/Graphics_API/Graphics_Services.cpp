// The rendering entry points that start-up and shut-down call; the device itself comes with rendering.
#include "Files/Graphics_API/Graphics_Services.h"

void InitD3DFunctions() {}
void InitVertexFunctions() {}
void InitShaderFunctions() {}
void InitVertexFormatFunctions() {}

void GR_View_ClearAllMappings() {}

