/*
 * Runs a separate SDL window in which ImGui draws the debugger's panels from plain descriptions,
 * and reports what the user did as a list of actions. DebugUi_Open must succeed before anything is
 * drawn, and the window stays hidden until DebugUi_Show. DebugUi_Frame then walks the panels
 * through drawPanel and the smaller draw functions. Clicks and keys are not acted on here: they
 * join one pending queue, as do window events, and the next DebugUi_Frame hands them to the
 * caller, who changes the panels it passes in later.
 */
#include "Host/DebugUi/DebugUi.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>

#include "Host/ImGuiGl/ImGuiGl.h"
#include "Host/Window/Window_Internal.h"

namespace {

// A null window means closed: the functions below test that field, and a failed open puts it back
// to null.
struct UiState {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ImGuiContext* imgui = nullptr;
  uint32_t windowId = 0;
  int32_t closeId = 0;
  bool shown = false;
  // Filled between frames by takeEvent and DebugUi_PushAction and during a frame by the panels;
  // emptied at the end of DebugUi_Frame.
  std::vector<DebugUiAction> pending;
};

UiState& ui() {
  static UiState s;
  return s;
}

// Makes the debugger's GL and ImGui contexts current for a scope; the previous ones come back after it.
class UiScope {
 public:
  UiScope()
      : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()), imgui_(ImGui::GetCurrentContext()) {
    SDL_GL_MakeCurrent(ui().window, ui().context);
    ImGui::SetCurrentContext(ui().imgui);
  }
  ~UiScope() {
    // With no earlier GL context there is nothing to return to, so the debugger's own stays
    // current.
    if (context_ && context_ != ui().context) SDL_GL_MakeCurrent(window_, context_);
    // Only pointers are compared, so this also works in DebugUi_Close, where the ImGui context is
    // already destroyed but ui().imgui still holds its address.
    ImGui::SetCurrentContext(imgui_ == ui().imgui ? nullptr : imgui_);
  }
  UiScope(const UiScope&) = delete;
  UiScope& operator=(const UiScope&) = delete;

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
  ImGuiContext* imgui_;
};

// Gives 0 for events that belong to no window; SDL never uses 0 as a window id, so these can't
// match the debugger's.
uint32_t windowIdOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

// Keeps the events of the debugger window; its close button becomes the Close action.
bool takeEvent(const SDL_Event& e) {
  UiState& s = ui();
  if (!s.window || windowIdOf(e) != s.windowId) return false;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    // The window itself stays open here; the caller receives closeId in the panel field and
    // decides what to do.
    s.pending.push_back(DebugUiAction{DebugUiActionKind::Close, s.closeId, 0, false});
    return true;
  }
  // Events arrive outside a UiScope, so the ImGui context is switched just for this call; no GL
  // context is needed for it.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s.imgui);
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGui::SetCurrentContext(previous);
  return true;
}

// The text without its access-key marks ("&&" stays one '&').
std::string withoutAccessKeys(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the mark and copies what follows: "&File" gives "File", "A&&B" gives "A&B". A lone '&'
    // at the very end has nothing after it and is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

void push(std::vector<DebugUiAction>* out, DebugUiActionKind kind, int32_t panel, int32_t value, bool extend = false) {
  out->push_back(DebugUiAction{kind, panel, value, extend});
}

void drawMenus(const DebugUiPanel& p, std::vector<DebugUiAction>* out) {
  // EndMenuBar may only follow a BeginMenuBar that returned true, hence the early return.
  if (p.menus.empty() || !ImGui::BeginMenuBar()) return;
  for (const DebugUiMenu& menu : p.menus) {
    if (!ImGui::BeginMenu(withoutAccessKeys(menu.title).c_str())) continue;
    for (const DebugUiMenuItem& item : menu.items) {
      if (item.separatorBefore) ImGui::Separator();
      if (ImGui::MenuItem(withoutAccessKeys(item.text).c_str())) push(out, DebugUiActionKind::Command, p.id, item.command);
    }
    ImGui::EndMenu();
  }
  ImGui::EndMenuBar();
}

void drawButtons(const DebugUiPanel& p, std::vector<DebugUiAction>* out) {
  for (size_t i = 0; i < p.buttons.size(); ++i) {
    const DebugUiButton& b = p.buttons[i];
    if (i > 0) ImGui::SameLine();
    // The index as id keeps two buttons with the same face apart.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Button(b.face.c_str())) push(out, DebugUiActionKind::Command, p.id, b.command);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", b.tip.c_str());
    ImGui::PopID();
  }
}

// The first cell holds an unlabelled selectable that spans all columns, so a click anywhere in the
// row counts; the texts are then drawn over it.
void drawRow(const DebugUiPanel& p, int r, std::vector<DebugUiAction>* out) {
  const DebugUiList& l = p.list;
  ImGui::TableNextRow();
  ImGui::PushID(r);
  for (size_t c = 0; c < l.columns.size(); ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c));
    const std::vector<std::string>& column = *l.columns[c];
    if (c == 0) {
      bool selected = std::find(l.selected.begin(), l.selected.end(), r) != l.selected.end();
      auto flags = ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                   ImGuiSelectableFlags_AllowItemOverlap;
      if (ImGui::Selectable("##row", selected, flags)) {
        // A double click arrives as Select on its first click, then Activate on the second. Ctrl
        // matters only for Select, where it asks to extend the selection.
        if (ImGui::IsMouseDoubleClicked(0))
          push(out, DebugUiActionKind::Activate, p.id, r);
        else
          push(out, DebugUiActionKind::Select, p.id, r, ImGui::GetIO().KeyCtrl);
      }
      // Scrolls to the item just submitted, so it must come after the selectable.
      if (r == l.scrollTo) ImGui::SetScrollHereY();
      ImGui::SameLine(0.0f, 0.0f);
    }
    // The first column sets the number of rows; a shorter column leaves its remaining cells blank.
    if (static_cast<size_t>(r) < column.size()) ImGui::TextUnformatted(column[static_cast<size_t>(r)].c_str());
  }
  ImGui::PopID();
}

