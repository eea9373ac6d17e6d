// The debugger form's life, refresh, watches, commands and locals windows.
#include "engine/debug/DebugForm.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/debug/DebugInfo_Fill.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/debug/InputQuery.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/input/IO_Main.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "Host/DebugUi/DebugUi.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr const char* kIniName = "Debug.ini";
constexpr int32_t kControlKey = 17;
constexpr int32_t kWindowWidth = 960;
constexpr int32_t kWindowHeight = 640;
// The position of an id here is also its place in m_labels. UpdateMouseLabel relies on this when
// it writes m_labels[2], so the order must stay.
constexpr int32_t kLabelIds[6] = {kDebugLabelRoomSpeed, kDebugLabelFps,       kDebugLabelMouse,
                                  kDebugLabelInstances, kDebugLabelTexSwaps, kDebugLabelBatches};
constexpr const char* kLabelTexts[6] = {"Room Speed: ###", "FPS:###",           "MouseID: ###",
                                        "Inst: ###",       "Num Tex Swaps:####", "Num Vertex Batches:####"};

bool gameRuns() { return Runner_Settings().runFlag == 1; }

// A built-in variable read on the instance as a real (0 when it has none).
double builtInReal(const char* name, CInstance* instance) {
  // An unknown name gives index -1, for which the table returns null, so it ends as 0 like a
  // missing getter.
  const SBuiltInVariable* v = Variable_GetBuiltIn(Variable_FindBuiltIn(name));
  if (!v || !v->getter) return 0.0;
  SValue value{};
  double x = v->getter(instance, -1, &value) ? Value_RealOrZero(&value) : 0.0;
  Value_Free(&value);
  return x;
}

int32_t liveInstanceCount() {
  int32_t n = 0;
  CRoom* room = Room_GetCurrent();
  for (CInstance* in = room ? room->activeFirst : nullptr; in; in = in->next) n += Debug_IsLive(in) ? 1 : 0;
  return n;
}

// Asks with the input dialog; the answer, or false on Cancel.
bool ask(const char* caption, const char* prompt, const char* defaultText, std::string* answer) {
  char* text = nullptr;
  if (!InputQuery_GetString(caption, prompt, defaultText, &text)) return false;
  *answer = text ? text : "";
  // The dialog's text belongs to this function, so it is freed once copied into answer.
  MEM_FREE(text);
  return true;
}

}  // namespace

CDebugForm::CDebugForm() {
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) m_windows[i].Init(i);
  for (int32_t i = 0; i < 6; ++i) m_labels[i] = kLabelTexts[i];
}

// Nothing is saved here. Close writes the settings and leaves m_ini null, so deleting it again
// does no harm.
CDebugForm::~CDebugForm() {
  delete m_ini;
  delete m_scratch;
}

void CDebugForm::Create() {
  // Without the file LoadSettings makes no scratch instance, and then watches, the globals fill
  // and the mouse label stay idle.
  if (Runner_Settings().debugMode) m_ini = new IniFile(kIniName, true);
  m_settingsLoaded = false;
  m_watches.Clear();
  m_fpsChecked = (Runner_Settings().debugOverlayFlags & kOverlayBarsShown) != 0;
  DebugUi_Open("Kestrun Debugger", kWindowWidth, kWindowHeight, kDebugFormPanel);
  m_shown = false;
}

void CDebugForm::LoadSettings() {
  // Set before the early return below, so Update tries the load once even when there is no
  // settings file.
  m_settingsLoaded = true;
  m_active = true;
  if (!m_ini) return;
  if (!m_scratch) m_scratch = new CInstance(0.0f, 0.0f, 0, 0, false);
  DebugFormSettings settings;
  // The present states go in first, so a field the load leaves alone keeps its value.
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) settings.windows[i] = m_windows[i].state;
  CDebugWatchList watches;
  DebugForm_LoadSettings(m_ini, &settings, &watches);
  // A saved "off" clears the overlay flag, but a saved "on" does not set it.
  if (!settings.fpsVisible) SetFpsVisible(false);
  Show(true);
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) {
    m_windows[i].state = settings.windows[i];
    bool wanted = m_windows[i].state.visible;
    // Cleared so that the count ShowWindow takes does not include this window before it is open. A
    // window that is not reopened below stays hidden.
    m_windows[i].state.visible = false;
    if (!wanted) continue;
    if (i < kDebugFirstLocalsWindow) {
      ShowWindow(i);
    } else if (m_ini->FindKey(m_windows[i].state.section, "InstanceID")) {
      // The saved id goes through the same text lookup as user input. If no such instance lives
      // now, ShowLocals returns and the window stays hidden.
      ShowLocals(std::to_string(settings.windows[i].instanceId).c_str(), i);
    }
  }
  for (int32_t i = 0; i < watches.Count(); ++i) AddWatch(watches.At(i).expression.c_str());
}

