#include "Host/Dialogs/DialogForm.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr float kWrapWidth = 460.0f;     // longer lines wrap here
constexpr float kEditWidth = 300.0f;     // the input dialog's edit
constexpr float kMaxTextHeight = 420.0f; // a taller text scrolls
constexpr float kButtonWidth = 80.0f;
constexpr float kLoginEditWidth = 220.0f;

constexpr float kMinWidth = 260.0f;       // even a short message gets a dialog's width

float loginLabelWidth() {
  return std::max(ImGui::CalcTextSize("Username").x, ImGui::CalcTextSize("Password").x) +
         ImGui::GetStyle().ItemSpacing.x * 2;
}

std::vector<char> editBuffer(const std::string& start) {
  std::vector<char> b(DialogForm::kEditBytes + 1, '\0');
  std::memcpy(b.data(), start.data(), std::min(start.size(), DialogForm::kEditBytes));
  return b;
}

bool keyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// The width of the widest line of a text.
float widestLine(const std::string& text) {
  float widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    widest = std::max(widest, ImGui::CalcTextSize(text.data() + start, text.data() + end).x);
    start = end + 1;
  }
  return widest;
}

DialogRect lastItemRect() {
  ImVec2 a = ImGui::GetItemRectMin();
  ImVec2 b = ImGui::GetItemRectMax();
  return DialogRect{a.x, a.y, b.x, b.y};
}

}  // namespace

DialogRequest DialogRequest_Standard(DialogKind kind, const std::string& caption, const std::string& text,
                               const std::string& defaultText, const std::string& defaultPassword) {
  DialogRequest s;
  s.kind = kind;
  s.caption = caption;
  s.text = text;
  s.defaultText = defaultText;
  s.defaultPassword = defaultPassword;
  s.defaultId = 1;
  s.cancelId = 0;
  switch (kind) {
    case DialogKind::Message:
      s.buttons = {{1, "OK"}};
      s.cancelId = 1;  // a message has nothing to cancel: Escape and closing acknowledge it
      break;
    case DialogKind::Question:
      s.buttons = {{1, "Yes"}, {0, "No"}};
      s.centred = true;
      break;
    default:
      s.buttons = {{1, "OK"}, {0, "Cancel"}};
      break;
  }
  return s;
}

DialogForm::DialogForm(DialogRequest request)
    : request_(std::move(request)), text_(editBuffer(request_.defaultText)), password_(editBuffer(request_.defaultPassword)) {}

void DialogForm::press(int id) {
  if (answered_) return;
  answered_ = true;
  pressed_ = id;
}

void DialogForm::Close() {
  if (request_.canCancel) press(request_.cancelId);
}

DialogAnswer DialogForm::Answer() const {
  DialogAnswer a;
  a.button = pressed_;
  a.accepted = request_.kind == DialogKind::Message || pressed_ == 1;
  if (a.accepted && (request_.kind == DialogKind::Input || request_.kind == DialogKind::Login)) {
    a.text = text_.data();
    if (request_.kind == DialogKind::Login) a.password = password_.data();
  }
  return a;
}

// The width of the contents: the text's (wrapped), the edits' and the row of buttons', whichever is widest.
// It is worked out before drawing, since a window that fits its contents cannot place them by its width.
float DialogForm::contentWidth() const {
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = std::max(kMinWidth, std::min(widestLine(request_.text), kWrapWidth));
  if (request_.kind == DialogKind::Input) width = std::max(width, kEditWidth);
  if (request_.kind == DialogKind::Login) width = std::max(width, loginLabelWidth() + kLoginEditWidth);
  float count = static_cast<float>(request_.buttons.size());
  return std::max(width, count * kButtonWidth + (count - 1) * style.ItemSpacing.x);
}

