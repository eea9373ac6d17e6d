// One info window of the debug-mode debugger: its "Debug.ini" state, its one to three lists of rows that
// scroll and select together, the changed mark, wheel and selection moves, and where it goes when shown.
// The window on screen is drawn from this record; nothing here needs a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/debug/DebugForm_Model.h"

inline constexpr int32_t kDebugGlobalsWindow = 0;
inline constexpr int32_t kDebugInstancesWindow = 1;
inline constexpr int32_t kDebugMessagesWindow = 2;

class CDebugInfoWindow {
 public:
  // Index 0 to 8 sets the section, title, list count, headers and multi-select of the windows table.
  void Init(int32_t index);

  int32_t RowCount() const { return static_cast<int32_t>(m_rows[0].size()); }
  int32_t ListCount() const { return m_listCount; }
  const std::vector<std::string>& Rows(int32_t list) const { return m_rows[list]; }
  const std::vector<std::string>& Headers() const { return m_headers; }
  // Changes nothing when the row exists with the same text; appends rows up to it otherwise. True when
  // the text changed.
  bool SetRow(int32_t list, int32_t row, const std::string& text);
  // Puts a row before row 0 of the first list (the selection moves with its rows); marks changed.
  void InsertFirst(const std::string& text);
  // Deletes the rows from count on in every list; a changed row count marks the window changed.
  void Truncate(int32_t count);
  // The row count changed since the last call.
  bool TakeChanged();
  void MarkChanged() { m_changed = true; }

  // A click on a row: the row alone becomes the selection, or with extend (multi-select windows) it is
  // added or taken away.
  void Select(int32_t row, bool extend);
  const std::vector<int32_t>& Selection() const { return m_selection; }
  int32_t CurrentRow() const { return m_current; }
  // Wheel: away from the user (positive) one row up, toward the user one row down; a multi-select
  // window moves its first selected row (0 when none) and stays at the last row, the others their
  // current row within the rows. The moved row is to be brought into view.
  void OnMouseWheel(int32_t wheel);
  // The row to bring into view once, or -1.
  int32_t TakeScrollRow();

  // Shows a hidden window: true with the rectangle to take when it has a saved placement of positive
  // width (resize), else with the form's position moved 8 * n right and 32 * n down (no resize), n being
  // 1 plus the visible info windows. False when it was already visible.
  bool Show(int32_t formLeft, int32_t formTop, int32_t visibleCount, int32_t* left, int32_t* top, bool* resize);
  void Hide() { state.visible = false; }

  DebugInfoWindowState state;
  std::string title;
  bool multiSelect = false;

 private:
  int32_t m_listCount = 1;
  std::vector<std::string> m_rows[3];
  std::vector<std::string> m_headers;
  std::vector<int32_t> m_selection;
  int32_t m_current = -1;
  int32_t m_scrollRow = -1;
  bool m_changed = false;
};
