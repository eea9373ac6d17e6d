#include "Host/Dialogs/DialogWindow.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Host/ImGuiGl/ImGuiGl.h"
#include "Host/Window/Window_Internal.h"

namespace {

// The dialogs' face: DejaVu Sans (installed with the program) with its Latin, Greek, Cyrillic,
// punctuation, symbol, arrow, box-drawing and shape characters, ImGui's own font when it is missing; a
// CJK font of the system, where one is installed, adds the common Chinese and Japanese characters. Any
// other character draws as a box.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackFiles[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};
constexpr float kFontPixels = 15.0f;
const ImWchar kGlyphRanges[] = {0x0020, 0x052F, 0x1E00, 0x1FFF, 0x2000, 0x22FF, 0x2300, 0x23FF,
                                0x2500, 0x26FF, 0x2700, 0x27BF, 0};

bool readable(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// The first CJK font installed, merged into the face for the common characters of its scripts.
void mergeFallbackFont(ImFontAtlas& atlas) {
  for (const char* path : kFallbackFiles) {
    if (!readable(path)) continue;
    ImFontConfig merge;
    merge.MergeMode = true;
    atlas.AddFontFromFileTTF(path, kFontPixels, &merge, atlas.GetGlyphRangesChineseSimplifiedCommon());
    atlas.AddFontFromFileTTF(path, kFontPixels, &merge, atlas.GetGlyphRangesJapanese());
    return;
  }
}

// The font atlas, built once and shared by every dialog's ImGui context (each uploads its own texture).
// It is never freed: a dialog still open when the program ends must find it whole.
ImFontAtlas& fontAtlas() {
  static ImFontAtlas& atlas = *new ImFontAtlas;
  if (atlas.Fonts.empty()) {
    if (readable(kFontFile)) {
      ImFont* face = atlas.AddFontFromFileTTF(kFontFile, kFontPixels, nullptr, kGlyphRanges);
      if (face) {
        mergeFallbackFont(atlas);
        face->FallbackChar = static_cast<ImWchar>(kDialogBoxChar);  // the box for what no font has
      }
    }
    if (atlas.Fonts.empty()) atlas.AddFontDefault();
    atlas.Build();
  }
  return atlas;
}

// One GL context serves every dialog window, made current with the window being drawn: a context is
// costly to make, and the dialogs' windows come and go. It lives as long as the program.
SDL_GLContext sharedContext(SDL_Window* window) {
  static SDL_GLContext context = nullptr;
  if (!context) {
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    context = SDL_GL_CreateContext(window);
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
  }
  return context;
}

// Makes a dialog's GL and ImGui contexts current for a scope; the previous ones come back after it.
class CurrentScope {
 public:
  CurrentScope(SDL_Window* window, void* context, ImGuiContext* imgui)
      : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()), imgui_(ImGui::GetCurrentContext()),
        ours_(context) {
    if (context) SDL_GL_MakeCurrent(window, context);
    ImGui::SetCurrentContext(imgui);
  }
  ~CurrentScope() {
    if (context_ && context_ != ours_) SDL_GL_MakeCurrent(window_, context_);
    ImGui::SetCurrentContext(imgui_);
  }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
  ImGuiContext* imgui_;
  void* ours_;
};

// The clipboard through the form, so that an edit copies and pastes every character whole.
const char* clipboardText(void* form) {
  char* text = SDL_GetClipboardText();
  const char* pasted = static_cast<DialogForm*>(form)->Pasted(text);
  SDL_free(text);
  return pasted;
}

void setClipboardText(void* form, const char* text) {
  SDL_SetClipboardText(static_cast<DialogForm*>(form)->Copied(text).c_str());
}

void setUpIo(ImGuiIO& io, DialogForm* form) {
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  const int keys[][2] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},          {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                         {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                         {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
                         {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
                         {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
                         {ImGuiKey_Delete, SDL_SCANCODE_DELETE},    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
                         {ImGuiKey_Space, SDL_SCANCODE_SPACE},      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
                         {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
                         {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_C, SDL_SCANCODE_C},
                         {ImGuiKey_V, SDL_SCANCODE_V},              {ImGuiKey_X, SDL_SCANCODE_X},
                         {ImGuiKey_Y, SDL_SCANCODE_Y},              {ImGuiKey_Z, SDL_SCANCODE_Z}};
  for (const auto& k : keys) io.KeyMap[k[0]] = k[1];
  io.GetClipboardTextFn = clipboardText;
  io.SetClipboardTextFn = setClipboardText;
  io.ClipboardUserData = form;
  ImGui::StyleColorsLight();
  // The window is as large as the dialog: nothing of it may be kept clear of the edges.
  ImGui::GetStyle().DisplaySafeAreaPadding = ImVec2(0, 0);
}

}  // namespace

DialogWindow::DialogWindow(DialogRequest request) : form_(std::move(request)) {}

DialogWindow::~DialogWindow() {
  if (imgui_) {
    CurrentScope scope(window_, context_, imgui_);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext(imgui_);
    imgui_ = nullptr;
  }
  if (window_) SDL_DestroyWindow(window_);
}

bool DialogWindow::Open() {
  if (window_) return true;
  if (!Window_StartVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  const std::string& caption = form_.Request().caption;
  window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 560,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
  if (!window_) return false;
  context_ = sharedContext(window_);
  if (!context_) return false;
  windowId_ = SDL_GetWindowID(window_);
  ImGuiContext* previousUi = ImGui::GetCurrentContext();
  imgui_ = ImGui::CreateContext(&fontAtlas());
  setUpIo(ImGui::GetIO(), &form_);
  ImGui::SetCurrentContext(previousUi);
  {
    CurrentScope scope(window_, context_, imgui_);
    SDL_GL_SetSwapInterval(0);
    ImGui_ImplOpenGL2_Init();
    ImGuiGl_Init();
  }
  // Two frames lay the form out; the window then takes its size and shows.
  drawFrame(false);
  drawFrame(false);
  fitToForm();
  placeOverOwner();
  if (SDL_Window* main = Window_SdlWindow()) SDL_SetWindowModalFor(window_, main);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_StartTextInput();
  drawFrame(true);
  return true;
}

bool DialogWindow::Take(const SDL_Event& e) {
  uint32_t id = 0;
  switch (e.type) {
    case SDL_WINDOWEVENT: id = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = e.key.windowID; break;
    case SDL_TEXTEDITING: id = e.edit.windowID; break;
    case SDL_TEXTINPUT: id = e.text.windowID; break;
    case SDL_MOUSEMOTION: id = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
    case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
    default: return false;
  }
  if (!window_ || id != windowId_) return false;
  events_.push_back(e);
  return true;
}

// Moves the kept events into ImGui's input. ImGui sees the state of a key or button once per frame, so a
// key or button that changes a second time waits for the next frame: a click is a press in one frame and
// a release in the next.
void DialogWindow::feed() {
  ImGuiIO& io = ImGui::GetIO();
  bool keyChanged[512] = {};
  bool buttonChanged[3] = {};
  while (!events_.empty()) {
    const SDL_Event& e = events_.front();
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      int sc = e.key.keysym.scancode;
      if (sc >= 0 && sc < 512) {
        if (keyChanged[sc]) break;
        keyChanged[sc] = true;
        io.KeysDown[sc] = e.type == SDL_KEYDOWN;
        io.KeyCtrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        io.KeyShift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        io.KeyAlt = (e.key.keysym.mod & KMOD_ALT) != 0;
        io.KeySuper = (e.key.keysym.mod & KMOD_GUI) != 0;
      }
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                   : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b >= 0) {
        if (buttonChanged[b]) break;
        buttonChanged[b] = true;
        io.MouseDown[b] = e.type == SDL_MOUSEBUTTONDOWN;
        io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      }
    } else if (e.type == SDL_MOUSEMOTION) {
      io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
    } else if (e.type == SDL_MOUSEWHEEL) {
      io.MouseWheel += static_cast<float>(e.wheel.y);
      io.MouseWheelH += static_cast<float>(e.wheel.x);
    } else if (e.type == SDL_TEXTINPUT) {
      for (char32_t c : form_.Typed(e.text.text)) io.AddInputCharacter(c);
    } else if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) form_.Close();
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
      }
    }
    events_.pop_front();
  }
}

