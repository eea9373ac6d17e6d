// The "Interaction.." family: messages, questions and input dialogs, modal and asynchronous, the error
// built-in, and the built-ins of older versions that show nothing on this platform. Every built-in that
// opens a window clears the input state afterwards, so keys pressed in the dialog do not reach the game.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/InputQuery.h"
#include "engine/builtins/Function/Function_Interaction_Input.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/input/IO_Services.h"
#include "engine/run/FrameLoop/Run_Score.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// What the splash settings hold; nothing on this platform reads them.
struct SplashSettings {
  // One slot for each F_SplashSet instance, so the slot numbers in the table must stay within 0 to
  // 12.
  SValue values[13];
};

SplashSettings& splash() {
  static SplashSettings s{};
  return s;
}

// The text of a string with '#' turned into line breaks; false for a string without text.
bool hashText(const SValue& v, std::string* out) {
  const char* text = v.value.text;
  if (!text) return false;
  // String_HashToNewline changes its argument in place, so it works on a copy and the script's own
  // string keeps its '#'.
  char* copy = String_Duplicate(text);
  String_HashToNewline(copy);
  *out = copy;
  MEM_FREE(copy);
  return true;
}

// The text a message shows: a string with '#' as line breaks; a number as "%d" when whole, else "%.2f".
bool messageText(const SValue& v, std::string* out) {
  // Returns false only for a string without text, and out is then left unchanged. As examples, 3.0
  // shows as "3" and 3.14159 as "3.14".
  double number = 0;
  if (Value_Number(&v, &number)) {
    char text[64];
    // The range is checked first: an infinity, a NaN or a real past 64 bits cannot be converted.
    if (std::abs(number) < 9.2e18 && number == static_cast<double>(static_cast<int64_t>(number)))
      std::snprintf(text, sizeof text, "%d", Convert_RealToInt32(number));
    else
      std::snprintf(text, sizeof text, "%.2f", number);
    *out = text;
    return true;
  }
  if (Value_Kind(&v) == KIND_STRING) return hashText(v, out);
  // Kinds that are neither number nor string are shown in their general text form. That text is
  // allocated, so it is freed after the copy.
  char* text = Value_ToText(&v);
  *out = text ? text : "";
  MEM_FREE(text);
  return true;
}

// A default answer: a string with '#' as line breaks; a number by the format given.
bool defaultText(const SValue& v, bool rounded, std::string* out) {
  // Unlike messageText, this refuses every kind but numbers and strings. The modal string dialog
  // passes rounded as false and shows 5 as "5.00"; the asynchronous one passes true and shows "5".
  double number = 0;
  if (Value_Number(&v, &number)) {
    // Holds the longest "%.2f" of a double: a sign, 309 digits, the point and two decimals, 313
    // characters in all.
    char text[400];
    if (rounded)
      std::snprintf(text, sizeof text, "%d", Convert_RoundToInt32(number));
    else
      std::snprintf(text, sizeof text, "%.2f", number);
    *out = text;
    return true;
  }
  return Value_Kind(&v) == KIND_STRING && hashText(v, out);
}

// Ignores the false answer of messageText, so a string without text becomes an empty prompt and
// the dialog is still shown.
std::string promptText(const SValue& v) {
  std::string text;
  messageText(v, &text);
  return text;
}

// Never gives null, so the dialog calls can pass the caption straight on.
const char* caption() {
  const char* c = GR_Window_GetCaption();
  return c ? c : "";
}

// A modal dialog served, while a remote debugger is connected, by its background thread.
template <typename Show>
auto withDebugger(Show show) {
  // The connection is sampled once, so the thread is stopped exactly when it was started, even if
  // the debugger connects or leaves while the dialog is open. The answer is kept in a variable, so
  // show must return a value.
  bool served = Debug_IsConnected();
  if (served) Debug_StartBackgroundThread();
  auto answer = show();
  if (served) Debug_StopBackgroundThread();
  return answer;
}

// The line is passed as an argument to "%s" and not as the format, so a percent sign in it would
// be printed as it stands.
void logLine(const char* line) { LogConsole->Output("%s\n", line); }

}  // namespace

BUILTIN(F_ShowMessage) {
  // Stored first because a message without text returns early: the script still gets 1, but no box
  // opens and the input is not cleared.
  Value_SetReal(&result, 1);
  std::string text;
  if (!messageText(args[0], &text)) return;
  withDebugger([&] { return MessageBoxUTF8(text.c_str()); });
  IO_Clear();
}

BUILTIN(F_ShowMessageAsync) {
  Value_SetReal(&result, 1);
  std::string text;
  // The value from the asynchronous call replaces the 1 stored above. The input is cleared even
  // when no message was shown.
  if (messageText(args[0], &text)) Value_SetReal(&result, InputQuery_ShowMessageAsync(caption(), text.c_str()));
  IO_Clear();
}

