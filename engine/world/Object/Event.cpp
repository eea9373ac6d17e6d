/*
 * Turns action records of the loaded game data into runnable code, and keeps a separate list of
 * library texts to run at start-up. An event goes through Load, then Compile, then Execute;
 * codeFromIndex decides whether Load takes code by index, which Compile leaves alone, or builds it
 * from source text, which Compile must process before it runs. The relative flag is shared by all
 * events, so Execute saves and restores it around each run.
 */
#include "engine/world/Object/Event.h"

#include <cstdio>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Execute.h"
#include "engine/code/Code_Hooks.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

bool gRelative = false;

struct LibraryInitList {
  char** texts = nullptr;
  int32_t count = 0;
};
LibraryInitList* gLibrary = nullptr;

// Load and Compile both ask this and must get the same answer for an event; otherwise code made
// from text would skip its compilation.
bool codeFromIndex() { return Code_NativeMode() || Loader_BytecodePresent(); }

// Compiles and runs library text i.
void runLibraryText(int32_t i) {
  const char* text = gLibrary->texts[i];
  // A skipped text still uses up its number, so the name Library.2 always means the third text
  // added.
  if (!text || !*text) return;
  CCode* code = CCode::ConstructFromText(text, false);
  char name[32];
  std::snprintf(name, sizeof name, "Library.%d", i);
  if (code->Compile(name)) {
    const SCodeHooks& services = Code_Hooks();
    CInstance* instance = services.createTemporaryInstance();
    SValue result{};
    Code_ExecuteReportError(instance, instance, code, &result);
    Value_Free(&result);
    if (instance) services.destroyTemporaryInstance(instance);
  } else {
    // The last error text may be null, which must not be appended to a std::string.
    const char* last = Error_LastText();
    std::string message = std::string("COMPILATION ERROR in library initialization code\n") + (last ? last : "");
    Error_Show(message.c_str(), true);
  }
  delete code;
}

}  // namespace

bool Event_GetRelative() { return gRelative; }
void Event_SetRelative(bool relative) { gRelative = relative; }

CEvent::~CEvent() { delete code; }

void* CEvent::operator new(size_t size) { return MEM_ALLOC(size); }
void CEvent::operator delete(void* p) { MEM_FREE(p); }

bool CEvent::Load(uint32_t actionListOffset) {
  DataView& view = Loader_View();
  bool fromIndex = codeFromIndex();
  uint32_t count = view.U32(actionListOffset, "event action list");
  // Only the first action is read; the code index lies at offset 32, the text offset at 60.
  uint32_t record = count == 0 ? 0 : view.ListEntry(actionListOffset, 0, fromIndex ? 36 : 64, "event action");
  // Leaving here, before the old code is deleted, keeps the event unchanged when the list cannot
  // be read.
  if (!view.Ok()) return false;
  delete code;
  code = nullptr;
  if (fromIndex) {
    text = "";
    // Without an action, code stays null, and Compile accepts that as success.
    if (record != 0) code = CCode::ConstructFromIndex(view.S32(record + 32ull, "event action"), false);
  } else {
    // An event whose action has no text, or that has no action, still exists: it runs empty code.
    text = record != 0 ? view.Text(view.U32(record + 60ull, "event action"), "event text") : nullptr;
    if (!text) text = "";
    code = CCode::ConstructFromText(text, false);
  }
  // Reading the index or the text may have failed after the first check; by then the earlier code
  // is already gone.
  return view.Ok();
}

bool CEvent::Compile() {
  if (codeFromIndex() || !code) return true;
  const SCodeHooks& names = Code_Hooks();
  // The name comes from the current event context, so that context must describe this event before
  // the call.
  const SEventContext& event = Event_Context();
  std::string name = std::string("Object.") + names.objectName(event.objectIndex) + ".";
  name += names.eventNameShort(event.type, event.number);
  name += "." + std::to_string(event.actionNumber);
  if (code->Compile(name.c_str())) return true;
  const char* last = Error_LastText();
  std::string message = std::string("COMPILATION ERROR in code action\n") + (last ? last : "");
  Error_ShowRuntime(message.c_str(), true);
  return false;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
  // The saved value lives on the stack, so events run inside each other each restore their own
  // caller's flag, whatever the code set meanwhile.
  bool relative = gRelative;
  gRelative = false;
  bool ok = Code_ExecuteReportErrorNoResult(self, other, code);
  gRelative = relative;
  return ok;
}

void Library_AddInitCode(const char* text) {
  // The list is constructed in place because the first resize relies on null texts and a count of
  // 0.
  if (!gLibrary) gLibrary = new (MEM_ALLOC(sizeof(LibraryInitList))) LibraryInitList();
  MemoryManager::ResizeRef(gLibrary->texts, sizeof(char*) * static_cast<size_t>(gLibrary->count + 1), __FILE__,
                           __LINE__);
  gLibrary->texts[gLibrary->count++] = String_Duplicate(text);
}

// The list survives the run, so another call would run every text again; true does not mean that
// each one compiled.
bool Library_RunInitCode() {
  if (!gLibrary) return false;
  for (int32_t i = 0; i < gLibrary->count; ++i) runLibraryText(i);
  return true;
}

void Library_FreeInitCode() {
  if (!gLibrary) return;
  for (int32_t i = 0; i < gLibrary->count; ++i) MEM_FREE(gLibrary->texts[i]);
  MEM_FREE(gLibrary->texts);
  MEM_FREE(gLibrary);
  // The null pointer lets a later Library_AddInitCode start a new list.
  gLibrary = nullptr;
}
