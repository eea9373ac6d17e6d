// The window-view mouse built-ins of the Graphic family: the mouse position in the room through a
// view's mapping. Setting the mouse does nothing on this platform.
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Graphics_API/Graphics_View.h"

namespace {

BUILTIN(F_WindowViewMouseGetX) {
  if (argc < 1) return;
  Value_SetReal(&result, GR_Window_ViewMouseGetX(Convert_RoundToInt32(Value_RealOrZero(&args[0]))));
}

BUILTIN(F_WindowViewMouseGetY) {
  if (argc < 1) return;
  Value_SetReal(&result, GR_Window_ViewMouseGetY(Convert_RoundToInt32(Value_RealOrZero(&args[0]))));
}

BUILTIN(F_WindowViewsMouseGetX) {
  Value_SetReal(&result, GR_View_DeviceMouseX(0));
}

BUILTIN(F_WindowViewsMouseGetY) {
  Value_SetReal(&result, GR_View_DeviceMouseY(0));
}

BUILTIN(F_WindowViewMouseSet) {}

BUILTIN(F_WindowViewsMouseSet) {}

constexpr SBuiltInEntry kViewTable[] = {
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_view_mouse_set", F_WindowViewMouseSet, 3},
    {"window_views_mouse_set", F_WindowViewsMouseSet, 2},
};

}  // namespace

void GR_View_RegisterFunctions() { Code_Function_RegisterTable(kViewTable); }