BUILTIN(F_ShowQuestion) {
  std::string text = promptText(args[0]);
  bool yes = withDebugger([&] { return InputQuery_ShowQuestion(caption(), text.c_str()); });
  Value_SetReal(&result, yes ? 1 : 0);
  IO_Clear();
}

BUILTIN(F_ShowQuestionAsync) {
  std::string text = promptText(args[0]);
  Value_SetReal(&result, InputQuery_ShowQuestionAsync(caption(), text.c_str()));
  IO_Clear();
}

BUILTIN(F_GetString) {
  std::string start;
  // The default is checked before the prompt is built. One that is neither a number nor a string
  // with text gives "" at once, with no dialog and no clearing of the input.
  if (!defaultText(args[1], false, &start)) {
    Value_SetString(&result, "");
    return;
  }
  std::string prompt = promptText(args[0]);
  char* answer = nullptr;
  bool ok = withDebugger([&] { return InputQuery_GetString(caption(), prompt.c_str(), start.c_str(), &answer); });
  if (ok && answer)
    Value_SetStringOwned(&result, answer);
  else
    Value_SetString(&result, "");
  IO_Clear();
}

BUILTIN(F_GetStringAsync) {
  std::string start;
  // The outcome is ignored: an unsuitable default leaves start empty and the dialog still opens.
  defaultText(args[1], true, &start);
  std::string prompt = promptText(args[0]);
  Value_SetReal(&result, InputQuery_GetStringAsync(caption(), prompt.c_str(), start.c_str()));
  IO_Clear();
}

BUILTIN(F_GetInteger) {
  const char* stringDefault = Value_TextOrNull(&args[1]);
  // A text default is converted for the result but shown unchanged. With "12.6" the field starts
  // as "12.6", while the answer kept for a cancelled dialog is the rounded 13.
  double number = stringDefault ? std::atof(stringDefault) : Value_RealOrZero(&args[1]);
  // Stored before the dialog opens, so cancelling it leaves the rounded default as the answer.
  Value_SetReal(&result, Convert_RoundToInt32(number));
  std::string start;
  if (stringDefault) {
    start = stringDefault;
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%d", Convert_RoundToInt32(number));
    start = text;
  }
  std::string prompt = promptText(args[0]);
  char* answer = nullptr;
  bool ok = withDebugger([&] { return InputQuery_GetString(caption(), prompt.c_str(), start.c_str(), &answer); });
  if (ok && answer) {
    // The typed answer is not rounded: "2.5" gives 2.5, and text that does not begin with a number
    // gives 0. Only a number is kept, so the buffer is freed here, unlike in F_GetString.
    Value_SetReal(&result, std::atof(answer));
    MEM_FREE(answer);
  }
  IO_Clear();
}

// Uses the string dialog as it is, so a numeric default appears rounded and nothing here checks
// that the reply is a number.
BUILTIN(F_GetIntegerAsync) { F_GetStringAsync(result, self, other, argc, args); }

BUILTIN(F_GetLoginAsync) {
  const char* user = argc == 2 ? Value_TextOrNull(&args[0]) : nullptr;
  const char* password = argc == 2 ? Value_TextOrNull(&args[1]) : nullptr;
  // Both arguments must have text. Otherwise no dialog opens, result is left alone and the input
  // is not cleared.
  if (!user || !password) return;
  Value_SetReal(&result, InputQuery_GetLoginAsync(user, password));
  IO_Clear();
}

BUILTIN(F_ShowError) {
  const char* text = Value_TextOrNull(&args[0]);
  // A string is shown exactly as given, with any '#' kept; other kinds go through promptText.
  std::string shown = text ? text : promptText(args[0]);
  Error_ShowRuntime(shown.c_str(), Value_RealOrZero(&args[1]) >= 0.5);
}

BUILTIN(F_SplashShow) { IO_Clear(); }

// The splash settings keep their last value, slot by slot in registration order.
template <int Slot>
BUILTIN(F_SplashSet) {
  // The held value is freed before the copy overwrites it, so a string from an earlier call is not
  // lost. Each template instance is a separate function with its own slot, which lets the table
  // bind a plain function pointer.
  SValue& held = splash().values[Slot];
  Value_Free(&held);
  Value_Copy(&held, &args[0]);
}

BUILTIN(F_ShowInfo) {
  logLine("show_info(str) not supported");
  IO_Clear();
}

BUILTIN(F_LoadInfo) { logLine("load_info(str) not supported"); }

// Shows nothing and answers 1, so a script that waits for a button number goes on.
BUILTIN(F_ShowMessageExt) {
  logLine("show_message_ext(str,but1,but2,but3) not impleneted");
  Value_SetReal(&result, 1);
  IO_Clear();
}

BUILTIN(F_ShowMenu) {
  logLine("show_menu(str,default) not implemented.");
  IO_Clear();
}

