// The debugger windows' model: watches, value texts, window settings and the messages list.
#include "engine/debug/DebugForm_Model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/core/Files/IniFile.h"

namespace {

// Turns watch expressions and script values into display text, keeps the state of the info
// windows, and carries settings and watches to and from an ini file. A watch goes from expression
// through compile, run and Debug_FormatValue to its value text, while Evaluate holds one
// DebugQuietErrors guard for the whole pass. DebugInfo_InitWindows has to name the sections before
// settings are loaded or saved, because each window's keys live under that name. Messages are kept
// newest first and joined into one text for copying.
constexpr const char* kFormSection = "DebugForm";
// Applies to an explicit selection; copying with nothing selected takes every row without this
// limit.
constexpr int32_t kMaxCopiedRows = 512;

// x times scale lies within 1e-12 of an integer.
bool holdsDecimals(double x, double scale) {
  double scaled = x * scale;
  // The tolerance absorbs binary rounding: 0.29 times 100 comes out a hair below 29 and still
  // counts as two decimals.
  return std::fabs(scaled - std::nearbyint(scaled)) < 1e-12;
}

// Answers the error dialog with Ignore without showing it (a watch's error only marks the watch).
bool ignoreError(const char*, bool) { return false; }

// Compile, run and error flag are tested in that order, and the first failure skips the rest. The
// result starts zeroed, so it can be released even when the code did not run.
void evaluateOne(DebugWatch* watch, CInstance* scratch) {
  CCode* code = CCode::ConstructFromText(watch->expression.c_str(), true);
  SValue result{};
  // A flag left over from earlier code would otherwise make a good expression read as failed.
  Error_ClearFlag();
  bool ok = code->Compile("watch") && Code_Execute(scratch, scratch, code, &result) && !Error_Flag();
  if (ok)
    Debug_FormatValue(&watch->value, &result);
  else
    watch->value = "Unable to evaluate";
  // Cleared again so that a failing watch does not leave its error behind for the next watch or
  // the game.
  Error_ClearFlag();
  // The result can go now because the watch holds its own copy of the text.
  Value_Free(&result);
  delete code;
}

void writeInt(IniFile* ini, const char* section, const char* key, int32_t n) {
  // The longest value, -2147483648, takes 11 characters and the terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  ini->WriteString(section, key, text);
}

}  // namespace

void Debug_FormatValue(std::string* holder, const SValue* value) {
  // Clearing first means that a null string or a kind without a text form gives an empty text, not
  // the previous one.
  holder->clear();
  if (Value_Kind(value) == KIND_STRING) {
    if (value->value.text) holder->assign(value->value.text);
    return;
  }
  if (Value_Kind(value) != KIND_REAL) return;
  double x = value->value.real;
  char text[64];
  // The tests below run from the shortest form to the longest and the first match wins: 3 gives
  // "3", 3000000000 is past 32 bits and gives "3000000000", 0.5 gives "0.50", 0.125 gives
  // "0.1250", and one third gives "0.3333333333".
  double a = std::nearbyint(x);
  // An integer beyond 32 bits is written whole rather than wrapped.
  if (std::fabs(x - a) < 1e-12 && std::fabs(a) < 2147483648.0)
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(a));
  else if (std::fabs(x - a) < 1e-12)
    std::snprintf(text, sizeof text, "%.0f", a);
  else if (holdsDecimals(x, 100))
    std::snprintf(text, sizeof text, "%.2f", x);
  else if (holdsDecimals(x, 10000))
    std::snprintf(text, sizeof text, "%.4f", x);
  else if (holdsDecimals(x, 1000000))
    std::snprintf(text, sizeof text, "%.6f", x);
  else if (holdsDecimals(x, 100000000))
    std::snprintf(text, sizeof text, "%.8f", x);
  else
    std::snprintf(text, sizeof text, "%10.10f", x);
  holder->assign(text);
}

// The value stays empty until the next Evaluate; a null text becomes an empty expression.
void CDebugWatchList::Add(const char* text) { m_watches.push_back(DebugWatch{text ? text : "", ""}); }