// Only the rows in view are laid out (and the one to bring into view).
void drawRows(const DebugUiPanel& p, std::vector<DebugUiAction>* out) {
  const DebugUiList& l = p.list;
  int columns = static_cast<int>(l.columns.size());
  if (!ImGui::BeginTable("rows", columns, ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV)) return;
  for (const std::string& h : l.headers) ImGui::TableSetupColumn(h.c_str());
  if (!l.headers.empty()) ImGui::TableHeadersRow();
  int rows = static_cast<int>(l.columns[0]->size());
  ImGuiListClipper clipper;
  clipper.Begin(rows);
  // A row outside the view would otherwise never reach drawRow, which does the scrolling. A
  // negative or too large scrollTo is ignored.
  if (l.scrollTo >= 0 && l.scrollTo < rows) clipper.ForceDisplayRangeByIndices(l.scrollTo, l.scrollTo + 1);
  while (clipper.Step())
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) drawRow(p, r, out);
  ImGui::EndTable();
}

void drawList(const DebugUiPanel& p, std::vector<DebugUiAction>* out) {
  // Only the first column is checked for null; drawRow dereferences the others, so the caller must
  // supply them.
  if (p.list.columns.empty() || !p.list.columns[0]) return;
  // ImGui's own wheel scrolling is off because the wheel is reported as an action, in units of 120
  // a notch: 1.0 gives 120, -0.5 gives -60.
  ImGui::BeginChild("list", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_NoScrollWithMouse);
  float wheel = ImGui::GetIO().MouseWheel;
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && wheel != 0.0f)
    push(out, DebugUiActionKind::Wheel, p.id, static_cast<int32_t>(wheel * 120.0f));
  drawRows(p, out);
  ImGui::EndChild();
}

void drawContents(const DebugUiPanel& p, std::vector<DebugUiAction>* out) {
  drawMenus(p, out);
  drawButtons(p, out);
  for (const std::string& label : p.labels) ImGui::TextUnformatted(label.c_str());
  if (p.hasCheck) {
    // ImGui toggles this copy; the box shows the new state only once the caller passes it back in
    // p.checked.
    bool checked = p.checked;
    if (ImGui::Checkbox(p.checkText.c_str(), &checked)) push(out, DebugUiActionKind::Check, p.id, checked ? 1 : 0);
  }
  // Keys go only to the panel with the focus, and the false arguments stop a held key from
  // repeating the action.
  if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false))
      push(out, DebugUiActionKind::Copy, p.id, 0);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false)) push(out, DebugUiActionKind::Delete, p.id, 0);
  }
  drawList(p, out);
}

