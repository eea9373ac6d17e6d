// The GUI layer's settings.
#include "engine/render/Graphics_API/Graphics_Gui.h"

#include "engine/core/System/Platform.h"

namespace {
SGuiSettings& gui() {
  static SGuiSettings g;
  return g;
}
}  // namespace

const SGuiSettings& GR_Gui_Get() { return gui(); }

void GR_Gui_SetSize(int width, int height) {
  SGuiSettings& g = gui();
  // Starting from the defaults drops the scales, offsets and maximise flag of an earlier call.
  g = SGuiSettings{};
  g.width = width;
  g.height = height;
}

void GR_Gui_SetMaximise(int argc, const float* values) {
  SGuiSettings& g = gui();
  g = SGuiSettings{};
  g.maximised = true;
  // This is the order the values arrive in; with argc 2 only the scales are set and both offsets
  // stay unset.
  float* fields[4] = {&g.xScale, &g.yScale, &g.xOffset, &g.yOffset};
  for (int i = 0; i < argc && i < 4; ++i) *fields[i] = values[i];
}

// Any negative width counts as unset, but 0 is a real size.
int GR_Gui_GetWidth() { return gui().width >= 0 ? gui().width : Platform_GetClientWidth(); }
int GR_Gui_GetHeight() { return gui().height >= 0 ? gui().height : Platform_GetClientHeight(); }

void GR_Gui_Reset() { gui() = SGuiSettings{}; }