void DialogWindow::drawFrame(bool present) {
  CurrentScope scope(window_, context_, imgui_);
  ImGuiIO& io = ImGui::GetIO();
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  if (w > 0 && h > 0)
    io.DisplayFramebufferScale = ImVec2(static_cast<float>(dw) / static_cast<float>(w), static_cast<float>(dh) / static_cast<float>(h));
  uint64_t now = SDL_GetTicks64();
  io.DeltaTime = lastTicks_ && now > lastTicks_ ? static_cast<float>(now - lastTicks_) / 1000.0f : 1.0f / 60.0f;
  lastTicks_ = now;
  feed();
  // The shared atlas names the texture of the context that uploaded it last; this one draws with its own.
  if (fontTexture_) io.Fonts->SetTexID(fontTexture_);
  ImGui_ImplOpenGL2_NewFrame();
  fontTexture_ = io.Fonts->TexID;
  ImGui::NewFrame();
  form_.Draw();
  ImGui::Render();
  if (!present) return;
  const ImVec4 back = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glViewport(0, 0, dw, dh);
  glClearColor(back.x, back.y, back.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGuiGl_Render(ImGui::GetDrawData());
  glFinish();
  // The picture is read before the swap, while the frame is still in the back buffer.
  pictureWidth_ = dw;
  pictureHeight_ = dh;
  picture_.assign(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4, 0);
  glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, picture_.data());
  SDL_GL_SwapWindow(window_);
}

