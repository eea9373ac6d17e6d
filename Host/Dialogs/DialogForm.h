// The contents of one dialog drawn with Dear ImGui: its text, the edit fields of an input or login
// dialog, and a row of buttons. It draws into the current ImGui context and knows nothing of windows;
// DialogWindow gives it one of its own.
#pragma once
#include <string>
#include <vector>

#include "Host/Dialogs/DialogChars.h"
#include "Host/Dialogs/DialogText.h"
#include "Host/Dialogs/Dialogs.h"

struct ImGuiInputTextCallbackData;

// What a dialog shows and how its keys answer.
struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  std::string caption;
  std::string text;             // the message, question or prompt (lines broken by '\n')
  std::string defaultText;      // input: the default answer; login: the default user name
  std::string defaultPassword;  // login: the default password
  struct Button {
    int id = 0;
    std::string label;
  };
  std::vector<Button> buttons;
  int defaultId = 1;  // the button that Enter presses
  int cancelId = 0;   // the button that Escape and the window's close button press
  bool canCancel = true;  // false: Escape and closing press nothing
  bool centred = false;   // the text and the buttons centred (the question)
};

// The ready-made requests of the standard dialogs: a message (OK), a question (Yes/No), an input or a
// login (OK/Cancel). Buttons answer 1 for OK/Yes and 0 for Cancel/No.
DialogRequest DialogRequest_Standard(DialogKind kind, const std::string& caption, const std::string& text,
                               const std::string& defaultText, const std::string& defaultPassword);

// A rectangle in the window's pixels.
struct DialogRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class DialogForm {
 public:
  // Longest edit contents and answer in bytes; a longer one is cut at a whole character.
  static constexpr size_t kEditBytes = 8194;

  explicit DialogForm(DialogRequest request);

  // Draws one frame of the dialog (between ImGui::NewFrame and ImGui::Render) and acts on the input
  // the frame saw. Once answered, the answer stays.
  void Draw();
  // The close button of its window: the cancel button, when the dialog has one.
  void Close();

  bool Answered() const { return answered_; }
  DialogAnswer Answer() const;
  const DialogRequest& Request() const { return request_; }
  // The size the drawn contents need, and where each button was drawn (in the request's order).
  float Width() const { return windowWidth_; }
  float Height() const { return windowHeight_; }
  const std::vector<DialogRect>& ButtonRects() const { return buttonRects_; }
  const DialogText& Text() const { return shownText_; }

  // Text typed on the keyboard (UTF-8) as the characters to give ImGui's input, every one kept whole.
  std::vector<char32_t> Typed(const char* text) { return chars_.Typed(text); }
  // The clipboard's text as an edit pastes it, and an edit's copied text as the clipboard gets it.
  const char* Pasted(const char* clipboard);
  std::string Copied(const char* edit) const { return chars_.FromEdit(edit); }

 private:
  static int filterTyped(ImGuiInputTextCallbackData* data);
  void press(int id);
  float contentWidth() const;
  void drawText();
  bool drawEdits();
  void drawButtons();

  DialogRequest request_;
  DialogChars chars_;           // what the edits hold of characters beyond ImGui's
  DialogText shownText_;        // request_.text laid out, once the font is known
  bool laidOut_ = false;
  std::string pasted_;
  std::vector<char> text_;      // the edit's contents, NUL-terminated
  std::vector<char> password_;  // the login's password edit
  bool answered_ = false;
  int pressed_ = 0;
  bool focusSet_ = false;
  float width_ = 0;  // of the contents, this frame
  float windowWidth_ = 0, windowHeight_ = 0;
  std::vector<DialogRect> buttonRects_;
};
