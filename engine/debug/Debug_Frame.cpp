/*
 * Keeps the single debug window and runs it through one round per DebugForm_Present: the form
 * builds its panels, DebugUi_Frame returns actions and rectangles, and the form takes the
 * rectangles before it handles the actions. gForm is shared by these functions and is null while
 * no window exists. The form is built in MEM_ALLOC memory, so deleting it means calling the
 * destructor by hand before MEM_FREE.
 */
#include "engine/debug/Debug_Frame.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/debug/Debug_Services.h"
#include "engine/core/Profiler/Profiler.h"
#include "Host/DebugUi/DebugUi.h"

#include "engine/core/Platform/MemoryManager.h"

namespace {
CDebugForm* gForm = nullptr;
// Counts the forms made, so that a command that deleted the form (and made another) is noticed.
uint32_t gFormSerial = 0;
bool gPresenting = false;
}  // namespace

CDebugForm* DebugForm_Get() { return gForm; }

CDebugForm* DebugForm_Create() {
  if (gForm) return gForm;
  gForm = new (MEM_ALLOC(sizeof(CDebugForm))) CDebugForm();
  ++gFormSerial;
  gForm->Create();
  return gForm;
}

void DebugForm_OnConsoleOutput(const char* text) {
  if (gForm) gForm->OnConsoleOutput(text);
}

void DebugForm_PreTranslateMessage() {}

void DebugForm_Present() {
  if (!gForm || gPresenting) return;
  gPresenting = true;
  CDebugForm* form = gForm;
  uint32_t serial = gFormSerial;
  std::vector<DebugUiPanel> panels;
  std::vector<DebugUiAction> actions;
  std::vector<DebugUiRect> rects;
  form->BuildPanels(&panels);
  DebugUi_Frame(panels, &actions, &rects);
  form->TakeRects(panels, rects);
  for (const DebugUiAction& a : actions) {
    // The pointer alone is not enough, since a new form may get the deleted one's address.
    if (gForm != form || gFormSerial != serial) break;
    if (a.kind == DebugUiActionKind::Close && a.panel == kDebugFormPanel) {
      DebugForm_Delete();
      break;
    }
    form->OnAction(a);
  }
  gPresenting = false;
}

void DebugForm_Delete() {
  if (!gForm) return;
  gForm->Close();
  gForm->~CDebugForm();
  MEM_FREE(gForm);
  gForm = nullptr;
}
