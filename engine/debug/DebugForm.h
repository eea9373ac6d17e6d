// The debug-mode debugger: the form (tool bar, menu, status labels, the watch list and the "Display
// FPS" switch) and its nine info windows, drawn as panels of a desktop window of their own (Host/DebugUi).
// It reads "Debug.ini" at its first refresh and writes it at close.
//
// The form is made hidden; the first refresh, which reads the settings, shows it, since in debug mode
// the user asked for it and its commands are reached only through it. Without a display the form works
// the same with no window to draw in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/debug/DebugForm_Model.h"
#include "engine/debug/DebugInfo_Window.h"

class CInstance;
class IniFile;
struct DebugUiAction;
struct DebugUiPanel;
struct DebugUiRect;

// The commands of the tool bar and the menu.
enum DebugFormCommand : int32_t {
  kDebugCmdRun = 32771,
  kDebugCmdPause = 32772,
  kDebugCmdStep = 32773,
  kDebugCmdRestart = 32774,
  kDebugCmdStop = 32775,
  kDebugCmdAddWatch = 32776,
  kDebugCmdDeleteWatch = 32777,
  kDebugCmdClearWatches = 32778,
  kDebugCmdChangeWatch = 32779,
  kDebugCmdShowGlobals = 32786,
  kDebugCmdShowLocals = 32787,
  kDebugCmdShowInstances = 32788,
  kDebugCmdShowMessages = 32789,
};

// The status labels by control id.
enum DebugFormLabel : int32_t {
  kDebugLabelRoomSpeed = 1062,
  kDebugLabelFps = 1080,
  kDebugLabelMouse = 1064,
  kDebugLabelInstances = 1063,
  kDebugLabelTexSwaps = 1083,
  kDebugLabelBatches = 1082,
};

// The panel id of the form; the info windows' panels are their indices 0 to 8.
inline constexpr int32_t kDebugFormPanel = 100;

class CDebugForm {
 public:
  CDebugForm();
  ~CDebugForm();
  CDebugForm(const CDebugForm&) = delete;
  CDebugForm& operator=(const CDebugForm&) = delete;

  // Opens "Debug.ini" and the (hidden) window.
  void Create();
  void LoadSettings();
  // Hides the form, resumes a paused game, writes "Debug.ini" and closes the window (once).
  void Close();
  void Show(bool shown);
  // The refresh at the end of each frame: labels, watches and the visible info windows.
  void Update();

  void OnCommand(int32_t command);
  void OnAction(const DebugUiAction& action);
  void OnRun();
  void OnPause();
  void OnStep();
  void OnRestart();

  void OnAddWatch();
  void AddWatch(const char* text);
  void ChangeWatch();
  void DeleteWatch();
  void ClearWatches();
  void EvaluateWatches();
  void SelectWatch(int32_t row);

  void OnShowLocals();
  // Opens the locals window of the instance the text names (an id or an object name) in the given
  // window, or (window -1) the one FindLocalsWindowOf picks; nothing when no live instance matches.
  void ShowLocals(const char* text, int32_t window);
  int32_t FindLocalsWindowOf(const CInstance* instance) const;
  // Shows an info window (placed from its settings or cascaded from the form) and fills it.
  void ShowWindow(int32_t index);
  void ShowInstancesWindow() { ShowWindow(kDebugInstancesWindow); }
  void ShowMessagesWindow() { ShowWindow(kDebugMessagesWindow); }
  int32_t CountVisibleWindows() const;
  void UpdateMouseLabel();
  void SetLabel(int32_t label, const char* prefix, uint32_t number);

  // Console text in the messages window, newest first: one row per line, each cut at 4,096 characters.
  void OnConsoleOutput(const char* text);
  // The messages window's selected rows, or every row, to the clipboard.
  void CopyMessages();
  void SetFpsVisible(bool visible);

  // The panels to draw now (their lists borrow the form's rows until the next call), and the
  // rectangles they were drawn at.
  void BuildPanels(std::vector<DebugUiPanel>* panels);
  void TakeRects(const std::vector<DebugUiPanel>& panels, const std::vector<DebugUiRect>& rects);

  const CDebugInfoWindow& Window(int32_t index) const { return m_windows[index]; }
  CDebugInfoWindow& Window(int32_t index) { return m_windows[index]; }
  const CDebugWatchList& Watches() const { return m_watches; }
  int32_t SelectedWatch() const { return m_watchRow; }
  const std::string& Label(int32_t label) const;
  bool Active() const { return m_active; }
  bool SettingsLoaded() const { return m_settingsLoaded; }
  bool FpsChecked() const { return m_fpsChecked; }
  bool Shown() const { return m_shown; }
  CInstance* Scratch() const { return m_scratch; }

 private:
  void refreshWindows();
  void placeWindow(int32_t index);
  void moveWatchSelection(int32_t wheel);

  CDebugInfoWindow m_windows[kDebugInfoWindows];
  CDebugWatchList m_watches;
  std::vector<std::string> m_watchColumns[2];  // the watch list as last drawn
  int32_t m_watchRow = -1;
  IniFile* m_ini = nullptr;
  CInstance* m_scratch = nullptr;
  std::string m_labels[6];
  bool m_settingsLoaded = false;
  bool m_active = false;
  bool m_shown = false;
  bool m_closed = false;
  bool m_fpsChecked = true;
  int32_t m_formLeft = 8, m_formTop = 8;
  bool m_placeForm = true;
  // A placement decided by ShowWindow, applied at the next drawing.
  bool m_place[kDebugInfoWindows] = {};
  bool m_resize[kDebugInfoWindows] = {};
};