bool CDebugWatchList::Change(int32_t row, const char* text) {
  if (row < 0 || row >= Count()) return false;
  // The value text is left alone, so it belongs to the old expression until the next Evaluate.
  m_watches[static_cast<size_t>(row)].expression = text ? text : "";
  return true;
}

bool CDebugWatchList::Delete(int32_t row) {
  if (row < 0 || row >= Count()) return false;
  m_watches.erase(m_watches.begin() + row);
  return true;
}

void CDebugWatchList::Clear() { m_watches.clear(); }

// Remembers the previous evaluating state and dialog handler before replacing them, so guards can
// nest: an inner one puts back the quiet state of the outer one.
DebugQuietErrors::DebugQuietErrors() : m_evaluating(Error_DebuggerEvaluating()) {
  Error_SetDebuggerEvaluating(true);
  m_handler = Error_SetDialogHandler(ignoreError);
}

DebugQuietErrors::~DebugQuietErrors() {
  Error_SetDialogHandler(m_handler);
  Error_SetDebuggerEvaluating(m_evaluating);
}

// The guard spans the loop and restores the dialog handler when the function returns.
void CDebugWatchList::Evaluate(CInstance* scratch) {
  DebugQuietErrors quiet;
  for (DebugWatch& w : m_watches) evaluateOne(&w, scratch);
}

void DebugInfo_InitWindows(DebugInfoWindowState windows[kDebugInfoWindows]) {
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) {
    windows[i] = DebugInfoWindowState{};
    if (i == 0) std::snprintf(windows[i].section, sizeof windows[i].section, "GlobalsWindow");
    if (i == 1) std::snprintf(windows[i].section, sizeof windows[i].section, "InstancesWindow");
    if (i == 2) std::snprintf(windows[i].section, sizeof windows[i].section, "MessagesWindow");
    // The window index itself is the number in the section name, so the first locals window is
    // "LocalsWindow3".
    if (i >= kDebugFirstLocalsWindow) std::snprintf(windows[i].section, sizeof windows[i].section, "LocalsWindow%d", i);
  }
}

// Visibility is set before the placement is checked, so it takes effect even when the result is
// false. The section name must already be filled in.
bool DebugInfo_LoadSettings(const IniFile* ini, DebugInfoWindowState* window) {
  const char* visible = ini->ReadString(window->section, "Visible", nullptr);
  window->visible = visible && std::strcmp(visible, "true") == 0;
  // All four keys are checked before one is read, so a partly written section cannot mix new edges
  // with old ones.
  const char* keys[4] = {"bottom", "top", "left", "right"};
  for (const char* key : keys)
    if (!ini->FindKey(window->section, key)) return false;
  window->bottom = ini->ReadInt(window->section, "bottom", 0);
  window->top = ini->ReadInt(window->section, "top", 0);
  window->left = ini->ReadInt(window->section, "left", 0);
  window->right = ini->ReadInt(window->section, "right", 0);
  return true;
}

int32_t DebugInfo_LocalsWindowFor(const DebugInfoWindowState windows[kDebugInfoWindows], int32_t instanceId) {
  // This pass has to finish before a hidden window is considered; otherwise a hidden window 3
  // would be taken while window 5 already shows the instance, and it would appear twice.
  for (int32_t i = kDebugFirstLocalsWindow; i < kDebugInfoWindows; ++i)
    if (windows[i].visible && windows[i].instanceId == instanceId) return i;
  for (int32_t i = kDebugFirstLocalsWindow; i < kDebugInfoWindows; ++i)
    if (!windows[i].visible) return i;
  // With every locals window in use for other instances, the last one, index 8, is reused.
  return kDebugInfoWindows - 1;
}

int32_t DebugInfo_CountVisible(const DebugInfoWindowState windows[kDebugInfoWindows]) {
  // Starting at 1 keeps the first window shown off the form's own corner, since
  // CDebugInfoWindow::Show multiplies its cascade step by this count.
  int32_t n = 1;
  for (int32_t i = 0; i < kDebugInfoWindows; ++i) n += windows[i].visible ? 1 : 0;
  return n;
}