void CDebugForm::Close() {
  if (m_closed) return;
  // Set first, so a second call returns at once and Update does nothing from here on.
  m_closed = true;
  Show(false);
  m_active = false;
  // The game goes on; a run already stopped stays stopped.
  if (Run_IsPaused()) Run_SetPaused(false);
  if (m_ini) {
    DebugFormSettings settings;
    settings.fpsVisible = (Runner_Settings().debugOverlayFlags & kOverlayBarsShown) != 0;
    // The states must be gathered and saved while m_ini exists, since it is deleted and set to
    // null just below.
    for (int32_t i = 0; i < kDebugInfoWindows; ++i) settings.windows[i] = m_windows[i].state;
    DebugForm_SaveSettings(m_ini, settings, m_watches);
    MEM_FREE(m_ini->Flush());
    delete m_ini;
    m_ini = nullptr;
  }
  DebugUi_Close();
}

void CDebugForm::Show(bool shown) {
  m_shown = shown;
  DebugUi_Show(shown);
}

void CDebugForm::Update() {
  if (!gameRuns() || !Room_GetCurrent() || !Runner_Settings().debugMode || m_closed) return;
  // The first refresh that finds a running game and a room loads the settings, which also sets
  // m_active, so the same call goes on to fill the labels.
  if (!m_settingsLoaded) LoadSettings();
  if (!m_active) return;
  SetLabel(kDebugLabelRoomSpeed, "Room Speed: ", static_cast<uint32_t>(Run_FramesPerSecond()));
  // The cast to int64_t drops the fraction, so 59.94 shows as 59.
  SetLabel(kDebugLabelFps, "FPS: ", static_cast<uint32_t>(static_cast<int64_t>(DebugOverlay_GetFPSReal())));
  SetLabel(kDebugLabelTexSwaps, "Num Tex Swaps: ", Textures_SwapCount());
  SetLabel(kDebugLabelBatches, "Num Vertex Batches: ", GR_Batch_LastFrameStats().draws);
  SetLabel(kDebugLabelInstances, "inst: ", static_cast<uint32_t>(liveInstanceCount()));
  UpdateMouseLabel();
  EvaluateWatches();
  refreshWindows();
}

// Refills the visible windows from the current state of the game. The messages window is not among
// them, because OnConsoleOutput adds its rows as text arrives.
void CDebugForm::refreshWindows() {
  if (m_windows[kDebugGlobalsWindow].state.visible && m_scratch)
    DebugGlobals_Fill(&m_windows[kDebugGlobalsWindow], m_scratch);
  if (m_windows[kDebugInstancesWindow].state.visible) DebugInstances_Fill(&m_windows[kDebugInstancesWindow]);
  for (int32_t i = kDebugFirstLocalsWindow; i < kDebugInfoWindows; ++i)
    if (m_windows[i].state.visible) DebugLocals_Fill(&m_windows[i]);
}

void CDebugForm::SetLabel(int32_t label, const char* prefix, uint32_t number) {
  for (int32_t i = 0; i < 6; ++i)
    if (kLabelIds[i] == label) m_labels[i] = std::string(prefix) + std::to_string(number);
}

const std::string& CDebugForm::Label(int32_t label) const {
  for (int32_t i = 0; i < 6; ++i)
    if (kLabelIds[i] == label) return m_labels[i];
  // An unknown id gets the first label, since the returned reference must name a string that
  // outlives the call.
  return m_labels[0];
}

