// What the debugger window draws of the form and its info windows, and what the user's actions do.
#include <algorithm>
#include <string>

#include "engine/core/Base/RunSettings.h"
#include "engine/debug/DebugForm.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Host/DebugUi/DebugUi.h"
#include "Host/Window/Clipboard.h"

namespace {

// Describes the debugger form and its visible info windows as panels for the UI layer, then takes
// back the rectangles and user actions that result. BuildPanels copies state into the panels but
// passes list columns as pointers to the form's own vectors, so those must stay unchanged while
// the panels are in use. It also uses up one-time requests such as placement and scrolling, so
// each set of panels built should be shown. TakeRects stores where the panels ended up, and
// OnAction routes input by panel id, handing commands to OnCommand.
constexpr int32_t kFormWidth = 340;
constexpr int32_t kFormHeight = 380;

// One tool bar button; its command is one of the numbers that OnCommand switches on.
struct ButtonRow {
  const char* face;
  const char* tip;
  int32_t command;
};

// The tool bar, in the order of its buttons.
constexpr ButtonRow kButtons[9] = {
    {">", "Run", kDebugCmdRun},          {"||", "Pause", kDebugCmdPause},
    {">|", "Step", kDebugCmdStep},       {"<<", "Restart", kDebugCmdRestart},
    {"[]", "Stop", kDebugCmdStop},       {"+", "Add Watch", kDebugCmdAddWatch},
    {"~", "Change Watch", kDebugCmdChangeWatch}, {"-", "Delete Watch", kDebugCmdDeleteWatch},
    {"x", "Clear Watches", kDebugCmdClearWatches}};

// The first two menus carry the same command numbers as the tool bar, so both routes end in the
// same OnCommand cases. The show commands under Tools have no button.
std::vector<DebugUiMenu> formMenus() {
  return {
      {"&Run",
       {{"&Run", kDebugCmdRun, false},
        {"&Pause", kDebugCmdPause, false},
        {"&Step", kDebugCmdStep, false},
        {"R&estart", kDebugCmdRestart, true},
        {"Stop", kDebugCmdStop, false}}},
      {"&Watch",
       {{"&Add", kDebugCmdAddWatch, false},
        {"C&hange", kDebugCmdChangeWatch, false},
        {"&Delete", kDebugCmdDeleteWatch, false},
        {"&Clear", kDebugCmdClearWatches, false}}},
      {"&Tools",
       {{"Show &Global Variables", kDebugCmdShowGlobals, false},
        {"Show Instance Variables", kDebugCmdShowLocals, false},
        {"Show &Instances", kDebugCmdShowInstances, false},
        {"Show &Messages", kDebugCmdShowMessages, false}}},
  };
}

DebugUiRect rectOf(const DebugInfoWindowState& s) { return DebugUiRect{s.left, s.top, s.right, s.bottom}; }

}  // namespace

void CDebugForm::BuildPanels(std::vector<DebugUiPanel>* panels) {
  panels->clear();
  DebugUiPanel form;
  form.id = kDebugFormPanel;
  form.title = "Kestrun Debugger";
  form.menus = formMenus();
  // The table's order is the order on screen.
  for (const ButtonRow& b : kButtons) form.buttons.push_back(DebugUiButton{b.face, b.tip, b.command});
  form.labels.assign(m_labels, m_labels + 6);
  form.hasCheck = true;
  form.checkText = "Display FPS";
  form.checked = m_fpsChecked;
  // The columns are members and are refilled in place, because the panel points to them and they
  // must outlive this call.
  for (std::vector<std::string>& column : m_watchColumns) column.clear();
  for (int32_t i = 0; i < m_watches.Count(); ++i) {
    m_watchColumns[0].push_back(m_watches.At(i).expression);
    m_watchColumns[1].push_back(m_watches.At(i).value);
  }
  // Before the first watch the expressions list holds its caption row.
  if (m_watches.Count() == 0) {
    m_watchColumns[0].push_back("Expressions");
    m_watchColumns[1].push_back("");
  }
  form.list.columns = {&m_watchColumns[0], &m_watchColumns[1]};
  // The row is checked against the real watch count, so a stale row or the caption row shown for
  // an empty list is not marked as selected.
  if (m_watchRow >= 0 && m_watchRow < m_watches.Count()) form.list.selected.push_back(m_watchRow);
  form.list.scrollTo = form.list.selected.empty() ? -1 : m_watchRow;
  form.placeNow = m_placeForm;
  form.resize = m_placeForm;
  // The form has a fixed size: at left 100 and top 50 its rectangle runs to right 440 and bottom
  // 430.
  form.place = DebugUiRect{m_formLeft, m_formTop, m_formLeft + kFormWidth, m_formTop + kFormHeight};
  // Placement is asked for once; repeating it would pull the form back whenever the user moved it.
  m_placeForm = false;
  panels->push_back(std::move(form));

  for (int32_t i = 0; i < kDebugInfoWindows; ++i) {
    CDebugInfoWindow& w = m_windows[i];
    // Hidden windows get no panel, so a panel's position in the vector can differ from its window
    // index. The id carries the index instead.
    if (!w.state.visible) continue;
    DebugUiPanel p;
    p.id = i;
    p.title = w.title;
    p.list.headers = w.Headers();
    for (int32_t l = 0; l < w.ListCount(); ++l) p.list.columns.push_back(&w.Rows(l));
    p.list.selected = w.Selection();
    // Taking the scroll row also resets it, so a wheel move brings its row into view once and the
    // user can scroll freely afterwards.
    p.list.scrollTo = w.TakeScrollRow();
    p.placeNow = m_place[i];
    p.resize = m_resize[i];
    p.place = rectOf(w.state);
    m_place[i] = false;
    // The rows were just handed over, so the changed mark is cleared and its value is not needed.
    w.TakeChanged();
    panels->push_back(std::move(p));
  }
}

