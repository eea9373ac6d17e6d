// What the debug-mode debugger windows show and keep, without any window: the watch list and its
// evaluation, the formatting of values, the nine info windows' visibility, placement and instance, the
// choice of a locals window, the messages list, and "Debug.ini" written at close and read at start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Base/Value.h"

class CInstance;
class IniFile;

// A value as the windows show it: a string's text; a real as an integer when it is one, else with the
// fewest of 2, 4, 6 or 8 decimals that hold it exactly, else with 10; nothing for other kinds. The holder
// keeps its storage.
void Debug_FormatValue(std::string* holder, const SValue* value);

// While it lives, errors raised by code the debugger runs only set the error flag: the interpreter is
// told the debugger evaluates and the error dialog answers Ignore without showing.
class DebugQuietErrors {
 public:
  DebugQuietErrors();
  ~DebugQuietErrors();
  DebugQuietErrors(const DebugQuietErrors&) = delete;
  DebugQuietErrors& operator=(const DebugQuietErrors&) = delete;

 private:
  bool m_evaluating;
  bool (*m_handler)(const char*, bool);
};

struct DebugWatch {
  std::string expression;
  std::string value;
};

class CDebugWatchList {
 public:
  void Add(const char* text);
  // Replaces the text of the watch at the row; false outside the list.
  bool Change(int32_t row, const char* text);
  bool Delete(int32_t row);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(m_watches.size()); }
  const DebugWatch& At(int32_t row) const { return m_watches[static_cast<size_t>(row)]; }
  // Compiles each expression anew and runs it with the instance as self and other; a watch that does
  // not compile or raises an error reads "Unable to evaluate". No error reaches the error dialog.
  void Evaluate(CInstance* scratch);

 private:
  std::vector<DebugWatch> m_watches;
};

inline constexpr int32_t kDebugInfoWindows = 9;
inline constexpr int32_t kDebugFirstLocalsWindow = 3;

struct DebugInfoWindowState {
  char section[256] = {};
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the saved placement (all 0 when none)
  bool visible = false;
  int32_t instanceId = -1;
};

// The nine windows with their sections: "GlobalsWindow", "InstancesWindow", "MessagesWindow",
// "LocalsWindow3" to "LocalsWindow8".
void DebugInfo_InitWindows(DebugInfoWindowState windows[kDebugInfoWindows]);
// Reads a window's section: visible when Visible is exactly "true"; the placement only when all four
// keys exist. True when the placement was read.
bool DebugInfo_LoadSettings(const IniFile* ini, DebugInfoWindowState* window);
// The locals window for an instance: the one showing it, else the first hidden one, else the last.
int32_t DebugInfo_LocalsWindowFor(const DebugInfoWindowState windows[kDebugInfoWindows], int32_t instanceId);
// 1 plus the number of visible info windows.
int32_t DebugInfo_CountVisible(const DebugInfoWindowState windows[kDebugInfoWindows]);
// The text of "show instance variables": an instance id when it converts to a non-zero integer or starts
// with '0' (the name compared is then ten '#'), else an object name (the id compared is then -1).
void DebugInfo_ParseInstanceText(const char* text, int32_t* id, std::string* name);

// The form's settings in "Debug.ini", section DebugForm and one section per window.
struct DebugFormSettings {
  bool fpsVisible = true;
  DebugInfoWindowState windows[kDebugInfoWindows];
};
// Writes FPSVisible, the watches (NumWatches, Watch0...) and every window's section: Visible "true" with
// the placement and InstanceID for a visible window, else Visible "false".
void DebugForm_SaveSettings(IniFile* ini, const DebugFormSettings& settings, const CDebugWatchList& watches);
// Reads them back: FPSVisible "false" clears the frame-rate display; the watches in order (missing keys
// skipped); each window's visibility, placement and instance id.
void DebugForm_LoadSettings(const IniFile* ini, DebugFormSettings* settings, CDebugWatchList* watches);

// The text copied from the messages window: the selected rows in the given order (at most 512), or
// every row when none is selected, each followed by a line feed.
std::string DebugMessages_CopyText(const std::vector<std::string>& rows, const std::vector<int32_t>& selected);

// The console lines of the messages window, newest first.
class CDebugMessages {
 public:
  void Add(const char* text);
  int32_t Count() const { return static_cast<int32_t>(m_rows.size()); }
  const std::string& Row(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
  // The selected rows (at most 512), or every row when none is selected, each followed by a line feed.
  std::string CopyText(const std::vector<int32_t>& selected) const;

 private:
  std::vector<std::string> m_rows;
};