// Reads the mouse position through the built-in variables with the scratch instance, then looks
// for an instance under it. The label gets that instance's id, or only its prefix when nothing is
// hit.
void CDebugForm::UpdateMouseLabel() {
  CRoom* room = Room_GetCurrent();
  if (!gameRuns() || !room || !m_scratch) return;
  DebugQuietErrors quiet;
  float x = static_cast<float>(builtInReal("mouse_x", m_scratch));
  float y = static_cast<float>(builtInReal("mouse_y", m_scratch));
  CInstance* found = nullptr;
  // The search ends at the first hit, so where instances overlap the one earliest in the active
  // list is reported.
  for (CInstance* in = room->activeFirst; in && !found; in = in->next)
    if (Debug_IsLive(in) && in->CollisionPoint(x, y, true)) found = in;
  if (!found) {
    m_labels[2] = "mouse id: ";
  } else {
    // Tested at each refresh, so the locals window is shown and filled again for as long as the
    // button and key are held.
    if (builtInReal("mouse_button", m_scratch) > 0 && IO_InputState().keysHeld[kControlKey]) {
      int32_t w = FindLocalsWindowOf(found);
      // ShowWindow gets only an index, so the window must be tied to the instance before it is
      // filled.
      DebugLocals_SetTitle(&m_windows[w], found);
      ShowWindow(w);
    }
    SetLabel(kDebugLabelMouse, "mouse id: ", static_cast<uint32_t>(found->id));
  }
  // Keeps an error flag raised by the reads and hit tests above from being left for the game to
  // find.
  Error_ClearFlag();
}

void CDebugForm::AddWatch(const char* text) {
  m_watches.Add(text);
  // Evaluates the whole list at once, so the new row need not wait for the next refresh.
  EvaluateWatches();
}

void CDebugForm::EvaluateWatches() {
  if (m_scratch) m_watches.Evaluate(m_scratch);
}

void CDebugForm::SelectWatch(int32_t row) {
  if (row >= 0 && row < m_watches.Count()) m_watchRow = row;
}

void CDebugForm::OnAddWatch() {
  std::string text;
  if (!ask("Provide an expression", "Please type in the expression", "", &text)) return;
  AddWatch(text.c_str());
  Update();
}

void CDebugForm::ChangeWatch() {
  if (m_watchRow < 0 || m_watchRow >= m_watches.Count()) return;
  std::string text;
  // Points into the watch's own string, so it is good only until Change replaces the text.
  // Cancelling leaves the watch as it was.
  const char* current = m_watches.At(m_watchRow).expression.c_str();
  if (!ask("Provide an expression.", "Please type in the expression", current, &text)) return;
  m_watches.Change(m_watchRow, text.c_str());
}

void CDebugForm::DeleteWatch() {
  if (!m_watches.Delete(m_watchRow)) return;
  // Deleting row 4 of five rows leaves four and selects row 3. Deleting the only row gives -1,
  // which means no selection.
  if (m_watchRow >= m_watches.Count()) m_watchRow = m_watches.Count() - 1;
}

void CDebugForm::ClearWatches() {
  m_watches.Clear();
  m_watchRow = 0;
}

// The wheel over the watch lists: one row down for a turn away from the user, up for one toward.
void CDebugForm::moveWatchSelection(int32_t wheel) {
  // The empty list must return here, because std::clamp needs an upper bound no lower than 0.
  if (wheel == 0 || m_watches.Count() == 0) return;
  // Only the sign of the wheel counts, so a large turn still moves one row. With nothing selected
  // (-1), a turn either way lands on row 0.
  m_watchRow = std::clamp(m_watchRow + (wheel > 0 ? 1 : -1), 0, m_watches.Count() - 1);
}

void CDebugForm::OnRun() {
  if (!gameRuns() || !Run_IsPaused()) return;
  Run_Start();
  // The run flag is read again because the game may have ended inside Run_Start.
  if (!gameRuns()) Run_Stop();
}

void CDebugForm::OnPause() {
  if (gameRuns() && !Run_IsPaused()) Run_PauseForDebugger();
}

void CDebugForm::OnStep() {
  if (gameRuns() && Run_IsPaused()) Run_DebugStep();
}

