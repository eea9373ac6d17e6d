// The info windows' rows, selection, wheel moves and placement.
#include "engine/debug/DebugInfo_Window.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keeps one info window's rows, selection and pending view requests, and works out where the
// window appears. Init picks the window's kind and must come first, as it sets how many of the row
// lists are in use. Fills write through SetRow and end with Truncate, which also drops selected
// rows that no longer exist. Changed mark and scroll row are read once and reset by their Take
// methods.
constexpr int32_t kCascadeRight = 8;
constexpr int32_t kCascadeDown = 32;

}  // namespace

void CDebugInfoWindow::Init(int32_t index) {
  // Builds the whole table and keeps one entry, so section names are defined in a single place.
  // The index must be 0 to 8.
  DebugInfoWindowState all[kDebugInfoWindows];
  DebugInfo_InitWindows(all);
  state = all[index];
  multiSelect = index == kDebugMessagesWindow;
  m_headers.clear();
  switch (index) {
    case kDebugGlobalsWindow:
      title = "Globals";
      m_listCount = 2;
      break;
    case kDebugInstancesWindow:
      title = "Instances";
      m_listCount = 3;
      m_headers = {"ID", "Object Name", "Sprite Name"};
      break;
    case kDebugMessagesWindow:
      title = "Messages";
      m_listCount = 1;
      break;
    default:
      title = "Locals";
      m_listCount = 2;
      break;
  }
}

bool CDebugInfoWindow::SetRow(int32_t list, int32_t row, const std::string& text) {
  if (list < 0 || list >= m_listCount || row < 0) return false;
  std::vector<std::string>& rows = m_rows[list];
  // Equal text returns early, which keeps a repeated fill with the same values cheap.
  if (static_cast<size_t>(row) < rows.size() && rows[static_cast<size_t>(row)] == text) return false;
  if (static_cast<size_t>(row) >= rows.size()) {
    // Every list keeps the same row count.
    for (int32_t l = 0; l < m_listCount; ++l)
      if (m_rows[l].size() <= static_cast<size_t>(row)) m_rows[l].resize(static_cast<size_t>(row) + 1);
    // Marks a new row count; replacing the text of an existing row does not set it.
    m_changed = true;
  }
  rows[static_cast<size_t>(row)] = text;
  return true;
}

// Grows the first list alone, so it suits a window with one list. Selected rows 0 and 2 become 1
// and 3 and stay on the same texts.
void CDebugInfoWindow::InsertFirst(const std::string& text) {
  m_rows[0].insert(m_rows[0].begin(), text);
  for (int32_t& row : m_selection) ++row;
  if (m_current >= 0) ++m_current;
  m_changed = true;
}

void CDebugInfoWindow::Truncate(int32_t count) {
  if (count < 0) count = 0;
  for (int32_t l = 0; l < m_listCount; ++l) {
    if (m_rows[l].size() <= static_cast<size_t>(count)) continue;
    m_rows[l].resize(static_cast<size_t>(count));
    m_changed = true;
  }
  std::erase_if(m_selection, [count](int32_t row) { return row >= count; });
  if (m_current >= count) m_current = -1;
}

bool CDebugInfoWindow::TakeChanged() {
  bool changed = m_changed;
  m_changed = false;
  return changed;
}

void CDebugInfoWindow::Select(int32_t row, bool extend) {
  if (row < 0 || row >= RowCount()) return;
  // The row becomes current even when the click below takes it out of the selection.
  m_current = row;
  if (!multiSelect || !extend) {
    m_selection.assign(1, row);
    return;
  }
  auto at = std::find(m_selection.begin(), m_selection.end(), row);
  if (at == m_selection.end())
    m_selection.push_back(row);
  else
    m_selection.erase(at);
}

void CDebugInfoWindow::OnMouseWheel(int32_t wheel) {
  if (wheel == 0 || RowCount() == 0) return;
  // The sign alone counts, so a large wheel value still moves one row.
  int32_t step = wheel > 0 ? -1 : 1;
  if (multiSelect) {
    // With rows 4 and 7 selected, a move down leaves row 5 alone selected; at either end nothing
    // changes.
    int32_t first = m_selection.empty() ? 0 : *std::min_element(m_selection.begin(), m_selection.end());
    int32_t row = first + step;
    if (row < 0 || row >= RowCount()) return;
    m_selection.assign(1, row);
    m_current = row;
  } else {
    // With no current row (-1) either direction lands on row 0. The empty list was ruled out
    // above, so the clamp's range is valid.
    int32_t row = std::clamp(m_current + step, 0, RowCount() - 1);
    m_current = row;
    m_selection.assign(1, row);
  }
  m_scrollRow = m_current;
}

int32_t CDebugInfoWindow::TakeScrollRow() {
  int32_t row = m_scrollRow;
  m_scrollRow = -1;
  return row;
}

bool CDebugInfoWindow::Show(int32_t formLeft, int32_t formTop, int32_t visibleCount, int32_t* left, int32_t* top,
                            bool* resize) {
  // The output values are left untouched in this case.
  if (state.visible) return false;
  state.visible = true;
  *resize = state.right - state.left > 0;
  // Without a saved width the window cascades from the form: form at 100, 50 and a count of 2 give
  // 116, 114.
  if (*resize) {
    *left = state.left;
    *top = state.top;
  } else {
    *left = formLeft + kCascadeRight * visibleCount;
    *top = formTop + kCascadeDown * visibleCount;
  }
  return true;
}