// The caller matches by id or by name, so the half that does not apply gets a filler value.
// "100012" gives that id, "obj_ball" gives id -1 and the name, and "12abc" gives 12 because strtol
// stops at the first non-digit. The text must not be null.
void DebugInfo_ParseInstanceText(const char* text, int32_t* id, std::string* name) {
  long n = std::strtol(text, nullptr, 10);
  if (n != 0 || text[0] == '0') {
    *id = static_cast<int32_t>(n);
    *name = "##########";
  } else {
    *id = -1;
    *name = text;
  }
}

void DebugForm_SaveSettings(IniFile* ini, const DebugFormSettings& settings, const CDebugWatchList& watches) {
  ini->WriteString(kFormSection, "FPSVisible", settings.fpsVisible ? "true" : "false");
  int32_t saved = 0;
  for (int32_t i = 0; i < watches.Count(); ++i) {
    // Empty expressions are skipped without using up a number, so the keys stay consecutive: "a",
    // "", "b" is saved as Watch0 and Watch1 with NumWatches 2.
    if (watches.At(i).expression.empty()) continue;
    char key[32];
    std::snprintf(key, sizeof key, "Watch%d", saved++);
    ini->WriteString(kFormSection, key, watches.At(i).expression.c_str());
  }
  writeInt(ini, kFormSection, "NumWatches", saved);
  for (const DebugInfoWindowState& w : settings.windows) {
    ini->WriteString(w.section, "Visible", w.visible ? "true" : "false");
    // A hidden window's placement keys are not written here, so this function leaves whatever the
    // file already holds for them.
    if (!w.visible) continue;
    writeInt(ini, w.section, "bottom", w.bottom);
    writeInt(ini, w.section, "top", w.top);
    writeInt(ini, w.section, "left", w.left);
    writeInt(ini, w.section, "right", w.right);
    writeInt(ini, w.section, "InstanceID", w.instanceId);
  }
}

// Watches are appended to the list as it stands, and the windows must already have their section
// names.
void DebugForm_LoadSettings(const IniFile* ini, DebugFormSettings* settings, CDebugWatchList* watches) {
  const char* fps = ini->ReadString(kFormSection, "FPSVisible", nullptr);
  // A missing key or another text leaves the setting as the caller had it.
  if (fps && std::strcmp(fps, "false") == 0) settings->fpsVisible = false;
  for (DebugInfoWindowState& w : settings->windows) {
    DebugInfo_LoadSettings(ini, &w);
    // The id is tied to visibility: a hidden window gets -1 even if its section still has an
    // InstanceID.
    w.instanceId = w.visible ? ini->ReadInt(w.section, "InstanceID", -1) : -1;
  }
  int32_t count = ini->ReadInt(kFormSection, "NumWatches", 0);
  for (int32_t i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Watch%d", i);
    if (const char* text = ini->ReadString(kFormSection, key, nullptr)) watches->Add(text);
  }
}

void CDebugMessages::Add(const char* text) { m_rows.insert(m_rows.begin(), text ? text : ""); }

std::string DebugMessages_CopyText(const std::vector<std::string>& rows, const std::vector<int32_t>& selected) {
  std::string out;
  int32_t count = static_cast<int32_t>(rows.size());
  int32_t copied = 0;
  auto copy = [&](int32_t row) {
    // Rows outside the list are passed over and do not count towards the limit.
    if (row < 0 || row >= count || (!selected.empty() && copied >= kMaxCopiedRows)) return;
    out += rows[static_cast<size_t>(row)];
    out += '\n';
    ++copied;
  };
  if (selected.empty()) {
    for (int32_t row = 0; row < count; ++row) copy(row);
  } else {
    for (int32_t row : selected) copy(row);
  }
  return out;
}

std::string CDebugMessages::CopyText(const std::vector<int32_t>& selected) const {
  return DebugMessages_CopyText(m_rows, selected);
}
