// The editor's publish button `epublish`: once the level in the editor has been completed in a test run,
// a chain of dialogs asks for the author (kept in localedit.ini), the level's name and its difficulty,
// then the level text goes to the level-sharing server and the server's answer is shown.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelSharing.h"

using namespace leveldata;
using gm::Get;
using gm::Set;

namespace {

// Drives publishing as a chain of events in which no step waits for an answer. The click stores
// the level text and opens the first dialog; each dialog's id is kept on the instance, and the
// answer event compares the incoming id with the stored ones to know which question was answered.
// Author and name travel in globals, difficulty and level text on the instance, until the alarm
// posts them together. The server's reply is matched by the id of the post.
constexpr const char* kDifficultyPrompt = "Level difficulty (0 - easy, 1 - standard, 2 - advanced)";

const gm::Var valarm{"alarm"};
const gm::Var vasync_load{"async_load"};
const gm::Var vimage_speed{"image_speed"};

const gm::BuiltIn ds_map_find_value{"ds_map_find_value"};
const gm::BuiltIn show_message_async{"show_message_async"};
const gm::BuiltIn show_message{"show_message"};
const gm::BuiltIn get_string_async{"get_string_async"};
const gm::BuiltIn get_integer_async{"get_integer_async"};
const gm::BuiltIn ini_open{"ini_open"};
const gm::BuiltIn ini_read_string{"ini_read_string"};
const gm::BuiltIn ini_write_string{"ini_write_string"};
const gm::BuiltIn ini_close{"ini_close"};
const gm::BuiltIn http_post_string{"http_post_string"};

// The async_load map is valid only while an asynchronous event runs, so this may be called from
// the two answer handlers but not from the click or the alarm.
Val reply(CInstance* self, CInstance* other, const char* key) {
  return ds_map_find_value(self, other, {Get(self, vasync_load), key});
}

// The number a text starts with (0 when it starts with none), as `real` reads a typed difficulty.
double leadingNumber(const Val& v) {
  if (!v.IsString()) return v.Real();
  double n = std::strtod(v.Text().c_str(), nullptr);
  // A typed "1e999" overflows to infinity and counts as 0.
  return std::isfinite(n) ? n : 0;
}

}  // namespace

// The animation is stopped because the step event picks the frame. The dialog ids hold -1 until
// their dialogs are opened, and the empty level text is what the alarm refuses to post.
void ksc_Object_epublish_Create_0(CInstance* self, CInstance*) {
  Set(self, vimage_speed, 0);
  Set(self, V::msg_a, -1);
  Set(self, V::msg_n, -1);
  Set(self, V::msg_sk, -1);
  Set(self, V::skill, "1");
  Set(self, V::data, "");
}

void ksc_Object_epublish_Step_0(CInstance* self, CInstance*) { Set(self, vimage_index, gm::Global(G::cen)); }

void ksc_Object_epublish_Mouse_4(CInstance* self, CInstance* other) {
  if (gm::Truth(gm::GetOf(ob::editor, V::nc))) return;
  if (!gm::Truth(gm::Global(G::cen))) {
    show_message_async(self, other, {"Please, press \"RUN\" and complete this level before publishing."});
    return;
  }
  // Besides returning the text, the script puts each piece it reads back at its start position.
  Set(self, V::data, gm::CallScript(ksc_Script_gen_level, self, other));
  Set(self, V::pa, "");
  Set(self, V::skill, 1);
  ini_open(self, other, {"localedit.ini"});
  Set(self, V::pa, ini_read_string(self, other, {"MAIN", "pauthor", ""}));
  ini_close(self, other);
  Set(self, V::msg_a, get_string_async(self, other, {"Author:", Get(self, V::pa)}));
}

void ksc_Object_epublish_Other_63(CInstance* self, CInstance* other) {
  Val id = reply(self, other, "id");
  bool ok = gm::Truth(reply(self, other, "status"));
  Val result = reply(self, other, "result");
  // An answer counts only as non-empty text, for the difficulty too; anything else reopens the
  // same dialog. A false status matches none of the branches, so a cancelled dialog ends the chain
  // until the next click.
  bool given = result.IsString() && !result.Text().empty();
  if (gm::Eq(id, Get(self, V::msg_a)) && ok) {
    if (given) {
      gm::SetGlobal(G::AuName, result);
      ini_open(self, other, {"localedit.ini"});
      // Saved at once, so the author is offered as the default next time even if the later dialogs
      // are cancelled.
      ini_write_string(self, other, {"MAIN", "pauthor", result});
      ini_close(self, other);
      Set(self, V::msg_n, get_string_async(self, other, {"Level name: ", ""}));
    } else {
      Set(self, V::msg_a, get_string_async(self, other, {"Author:", Get(self, V::pa)}));
    }
  }
  if (gm::Eq(id, Get(self, V::msg_n)) && ok) {
    if (given) {
      gm::SetGlobal(G::LName, result);
      Set(self, V::msg_sk, get_integer_async(self, other, {kDifficultyPrompt, 1}));
    } else {
      Set(self, V::msg_n, get_string_async(self, other, {"Level name: ", ""}));
    }
  }
  if (gm::Eq(id, Get(self, V::msg_sk)) && ok) {
    if (given) {
      Set(self, V::skill, result);
      Set(self, valarm, 1, 0);
    } else {
      Set(self, V::msg_sk, get_integer_async(self, other, {kDifficultyPrompt, 1}));
    }
  }
}

void ksc_Object_epublish_Alarm_0(CInstance* self, CInstance* other) {
  Val data = Get(self, V::data);
  if (!data.IsString() || data.Text().empty()) {
    show_message_async(self, other, {"Error! Level data is empty!"});
    return;
  }
  // A typed "7" becomes 2, "-3" becomes 0 and "abc" becomes 0.
  double skill = std::clamp(leadingNumber(Get(self, V::skill)), 0.0, 2.0);
  Set(self, V::skill, skill);
  std::string body = levelshare::PublishBody(gm::Global(G::LName).Text(), gm::Global(G::AuName).Text(),
                                             Val(skill).Text(), data.Text());
  // The id is stored at index 0, which makes post an array; the reply handler tests for that kind
  // to tell whether anything was posted.
  Set(self, V::post, http_post_string(self, other, {Val(levelshare::PublishAddress(LevelServer_Base())), Val(body)}), 0);
}

void ksc_Object_epublish_Other_62(CInstance* self, CInstance* other) {
  // "null" stands for no answer: it stays when the reply belongs to another request or its status
  // is not 0, and a server that answers "null" or nothing is passed over just as silently.
  std::string answer = "null";
  Val post = Get(self, V::post);
  if (post.Kind() == KIND_ARRAY && gm::Eq(reply(self, other, "id"), post[0]) && gm::Eq(reply(self, other, "status"), 0)) {
    Val result = reply(self, other, "result");
    answer = result.IsString() ? result.Text() : std::string();
  }
  if (answer != "null" && !answer.empty()) show_message(self, other, {Val("Result:#" + answer)});
}