// The rectangles belong to the panels by position, and the loop stops at the shorter of the two
// vectors. Saving them in the window state is what lets DebugForm_SaveSettings write the current
// placement.
void CDebugForm::TakeRects(const std::vector<DebugUiPanel>& panels, const std::vector<DebugUiRect>& rects) {
  for (size_t i = 0; i < panels.size() && i < rects.size(); ++i) {
    const DebugUiRect& r = rects[i];
    int32_t id = panels[i].id;
    if (id == kDebugFormPanel) {
      // Left and top are enough for the form, since BuildPanels derives the other two edges from
      // its fixed size.
      m_formLeft = r.left;
      m_formTop = r.top;
    } else if (id >= 0 && id < kDebugInfoWindows && m_windows[id].state.visible) {
      DebugInfoWindowState& s = m_windows[id].state;
      s.left = r.left;
      s.top = r.top;
      s.right = r.right;
      s.bottom = r.bottom;
    }
  }
}

void CDebugForm::OnCommand(int32_t command) {
  switch (command) {
    case kDebugCmdRun: OnRun(); break;
    case kDebugCmdPause: OnPause(); break;
    case kDebugCmdStep: OnStep(); break;
    case kDebugCmdRestart: OnRestart(); break;
    case kDebugCmdStop:
      // Stopping is passed on while the run flag is 1 and ignored otherwise.
      if (Runner_Settings().runFlag == 1) Run_Stop();
      break;
    case kDebugCmdAddWatch: OnAddWatch(); break;
    case kDebugCmdChangeWatch:
      ChangeWatch();
      Update();
      break;
    case kDebugCmdDeleteWatch: DeleteWatch(); break;
    case kDebugCmdClearWatches: ClearWatches(); break;
    case kDebugCmdShowGlobals: ShowWindow(kDebugGlobalsWindow); break;
    case kDebugCmdShowLocals: OnShowLocals(); break;
    case kDebugCmdShowInstances: ShowInstancesWindow(); break;
    case kDebugCmdShowMessages: ShowMessagesWindow(); break;
    default: break;
  }
}

void CDebugForm::OnAction(const DebugUiAction& a) {
  bool onForm = a.panel == kDebugFormPanel;
  // Rejects panel ids outside the window table before one is used as an index.
  if (!onForm && (a.panel < 0 || a.panel >= kDebugInfoWindows)) return;
  // Null for the form, so every case below must rule out the form before using it.
  CDebugInfoWindow* w = onForm ? nullptr : &m_windows[a.panel];
  switch (a.kind) {
    case DebugUiActionKind::Command: OnCommand(a.value); break;
    case DebugUiActionKind::Check:
      if (onForm) SetFpsVisible(a.value != 0);
      break;
    case DebugUiActionKind::Select:
      if (onForm)
        SelectWatch(a.value);
      else
        w->Select(a.value, a.extend);
      break;
    case DebugUiActionKind::Activate: {
      // The form is tested first because there is no window to ask for a row count in that case.
      if (onForm || a.value < 0 || a.value >= w->RowCount()) break;
      w->Select(a.value, false);
      // Refers to the row's text inside the window's list, so it is valid until that list changes.
      // The panel tests below exclude one another, so at most one call uses it.
      const std::string& first = w->Rows(0)[static_cast<size_t>(a.value)];
      // A global's name is already a complete watch expression.
      if (a.panel == kDebugGlobalsWindow) AddWatch(first.c_str());
      // The first column of the instances window holds the id as text, which is enough to find the
      // instance.
      if (a.panel == kDebugInstancesWindow) ShowLocals(first.c_str(), -1);
      // The name is qualified with the window's instance, so double-clicking hspeed for instance
      // 100012 adds the watch "(100012).hspeed".
      if (a.panel >= kDebugFirstLocalsWindow)
        AddWatch(("(" + std::to_string(w->state.instanceId) + ")." + first).c_str());
      break;
    }
    case DebugUiActionKind::Close:
      // Closing the form itself is not acted on here.
      if (w) w->Hide();
      break;
    case DebugUiActionKind::Copy:
      if (a.panel == kDebugMessagesWindow) CopyMessages();
      break;
    case DebugUiActionKind::Delete:
      if (onForm) DeleteWatch();
      break;
    case DebugUiActionKind::Wheel:
      if (onForm)
        moveWatchSelection(a.value);
      else
        w->OnMouseWheel(a.value);
      break;
  }
}

// Selection is kept in click order, so a copy is sorted to give the rows in display order: clicks
// on 5, 2 and 3 copy 2, 3 and 5. Sorting also means the row limit keeps the topmost rows. An empty
// selection copies the whole list.
void CDebugForm::CopyMessages() {
  const CDebugInfoWindow& w = m_windows[kDebugMessagesWindow];
  std::vector<int32_t> selected = w.Selection();
  std::sort(selected.begin(), selected.end());
  Clipboard_SetText(DebugMessages_CopyText(w.Rows(0), selected).c_str());
}