// The form may be deleted (and a new one made) by the tick this runs.
void CDebugForm::OnRestart() {
  if (!gameRuns()) return;
  Show(false);
  Command_GameRestart();
  // A running game carries on with its own frames. A paused one is resumed and given a tick here,
  // so that the restart does not wait for the user to press Run.
  if (!Run_IsPaused()) return;
  Run_SetPaused(false);
  Run_Tick();
  // No member is touched after the tick, since the form may be gone by then.
  if (!gameRuns()) EndGame();
}

void CDebugForm::OnShowLocals() {
  std::string text;
  if (!ask("Showing Local Variables.", "Please provide the instance id or object name.", "", &text)) return;
  ShowLocals(text.c_str(), -1);
}

void CDebugForm::ShowLocals(const char* text, int32_t window) {
  CInstance* instance = Debug_FindInstanceByIdOrName(text);
  if (!instance) return;
  // Any index outside the locals windows, -1 included, means that the window is chosen by
  // instance.
  if (window < kDebugFirstLocalsWindow || window >= kDebugInfoWindows) window = FindLocalsWindowOf(instance);
  DebugLocals_SetTitle(&m_windows[window], instance);
  ShowWindow(window);
}

int32_t CDebugForm::FindLocalsWindowOf(const CInstance* instance) const {
  DebugInfoWindowState states[kDebugInfoWindows];
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) states[i] = m_windows[i].state;
  // With no instance the id passed is -1.
  return DebugInfo_LocalsWindowFor(states, instance ? instance->id : -1);
}

int32_t CDebugForm::CountVisibleWindows() const {
  DebugInfoWindowState states[kDebugInfoWindows];
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) states[i] = m_windows[i].state;
  return DebugInfo_CountVisible(states);
}

// Lets the window decide whether it needs placing, records the new rectangle for the next drawing,
// then fills the window at once so it does not open with old rows.
void CDebugForm::ShowWindow(int32_t index) {
  if (index < 0 || index >= kDebugInfoWindows) return;
  CDebugInfoWindow& w = m_windows[index];
  // Counted before Show, so the number covers the windows open before this call.
  int32_t n = CountVisibleWindows();
  int32_t left = 0, top = 0;
  bool resize = false;
  if (w.Show(m_formLeft, m_formTop, n, &left, &top, &resize)) {
    // The size must be taken before left and top are overwritten. A window from 100 to 400 moved
    // to 40 ends at 340 when resize is set. Otherwise right equals left and bottom equals top, and
    // the rectangle holds only a position.
    int32_t width = w.state.right - w.state.left, height = w.state.bottom - w.state.top;
    w.state.left = left;
    w.state.top = top;
    w.state.right = resize ? left + width : left;
    w.state.bottom = resize ? top + height : top;
    m_place[index] = true;
    m_resize[index] = resize;
  }
  if (index == kDebugGlobalsWindow && m_scratch) DebugGlobals_Fill(&w, m_scratch);
  if (index == kDebugInstancesWindow) DebugInstances_Fill(&w);
  if (index >= kDebugFirstLocalsWindow) DebugLocals_Fill(&w);
}

void CDebugForm::SetFpsVisible(bool visible) {
  uint32_t& flags = Runner_Settings().debugOverlayFlags;
  flags = visible ? flags | kOverlayBarsShown : flags & ~kOverlayBarsShown;
  // The check box state is kept in step with the overlay flag, which is what Close saves.
  m_fpsChecked = visible;
}

void CDebugForm::OnConsoleOutput(const char* text) {
  std::string all = text ? text : "";
  // One row per line, the last line on top; the line end after the last line makes no row.
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // For "a\n\nb\n" the rows are "a", an empty one and "b". After the last line end, start equals
    // the size and the loop stops.
    start = end == std::string::npos ? all.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // At most 4,096 characters: the cut falls on a character's first byte.
    size_t characters = 0, cut = 0;
    // UTF-8 bytes of the form 10xxxxxx continue a character and are not counted. The loop breaks
    // on the first byte of character 4,097, so a line of 5,000 two-byte characters is cut to 8,192
    // bytes with none split.
    for (; cut < line.size(); ++cut)
      if ((static_cast<unsigned char>(line[cut]) & 0xC0) != 0x80 && ++characters > 4096) break;
    line.resize(cut);
    m_windows[kDebugMessagesWindow].InsertFirst(line);
  }
}