void DialogWindow_Place(const DialogScreenRect& owner, const DialogScreenRect& display, int width, int height,
                        int* x, int* y) {
  const DialogScreenRect& over = owner.width > 0 && owner.height > 0 ? owner : display;
  *x = over.x + (over.width - width) / 2;
  *y = over.y + (over.height - height) / 2;
  if (display.width <= 0 || display.height <= 0) return;
  // Inside the display where it fits; its top-left corner on it where it does not.
  *x = std::max(display.x, std::min(*x, display.x + display.width - width));
  *y = std::max(display.y, std::min(*y, display.y + display.height - height));
}

void DialogWindow::placeOverOwner() {
  DialogScreenRect owner, display;
  int index = 0;
  if (SDL_Window* main = Window_SdlWindow()) {
    SDL_GetWindowPosition(main, &owner.x, &owner.y);
    SDL_GetWindowSize(main, &owner.width, &owner.height);
    index = std::max(0, SDL_GetWindowDisplayIndex(main));
  }
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(index, &usable) == 0) display = DialogScreenRect{usable.x, usable.y, usable.w, usable.h};
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(window_, &w, &h);
  DialogWindow_Place(owner, display, w, h, &x, &y);
  SDL_SetWindowPosition(window_, x, y);
}

void DialogWindow::fitToForm() {
  int w = static_cast<int>(std::ceil(form_.Width()));
  int h = static_cast<int>(std::ceil(form_.Height()));
  int cw = 0, ch = 0;
  SDL_GetWindowSize(window_, &cw, &ch);
  if (w > 0 && h > 0 && (w != cw || h != ch)) SDL_SetWindowSize(window_, w, h);
}

void DialogWindow::Frame() {
  if (!window_) return;
  drawFrame(true);
  fitToForm();
}

bool DialogWindow::Picture(std::vector<uint8_t>* rgba, int* width, int* height) const {
  if (picture_.empty()) return false;
  *width = pictureWidth_;
  *height = pictureHeight_;
  rgba->resize(picture_.size());
  size_t row = static_cast<size_t>(pictureWidth_) * 4;
  for (int y = 0; y < pictureHeight_; ++y)
    std::copy_n(picture_.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(pictureHeight_ - 1 - y)), row,
                rgba->begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  return true;
}
