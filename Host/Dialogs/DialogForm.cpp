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

// An edit's buffer holding a text (as the edit holds it), cut to the longest contents.
std::vector<char> editBuffer(const std::string& start) {
  // One byte more than the longest contents, zero-filled, so the text stays NUL-terminated even
  // when cut at kEditBytes.
  std::vector<char> b(DialogForm::kEditBytes + 1, '\0');
  std::string_view kept = DialogChar_Cut(start, DialogForm::kEditBytes);
  std::memcpy(b.data(), kept.data(), kept.size());
  return b;
}

// The false turns key repeat off, so a key held down counts once.
bool keyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// An answer cut to the longest an edit gives, at a whole character.
std::string cutAnswer(std::string text) {
  text.resize(DialogChar_Cut(text, DialogForm::kEditBytes).size());
  return text;
}

// Reads ImGui's last item, so it must be called before another item is submitted.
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

// Members are initialised in the order they are declared: request_ must come first, since the
// defaults are read from it after the move, and chars_ before both buffers, since ToEdit fills its
// table.
DialogForm::DialogForm(DialogRequest request)
    : request_(std::move(request)),
      text_(editBuffer(chars_.ToEdit(request_.defaultText))),
      password_(editBuffer(chars_.ToEdit(request_.defaultPassword))) {}

// The pointer returned lasts until the next call, which overwrites pasted_. A null clipboard
// pastes as empty text.
const char* DialogForm::Pasted(const char* clipboard) {
  pasted_ = chars_.ToEdit(clipboard ? clipboard : "");
  return pasted_.c_str();
}

// The edits' character filter: a kept character typed on the keyboard becomes its stand-in.
int DialogForm::filterTyped(ImGuiInputTextCallbackData* data) {
  auto* form = static_cast<DialogForm*>(data->UserData);
  data->EventChar = static_cast<ImWchar>(form->chars_.Filter(data->EventChar));
  return 0;
}

// Later presses are ignored, so a button clicked in a frame counts over Enter or Escape seen in
// the same frame, which Draw tests afterwards.
void DialogForm::press(int id) {
  if (answered_) return;
  answered_ = true;
  pressed_ = id;
}

void DialogForm::Close() {
  if (request_.canCancel) press(request_.cancelId);
}

// A message is accepted whichever button closed it; the other kinds need button 1. The texts are
// filled in only for an accepted input or login, so a cancelled one returns none. Before any press
// pressed_ is 0, so test Answered first.
DialogAnswer DialogForm::Answer() const {
  DialogAnswer a;
  a.button = pressed_;
  a.accepted = request_.kind == DialogKind::Message || pressed_ == 1;
  if (a.accepted && (request_.kind == DialogKind::Input || request_.kind == DialogKind::Login)) {
    a.text = cutAnswer(chars_.FromEdit(text_.data()));
    if (request_.kind == DialogKind::Login) a.password = cutAnswer(chars_.FromEdit(password_.data()));
  }
  return a;
}

// The width of the contents: the text's (wrapped), the edits' and the row of buttons', whichever is widest.
// It is worked out before drawing, since a window that fits its contents cannot place them by its width.
float DialogForm::contentWidth() const {
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = std::max(kMinWidth, shownText_.Width());
  if (request_.kind == DialogKind::Input) width = std::max(width, kEditWidth);
  if (request_.kind == DialogKind::Login) width = std::max(width, loginLabelWidth() + kLoginEditWidth);
  // Two buttons with a spacing of 8 need 2 * 80 + 8 = 168 pixels, less than kMinWidth; a longer
  // row widens the dialog.
  float count = static_cast<float>(request_.buttons.size());
  return std::max(width, count * kButtonWidth + (count - 1) * style.ItemSpacing.x);
}

void DialogForm::drawText() {
  shownText_.Draw(request_.centred, width_, kMaxTextHeight);
}

// The input's edit or the login's two; true when Enter was pressed in an edit.
bool DialogForm::drawEdits() {
  bool entered = false;
  const ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackCharFilter;
  if (request_.kind == DialogKind::Input) {
    // Focus is requested in the first frame only; asking every frame would pull it back from
    // whatever the user moves to.
    if (!focusSet_) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width_);
    entered = ImGui::InputText("##answer", text_.data(), text_.size(), flags, filterTyped, this);
  } else if (request_.kind == DialogKind::Login) {
    // Both edits start at this one x position, so they line up although their labels differ in
    // width.
    float labels = ImGui::GetCursorPosX() + loginLabelWidth();
    ImGui::TextUnformatted("Username");
    ImGui::SameLine(labels);
    if (!focusSet_) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(kLoginEditWidth);
    // The |= still calls InputText when entered is already true; a short-circuiting || would leave
    // the password edit undrawn in the frame Enter is pressed in the first.
    entered |= ImGui::InputText("##user", text_.data(), text_.size(), flags, filterTyped, this);
    ImGui::TextUnformatted("Password");
    ImGui::SameLine(labels);
    ImGui::SetNextItemWidth(kLoginEditWidth);
    entered |= ImGui::InputText("##password", password_.data(), password_.size(), flags | ImGuiInputTextFlags_Password, filterTyped, this);
  }
  focusSet_ = true;
  return entered;
}

void DialogForm::drawButtons() {
  const ImGuiStyle& style = ImGui::GetStyle();
  float count = static_cast<float>(request_.buttons.size());
  float row = count * kButtonWidth + (count - 1) * style.ItemSpacing.x;
  // With a width of 460 and a row of 168, a centred row starts 146 pixels in and a right-aligned
  // one 292.
  float left = ImGui::GetCursorPosX() + (request_.centred ? (width_ - row) * 0.5f : width_ - row);
  ImGui::Spacing();
  buttonRects_.clear();
  for (size_t i = 0; i < request_.buttons.size(); ++i) {
    const DialogRequest::Button& b = request_.buttons[i];
    if (i == 0)
      ImGui::SetCursorPosX(left);
    else
      ImGui::SameLine();
    // ImGui identifies a button by its label, so the index keeps two buttons with the same label
    // apart.
    ImGui::PushID(static_cast<int>(i));
    bool isDefault = b.id == request_.defaultId;
    // The default button is marked by its border colour, which shows because Draw sets a frame
    // border of 1 pixel.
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
  // Measuring needs the current font, which is there once a frame has begun, so the layout waits
  // for the first Draw instead of the constructor.
  if (!laidOut_) {
    shownText_.Layout(request_.text, kWrapWidth);
    laidOut_ = true;
  }
  width_ = contentWidth();
  drawText();
  if (!request_.text.empty() && (request_.kind == DialogKind::Input || request_.kind == DialogKind::Login)) ImGui::Spacing();
  bool entered = drawEdits();
  ImGui::Spacing();
  ImGui::Spacing();
  drawButtons();
  // The window sizes itself to its contents, so its size is what Width and Height report. It must
  // be read before End, while this window is current.
  ImVec2 size = ImGui::GetWindowSize();
  windowWidth_ = size.x;
  windowHeight_ = size.y;
  ImGui::End();
  ImGui::PopStyleVar(3);
  // Must follow the edits, whose filter takes from the queue. A character left over would
  // otherwise be swapped in for the next one typed.
  chars_.EndFrame();
  // Enter answers with the default button even when no edit has the focus, as in a message.
  if (entered || keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_KeyPadEnter)) press(request_.defaultId);
  if (keyPressed(ImGuiKey_Escape)) Close();
}