void DialogForm::drawText() {
  if (request_.text.empty()) return;
  float natural = widestLine(request_.text);
  float wrap = std::min(natural, kWrapWidth);
  float height = ImGui::CalcTextSize(request_.text.c_str(), nullptr, false, wrap).y;
  bool scrolls = height > kMaxTextHeight;
  if (scrolls) {
    ImGui::BeginChild("text", ImVec2(wrap + ImGui::GetStyle().ScrollbarSize + 4.0f, kMaxTextHeight));
  }
  if (request_.centred && natural <= kWrapWidth) {
    // Each line centred in the width of the widest.
    float left = ImGui::GetCursorPosX();
    size_t start = 0;
    while (start <= request_.text.size()) {
      size_t end = request_.text.find('\n', start);
      if (end == std::string::npos) end = request_.text.size();
      const char* a = request_.text.data() + start;
      const char* b = request_.text.data() + end;
      ImGui::SetCursorPosX(left + (width_ - ImGui::CalcTextSize(a, b).x) * 0.5f);
      ImGui::TextUnformatted(a, b);
      start = end + 1;
    }
  } else {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(request_.text.c_str());
    ImGui::PopTextWrapPos();
  }
  if (scrolls) ImGui::EndChild();
}

// The input's edit or the login's two; true when Enter was pressed in an edit.
bool DialogForm::drawEdits() {
  bool entered = false;
  const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll;
  if (request_.kind == DialogKind::Input) {
    if (!focusSet_) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width_);
    entered = ImGui::InputText("##answer", text_.data(), text_.size(), flags);
  } else if (request_.kind == DialogKind::Login) {
    float labels = ImGui::GetCursorPosX() + loginLabelWidth();
    ImGui::TextUnformatted("Username");
    ImGui::SameLine(labels);
    if (!focusSet_) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(kLoginEditWidth);
    entered |= ImGui::InputText("##user", text_.data(), text_.size(), flags);
    ImGui::TextUnformatted("Password");
    ImGui::SameLine(labels);
    ImGui::SetNextItemWidth(kLoginEditWidth);
    entered |= ImGui::InputText("##password", password_.data(), password_.size(), flags | ImGuiInputTextFlags_Password);
  }
  focusSet_ = true;
  return entered;
}

void DialogForm::drawButtons() {
  const ImGuiStyle& style = ImGui::GetStyle();
  float count = static_cast<float>(request_.buttons.size());
  float row = count * kButtonWidth + (count - 1) * style.ItemSpacing.x;
  float left = ImGui::GetCursorPosX() + (request_.centred ? (width_ - row) * 0.5f : width_ - row);
  ImGui::Spacing();
  buttonRects_.clear();
  for (size_t i = 0; i < request_.buttons.size(); ++i) {
    const DialogRequest::Button& b = request_.buttons[i];
    if (i == 0)
      ImGui::SetCursorPosX(left);
    else
      ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    bool isDefault = b.id == request_.defaultId;
    if (isDefault) ImGui::PushStyleColor(ImGuiCol_Border, style.Colors[ImGuiCol_NavHighlight]);
    if (ImGui::Button(b.label.c_str(), ImVec2(kButtonWidth, 0))) press(b.id);
    if (isDefault) ImGui::PopStyleColor();
    buttonRects_.push_back(lastItemRect());
    ImGui::PopID();
  }
}

void DialogForm::Draw() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 14));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::Begin("##dialog", nullptr, flags);
  width_ = contentWidth();
  drawText();
  if (!request_.text.empty() && (request_.kind == DialogKind::Input || request_.kind == DialogKind::Login)) ImGui::Spacing();
  bool entered = drawEdits();
  ImGui::Spacing();
  ImGui::Spacing();
  drawButtons();
  ImVec2 size = ImGui::GetWindowSize();
  windowWidth_ = size.x;
  windowHeight_ = size.y;
  ImGui::End();
  ImGui::PopStyleVar(3);
  if (entered || keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_KeyPadEnter)) press(request_.defaultId);
  if (keyPressed(ImGuiKey_Escape)) Close();
}