BUILTIN(F_ShowMenuPos) {
  logLine("show_menu_pos(X,Y,str,default) not implemented.");
  IO_Clear();
}

BUILTIN(F_GetColor) {
  logLine("get_color(def) is not implemented");
  IO_Clear();
}

BUILTIN(F_GetDirectory) {
  logLine("get_directory(dname) not implemented.");
  // Sets an empty string so that the script receives a string, the kind a directory name would
  // have.
  Value_SetString(&result, "");
  IO_Clear();
}

BUILTIN(F_GetDirectoryAlt) {
  logLine("get_directory_alt(capt,root) not implemented.");
  Value_SetString(&result, "");
  IO_Clear();
}

// Defines a built-in that only logs its line. These open no window, so unlike the dialog built-ins
// they leave the input state alone.
#define MESSAGE_STYLE(fn, line) \
  BUILTIN(fn) { logLine(line); }
MESSAGE_STYLE(F_MessageBackground, "message_background(back) not impleneted")
MESSAGE_STYLE(F_MessageButton, "message_button(spr) not impleneted")
MESSAGE_STYLE(F_MessageTextFont, "message_text_font(name,size,color,style) not impleneted")
MESSAGE_STYLE(F_MessageButtonFont, "message_button_font(name,size,color,style) not impleneted")
MESSAGE_STYLE(F_MessageInputFont, "message_input_font(name,size,color,style) not impleneted")
MESSAGE_STYLE(F_MessageAlpha, "message_alpha(alpha) not impleneted")
MESSAGE_STYLE(F_MessageMouseColor, "message_mouse_color(col) not impleneted")
MESSAGE_STYLE(F_MessageInputColor, "message_input_color(col) not impleneted")
MESSAGE_STYLE(F_MessagePosition, "message_position(x,y) not impleneted")
MESSAGE_STYLE(F_MessageSize, "message_size(w,h)not impleneted")
MESSAGE_STYLE(F_MessageCaption, "message_caption(show,str) not impleneted")
#undef MESSAGE_STYLE

namespace {

// The family's table in registration order. The high-score built-ins, the file dialogs and the
// keyboard, mouse and joystick built-ins of this family are registered by their own modules.
constexpr SBuiltInEntry kInteractionTable[] = {
    {"splash_set_caption", F_SplashSet<0>, 1},
    {"splash_set_fullscreen", F_SplashSet<1>, 1},
    {"splash_set_border", F_SplashSet<2>, 1},
    {"splash_set_size", F_SplashSet<3>, 2},
    {"splash_set_adapt", F_SplashSet<4>, 1},
    {"splash_set_top", F_SplashSet<5>, 1},
    {"splash_set_color", F_SplashSet<6>, 1},
    {"splash_set_main", F_SplashSet<7>, 1},
    {"splash_set_scale", F_SplashSet<8>, 1},
    {"splash_set_cursor", F_SplashSet<9>, 1},
    {"splash_set_interrupt", F_SplashSet<10>, 1},
    {"splash_set_stop_key", F_SplashSet<11>, 1},
    {"splash_set_stop_mouse", F_SplashSet<12>, 1},
    {"splash_show_video", F_SplashShow, 2},
    {"splash_show_image", F_SplashShow, 2},
    {"splash_show_text", F_SplashShow, 2},
    {"show_image", F_SplashShow, 3},
    {"show_video", F_SplashShow, 3},
    {"show_text", F_SplashShow, 4},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"show_message_ext", F_ShowMessageExt, 4},
    {"message_background", F_MessageBackground, 1},
    {"message_button", F_MessageButton, 1},
    {"message_alpha", F_MessageAlpha, 1},
    {"message_text_font", F_MessageTextFont, 4},
    {"message_button_font", F_MessageButtonFont, 4},
    {"message_input_font", F_MessageInputFont, 4},
    {"message_mouse_color", F_MessageMouseColor, 1},
    {"message_input_color", F_MessageInputColor, 1},
    {"message_position", F_MessagePosition, 2},
    {"message_size", F_MessageSize, 2},
    {"message_caption", F_MessageCaption, 2},
    {"show_menu", F_ShowMenu, 2},
    {"show_menu_pos", F_ShowMenuPos, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetIntegerAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_color", F_GetColor, 1},
    {"get_directory", F_GetDirectory, 1},
    {"get_directory_alt", F_GetDirectoryAlt, 2},
};

}  // namespace

void InitInteractionFunctions() {
  // Drops the splash values held so far, so a repeated initialisation starts with empty settings.
  for (SValue& v : splash().values) Value_Free(&v);
  Code_Function_RegisterTable(kInteractionTable);
  // These rows live in another source file, so their count is passed along with the array.
  Code_Function_RegisterTable(kInteractionInputRows, kInteractionInputRowCount);
  InitHighScoreFunctions();
}