void drawPanel(const DebugUiPanel& p, std::vector<DebugUiAction>* out, std::vector<DebugUiRect>* rects) {
  if (p.placeNow) ImGui::SetNextWindowPos(ImVec2(static_cast<float>(p.place.left), static_cast<float>(p.place.top)));
  if (p.placeNow && p.resize)
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(p.place.right - p.place.left),
                                    static_cast<float>(p.place.bottom - p.place.top)));
  else
    ImGui::SetNextWindowSize(ImVec2(300.0f, 260.0f), ImGuiCond_FirstUseEver);
  // The part after ### names the panel, so a new title keeps its place and size.
  std::string name = p.title + "###panel" + std::to_string(p.id);
  // ImGui clears this when the panel's close button is pressed, which becomes a Close action
  // below.
  bool open = true;
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollWithMouse | (p.menus.empty() ? 0 : ImGuiWindowFlags_MenuBar);
  bool expanded = ImGui::Begin(name.c_str(), &open, flags);
  if (expanded) drawContents(p, out);
  // A collapsed panel reports its place with the size it was given.
  ImVec2 at = ImGui::GetWindowPos();
  ImVec2 size = ImGui::GetWindowSize();
  if (!expanded)
    size = ImVec2(static_cast<float>(p.place.right - p.place.left), static_cast<float>(p.place.bottom - p.place.top));
  // Every panel adds one rectangle, collapsed or not, so rects keeps the order of the panels.
  rects->push_back(DebugUiRect{static_cast<int32_t>(at.x), static_cast<int32_t>(at.y),
                               static_cast<int32_t>(at.x + size.x), static_cast<int32_t>(at.y + size.y)});
  // Unlike the menu and table calls, Begin needs its End even when it returned false.
  ImGui::End();
  if (!open) push(out, DebugUiActionKind::Close, p.id, 0);
}

}  // namespace

// When already open this returns true and ignores the arguments. On failure the window is null
// again and a later call can retry.
bool DebugUi_Open(const char* title, int32_t width, int32_t height, int32_t closeId) {
  UiState& s = ui();
  if (s.window) return true;
  if (!Window_StartVideo()) return false;
  // SDL reads this when it creates the window and context, so it must come first. The OpenGL2
  // backend draws with the fixed-function pipeline, which the compatibility profile keeps.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  s.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!s.window) return false;
  // Saved beforehand because SDL_GL_CreateContext makes the new context current.
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  // Applies to the current context, so it must precede the restore below; swapping this window
  // then doesn't wait for the display's refresh.
  SDL_GL_SetSwapInterval(0);
  ImGuiContext* previousUi = ImGui::GetCurrentContext();
  s.imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the engine keeps the panels' placement itself
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(s.window, s.context);
  ImGui_ImplOpenGL2_Init();
  ImGuiGl_Init();
  ImGui::SetCurrentContext(previousUi);
  if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
  s.windowId = SDL_GetWindowID(s.window);
  s.closeId = closeId;
  s.shown = false;
  // Comes last because takeEvent needs the window id and the ImGui context.
  Window_AddEventSink(takeEvent);
  return true;
}

void DebugUi_Close() {
  UiState& s = ui();
  if (!s.window) return;
  // Goes first, so that no event reaches a context being torn down.
  Window_RemoveEventSink(takeEvent);
  {
    // The shutdown calls need both contexts current; the scope must end before the GL context is
    // deleted.
    UiScope scope;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(s.imgui);
  }
  SDL_GL_DeleteContext(s.context);
  SDL_DestroyWindow(s.window);
  // Also discards actions that no frame has collected.
  s = UiState{};
}

bool DebugUi_IsOpen() { return ui().window != nullptr; }

void DebugUi_Show(bool shown) {
  UiState& s = ui();
  if (!s.window || s.shown == shown) return;
  s.shown = shown;
  if (shown)
    SDL_ShowWindow(s.window);
  else
    SDL_HideWindow(s.window);
}

bool DebugUi_IsShown() { return ui().shown; }

// Replaces the contents of rects but appends to actions. Without a window it draws nothing, yet
// still delivers the queued actions.
void DebugUi_Frame(const std::vector<DebugUiPanel>& panels, std::vector<DebugUiAction>* actions,
                   std::vector<DebugUiRect>* rects) {
  UiState& s = ui();
  rects->clear();
  if (s.window) {
    UiScope scope;
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    for (const DebugUiPanel& p : panels) drawPanel(p, &s.pending, rects);
    ImGui::Render();
    // A hidden window still gets a full ImGui frame, so rects is filled; only the GL drawing is
    // skipped.
    if (s.shown) {
      int w = 0, h = 0;
      // The size in pixels, which can exceed the window's size on a high-density display.
      SDL_GL_GetDrawableSize(s.window, &w, &h);
      glViewport(0, 0, w, h);
      glClearColor(0.16f, 0.17f, 0.19f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGuiGl_Render(ImGui::GetDrawData());
      SDL_GL_SwapWindow(s.window);
    }
  }
  actions->insert(actions->end(), s.pending.begin(), s.pending.end());
  s.pending.clear();
}

// Needs no open window: the action waits for the next DebugUi_Frame, unless DebugUi_Close drops it
// first.
void DebugUi_PushAction(const DebugUiAction& action) { ui().pending.push_back(action); }
