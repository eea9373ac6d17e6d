// The user-level browser of r_ulevels: the controller `uloader` asks the level-sharing server for a page
// of published levels, makes one entry `usellv` per level with the player's own result, and downloads and
// starts the level an entry is clicked on. Replies are outside input: at most levelshare::kMaxRecords
// entries are made, the lists made from a reply are freed once used, and only a level whose id is a whole
// number below 1e9 is asked for and started (its results are stored under 1000 + that number).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelSharing.h"

using namespace leveldata;
using gm::Get;
using gm::Set;

namespace {

constexpr int32_t kBlackOverlay = 46;  // _black
constexpr int32_t kPageArrow = 52;     // eparrow
constexpr int32_t kFpsButton = 48;     // fpsbtn
constexpr int32_t kFont0 = 0, kFont1 = 1, kFont6 = 5;
// This is 800 / 432, the proportions at which a view 432 high is exactly 800 wide. Alarm_5
// compares the window with it.
constexpr double kDefRatio = 1.85185185185185;
constexpr const char* kCredit = "Levels made and shared by players";

const gm::Var valarm{"alarm"};
const gm::Var vroom{"room"};
const gm::Var vvisible{"visible"};
const gm::Var vasync_load{"async_load"};
const gm::Var vbackground_color{"background_color"};
const gm::Var vfps{"fps"};
const gm::Var vview_xview{"view_xview"};
const gm::Var vview_yview{"view_yview"};
const gm::Var vview_wview{"view_wview"};
const gm::Var vview_hview{"view_hview"};
const gm::Var vview_wport{"view_wport"};
const gm::Var vview_hport{"view_hport"};

const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};
const gm::BuiltIn http_get{"http_get"};
const gm::BuiltIn ds_map_find_value{"ds_map_find_value"};
const gm::BuiltIn show_message_async{"show_message_async"};
const gm::BuiltIn ini_open{"ini_open"};
const gm::BuiltIn ini_read_real{"ini_read_real"};
const gm::BuiltIn ini_close{"ini_close"};
const gm::BuiltIn draw_clear{"draw_clear"};
const gm::BuiltIn draw_set_font{"draw_set_font"};
const gm::BuiltIn draw_set_color{"draw_set_color"};
const gm::BuiltIn draw_set_alpha{"draw_set_alpha"};
const gm::BuiltIn draw_set_halign{"draw_set_halign"};
const gm::BuiltIn draw_text{"draw_text"};
const gm::BuiltIn draw_roundrect{"draw_roundrect"};
const gm::BuiltIn draw_self{"draw_self"};
const gm::BuiltIn merge_color{"merge_color"};
const gm::BuiltIn string_format{"string_format"};
const gm::BuiltIn event_user{"event_user"};

// Drawing built-ins the engine may not offer yet are skipped.
void maybe(const gm::BuiltIn& fn, CInstance* self, CInstance* other, std::initializer_list<Val> args = {}) {
  // A negative index is taken as the function being absent. The arguments are worked out before
  // this test, so a merge_color among them runs even when the drawing call is then dropped.
  if (fn.Index() >= 0) fn(self, other, args);
}

Val viewCentre(CInstance* self) {
  // Only the half width is floored; the view's own x is added as it is. A view 765 wide at x 17.5
  // gives 17.5 + 382 = 399.5.
  return Get(self, vview_xview, 0) + Val(std::floor(Get(self, vview_wview, 0).Real() * 0.5));
}

// The async_load map's value of a key (undefined when absent).
Val reply(CInstance* self, CInstance* other, const char* key) {
  return ds_map_find_value(self, other, {Get(self, vasync_load), key});
}

// A completed transfer answering the request id kept in the slot's element.
bool answers(CInstance* self, CInstance* other, V slot, int32_t element) {
  // The slot must hold an array before an element of it can be read, so a slot with a plain value
  // answers nothing.
  Val kept = Get(self, slot);
  if (kept.Kind() != KIND_ARRAY) return false;
  // In GameMaker's HTTP event status 0 means finished, 1 still downloading, and a negative number
  // a failure. Progress notices and failures of the same request are therefore passed over.
  return gm::Eq(reply(self, other, "id"), kept[element]) && gm::Eq(reply(self, other, "status"), 0);
}

void freeList(CInstance* self, CInstance* other, const Val& list) {
  // -1 stands for no list, and 2 is GameMaker's type number for lists in ds_exists. A handle whose
  // list is already gone is skipped rather than destroyed twice.
  if (list.Real() >= 0 && gm::Truth(ds_exists(self, other, {list, 2}))) ds_list_destroy(self, other, {list});
}

// The player's stored result of a listed level (the keys of its number + 1000), when player.ini is open.
void readResult(CInstance* entry, CInstance* other, int64_t number) {
  // Level 12 has the keys t1012, xor1012, or1012, and1012 and not1012. Other_62 adds the same 1000
  // when it sets ntest, so both places must change together.
  std::string k = std::to_string(number + 1000);
  Set(entry, V::co, ini_read_real(entry, other, {"COMPLETED", Val("t" + k), 0}));
  Set(entry, V::tm, ini_read_real(entry, other, {"TIME", Val("t" + k), 999}));
  // The slot names say nothing of their use here: lvl takes the xor value, rm the or value,
  // yshiftmax the and value and yshiftstart the not value. The entry's Other_10 adds the four up.
  Set(entry, V::lvl, ini_read_real(entry, other, {"GATES", Val("xor" + k), 1000}));
  Set(entry, V::rm, ini_read_real(entry, other, {"GATES", Val("or" + k), 1000}));
  Set(entry, V::yshiftmax, ini_read_real(entry, other, {"GATES", Val("and" + k), 1000}));
  Set(entry, V::yshiftstart, ini_read_real(entry, other, {"GATES", Val("not" + k), 1000}));
}

}  // namespace

void ksc_Object_uloader_Create_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
  // The third argument of Set is the value and the fourth the array element, so alarm 5 goes off
  // in two steps. It fits the view and clears load; until then Draw_0 only clears the screen.
  Set(self, valarm, 2, 5);
  double h = Get(self, V::_h).Real();
  // A window of height 0 would make this a division by zero.
  Set(self, V::aspect_ratio, h != 0 ? Get(self, V::_w) / Get(self, V::_h) : Val(0));
  Set(self, V::def_ratio, kDefRatio);
  Set(self, V::load, 1);
  Set(self, V::page, gm::Global(G::page));
  gm::SetGlobal(G::back_to_ed, 0);
  Set(self, V::str, "USER LEVELS");
  // Both elements exist before any reply arrives, as answers() indexes this array. Element 0 keeps
  // the request for the page of levels, element 1 the one for a single level, and -1 stands for
  // none sent.
  Set(self, V::get, -1, 1);
  Set(self, V::get, -1, 0);
  Set(self, valarm, 1, 0);
  Set(self, vbackground_color, 16666160);
  Set(self, valarm, 1, 11);
  // -1 tells Alarm_1 and freeList that no reply is waiting to be turned into entries.
  Set(self, V::mains, -1);
  Set(self, V::g_id, "");
  instance_create(self, other, {Get(self, vview_xview, 0), Get(self, vview_yview, 0), kBlackOverlay});
}

void ksc_Object_uloader_Alarm_11(CInstance* self, CInstance* other) {
  Val gx = viewCentre(self);
  Set(self, V::gx, gx);
  // The arrows stand 310 to each side of the view's centre and are told apart by n: 0 on the left,
  // 1 on the right.
  gm::SetOf(instance_create(self, other, {gx - Val(310), 200, kPageArrow}), V::n, 0);
  gm::SetOf(instance_create(self, other, {gx + Val(310), 200, kPageArrow}), V::n, 1);
}

void ksc_Object_uloader_Alarm_0(CInstance* self, CInstance* other) {
  // The server is given an offset in levels, not a page number. Pages count from 0, so page 0 asks
  // for offset 0 and page 2 for twice kPageSize.
  Val offset = Get(self, V::page) * Val(levelshare::kPageSize);
  Set(self, V::get, http_get(self, other, {Val(LevelServer_Base() + "get.php?act=last&off=" + offset.Text())}), 0);
}

void ksc_Object_uloader_Alarm_2(CInstance* self, CInstance* other) {
  std::string id = Get(self, V::g_id).Text();
  // g_id is set by a click on an entry and came from the server, so it is checked before it
  // becomes part of an address. A refused id sends nothing and leaves element 1 of get as it was.
  if (id.empty() || levelshare::LevelNumber(id) < 0) return;
  Set(self, V::get, http_get(self, other, {Val(levelshare::LevelAddress(LevelServer_Base(), id))}), 1);
}

// GameMaker's asynchronous HTTP event, which brings the replies to both requests. The element of
// get that matches the reply's id decides whether the text is read as a page of levels or as one
// level.
void ksc_Object_uloader_Other_62(CInstance* self, CInstance* other) {
  Val result = reply(self, other, "result");
  // A result that is not a string is treated as an empty text, so the steps below can count on a
  // string.
  std::string text = result.IsString() ? result.Text() : std::string();
  if (answers(self, other, V::get, 0)) {
    // An earlier list may still wait for Alarm_1 when a new page arrives; it must be freed before
    // the slot is overwritten, or its handle would be lost.
    freeList(self, other, Get(self, V::mains));
    Val list = ds_list_create(self, other);
    // A reply over the length limit is not cut short but ignored whole: the list stays empty and
    // Alarm_1 makes no entries from it.
    if (text.size() <= levelshare::kMaxReplyLength)
      for (const std::string& record : levelshare::Split(text, "~", true, levelshare::kMaxRecords))
        ds_list_add(self, other, {list, Val(record)});
    Set(self, V::mains, list);
    // An empty first page gives no message. The number shown is one higher than the stored one, so
    // page 1 is reported as page 2.
    if (text.empty() && gm::Gt(Get(self, V::page), 0))
      show_message_async(self, other, {Val("There are no levels on page ") + Val((Get(self, V::page) + Val(1)).Text())});
    // Alarm_1 makes the entries one step later, from the list now kept in mains.
    Set(self, valarm, 1, 1);
  }
  if (answers(self, other, V::get, 1)) {
    // A click may have replaced g_id since the request was sent, so the id is read again and a
    // refused one leaves the player in this room.
    int64_t number = levelshare::LevelNumber(Get(self, V::g_id).Text());
    if (number < 0) return;
    // Global variables keep their values across a room change, so the number, text and name are
    // handed over this way before the room is set.
    gm::SetGlobal(G::ntest, Val(static_cast<double>(number + 1000)));
    gm::SetGlobal(G::usr_data, Val(text));
    gm::SetGlobal(G::usr_name, Get(self, V::g_name));
    Set(self, vroom, ep_usr);
  }
}

void ksc_Object_uloader_Alarm_1(CInstance* self, CInstance* other) {
  Val mains = Get(self, V::mains);
  // Other_4 can set this alarm before any reply has come, so a missing list is a normal case and
  // ends here.
  if (gm::Eq(mains, -1) || !gm::Truth(ds_exists(self, other, {mains, 2}))) return;
  // player.ini is opened once for the whole loop, and readResult counts on it being open. Without
  // the file the entries keep the values of an unplayed level.
  bool results = gm::Truth(file_exists(self, other, {"player.ini"}));
  if (results) ini_open(self, other, {"player.ini"});
  Val gx = viewCentre(self);
  Set(self, V::gx, gx);
  int32_t count = ds_list_size(self, other, {mains}).Int();
  for (int32_t i = 0; i < count; ++i) {
    // At most four fields are taken, in the order id, name, author, skill.
    std::vector<std::string> fields = levelshare::Split(ds_list_find_value(self, other, {mains, i}).Text(), "|", true, 4);
    // Five columns 106 apart lie evenly about the centre, from -212 to +212, in rows 85 apart.
    // Entry 7 is in column 2 of row 1, so it stands at gx - 212 + 212 = gx and 183 + 85 = 268.
    Val id = instance_create(self, other, {gx - Val(212) + Val(106 * (i % 5)), Val(183 + 85 * (i / 5)), ob::usellv});
    CInstance* entry = gm::Find(id.Int());
    if (!entry) continue;
    const V slots[4] = {V::Id, V::Name, V::Auth, V::Skill};
    // A record with too few fields gets 0 in the rest, which replaces the defaults set by the
    // entry's Create_0.
    for (int f = 0; f < 4; ++f) Set(entry, slots[f], f < static_cast<int>(fields.size()) ? Val(fields[f]) : Val(0));
    Set(entry, V::co, 0);
    Set(entry, V::tm, 999);
    int64_t number = fields.empty() ? -1 : levelshare::LevelNumber(fields[0]);
    if (results && number >= 0) readResult(entry, other, number);
    // User event 0 is the entry's Other_10, which shortens the texts and adds up the result. It
    // must come after the fields and the stored result are in place.
    gm::With(id, self, other, [&] { event_user(self, other, {0}); });
  }
  ini_close(self, other);
  freeList(self, other, mains);
  // With mains back at -1 a later run of this alarm returns at once instead of reading a freed
  // list.
  Set(self, V::mains, -1);
}

void ksc_Object_uloader_Step_0(CInstance* self, CInstance* other) {
  Set(self, V::_w, window_get_width(self, other));
  Set(self, V::_h, window_get_height(self, other));
  // The view is fitted by Alarm_5 on the step after a change, not here. The size of the last step
  // is kept in _pw and _ph for this comparison.
  if (gm::Ne(Get(self, V::_w), Get(self, V::_pw)) || gm::Ne(Get(self, V::_h), Get(self, V::_ph))) Set(self, valarm, 1, 5);
  Set(self, V::_pw, Get(self, V::_w));
  Set(self, V::_ph, Get(self, V::_h));
}

void ksc_Object_uloader_Alarm_5(CInstance* self, CInstance*) {
  // With height 0 there are no proportions to work with. If this happens on the first run, load
  // stays 1 and the screen stays plain until Step_0 sees another size.
  if (gm::Eq(Get(self, V::_h), 0)) return;
  Set(self, V::load, 0);
  Val aspect = Get(self, V::_w) / Get(self, V::_h);
  Set(self, V::aspect_ratio, aspect);
  Val height(432);
  // A window narrower than def_ratio gets a taller view so that its width stays 800. At 800 by 600
  // the aspect is 1.333, which is 0.72 of def_ratio, so the height is 432 / 0.72 = 600 and the
  // width 600 * 1.333 = 800.
  if (gm::Lt(aspect, Get(self, V::def_ratio))) height = Val(432) / (aspect / Get(self, V::def_ratio));
  Set(self, vview_hview, height, 0);
  Set(self, vview_hport, height, 0);
  Set(self, vview_wview, height * aspect, 0);
  Set(self, vview_wport, Get(self, vview_wview, 0), 0);
  Set(self, vview_xview, (Val(800) - Get(self, vview_wview, 0)) * Val(0.5), 0);
}

void ksc_Object_uloader_Other_4(CInstance* self, CInstance*) {
  // This is the room start event. The alarm it sets does nothing while mains is still -1.
  if (gm::Eq(gm::Global(G::titleload), 1)) Set(self, valarm, 1, 1);
}

void ksc_Object_uloader_KeyPress_27(CInstance* self, CInstance*) { Set(self, vroom, r_title); }
void ksc_Object_uloader_KeyPress_8(CInstance* self, CInstance*) { Set(self, vroom, r_title); }

void ksc_Object_uloader_Draw_0(CInstance* self, CInstance* other) {
  // The view is not fitted yet, so nothing that depends on its centre or height is drawn.
  if (gm::Truth(Get(self, V::load))) {
    maybe(draw_clear, self, other, {8388608});
    return;
  }
  Val cx = viewCentre(self), top = Get(self, vview_yview, 0);
  maybe(draw_set_halign, self, other, {1});
  maybe(draw_set_font, self, other, {kFont1});
  maybe(draw_set_color, self, other, {merge_color(self, other, {0, 8421376, 0.2})});
  // The title is drawn twice, first shifted by 2 as a shadow and then in its place, so the order
  // of the two matters.
  maybe(draw_text, self, other, {cx + Val(2), top + Val(7), Get(self, V::str)});
  maybe(draw_set_color, self, other, {16777215});
  maybe(draw_text, self, other, {cx, top + Val(5), Get(self, V::str)});
  if (gm::Truth(gm::Global(G::is_fps)))
    maybe(draw_text, self, other, {gm::GetOf(kFpsButton, leveldata::vx) + Val(33), gm::GetOf(kFpsButton, leveldata::vy) + Val(25), Get(self, vfps)});
  maybe(draw_set_color, self, other, {0});
  maybe(draw_set_alpha, self, other, {0.4});
  maybe(draw_roundrect, self, other, {cx - Val(273), 140, cx + Val(273), 407, 0});
  // Alpha belongs to the drawing state shared by whatever is drawn next, so it is put back to 1
  // after the see-through panel. The alignment is put back at the end for the same reason.
  maybe(draw_set_alpha, self, other, {1});
  maybe(draw_set_font, self, other, {kFont0});
  maybe(draw_set_color, self, other, {8388608});
  maybe(draw_text, self, other, {cx + Val(215), 115, Val("page ") + Val((Get(self, V::page) + Val(1)).Text())});
  maybe(draw_set_color, self, other, {merge_color(self, other, {16777215, 8388608, 0.8})});
  maybe(draw_text, self, other, {cx, top + Get(self, vview_hview, 0) - Val(21), kCredit});
  maybe(draw_set_halign, self, other, {0});
}

void ksc_Object_usellv_Create_0(CInstance* self, CInstance*) {
  Set(self, V::Id, -1);
  Set(self, V::Name, "Name?");
  Set(self, V::Auth, "Anon?");
  Set(self, V::Skill, 1);
  Set(self, V::co, 0);
  Set(self, V::tm, 999);
  // The first four stay 0 when Alarm_1 finds no player.ini or a refused id. Other_10 then gives
  // mand 0 and pt 0 + 999 = 999.
  for (V slot : {V::lvl, V::rm, V::yshiftmax, V::yshiftstart, V::mand, V::pt}) Set(self, slot, 0);
  Set(self, V::col, 16777215);
}

void ksc_Object_usellv_Mouse_4(CInstance* self, CInstance*) {
  if (!gm::Truth(Get(self, vvisible))) return;
  // The click only leaves the id and name with the controller. Its Alarm_2, one step later, checks
  // the id and sends the request.
  gm::SetOf(ob::uloader, V::g_id, Val(Get(self, V::Id).Text()));
  gm::SetOf(ob::uloader, V::g_name, Get(self, V::Name));
  gm::SetOf(ob::uloader, valarm, 1, 2);
}

void ksc_Object_usellv_Other_10(CInstance* self, CInstance*) {
  for (V slot : {V::Name, V::Auth}) {
    Val text = Get(self, slot);
    // size() counts bytes, so this is only a quick first test. Five two-byte characters are 10
    // bytes and pass it, but the loop below reaches the end of the text and keeps them all.
    if (text.IsString() && text.Text().size() > 9) {
      // The first nine characters (UTF-8 characters, as the game's string functions count them).
      std::string s = text.Text();
      size_t end = 0;
      for (int chars = 0; chars < 9 && end < s.size(); ++chars)
        do ++end; while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80);
      Set(self, slot, Val(s.substr(0, end)));
    }
  }
  // The four slots hold the gate values read by readResult. Values 3, 2, 1 and 4 give mand 10, and
  // with a time of 12.5 pt becomes 22.5.
  Set(self, V::mand, Get(self, V::lvl) + Get(self, V::yshiftmax) + Get(self, V::rm) + Get(self, V::yshiftstart));
  Set(self, V::pt, Get(self, V::mand) + Get(self, V::tm));
}

void ksc_Object_usellv_Draw_0(CInstance* self, CInstance* other) {
  Val x = Get(self, leveldata::vx), y = Get(self, leveldata::vy);
  maybe(draw_self, self, other);
  maybe(draw_set_font, self, other, {kFont6});
  if (gm::Truth(Get(self, V::co))) {
    // This font stays set for the name, author and skill below, so a completed entry shows them in
    // kFont0 and the others in kFont6.
    maybe(draw_set_font, self, other, {kFont0});
    maybe(draw_set_color, self, other, {65535});
    maybe(draw_set_halign, self, other, {1});
    maybe(draw_text, self, other, {x, y + Val(6), string_format(self, other, {Get(self, V::pt), 1, 1})});
    maybe(draw_set_alpha, self, other, {0.35});
    maybe(draw_set_color, self, other, {8421376});
    // The plate is drawn after the result and so lies over it, which is why it needs the low alpha
    // set above.
    maybe(draw_roundrect, self, other, {x - Val(24), y + Val(7), x + Val(26), y + Val(25), 0});
    maybe(draw_set_alpha, self, other, {1});
    maybe(draw_set_halign, self, other, {0});
  }
  maybe(draw_set_halign, self, other, {1});
  maybe(draw_set_color, self, other, {Get(self, V::col)});
  maybe(draw_text, self, other, {x, y - Val(30), Get(self, V::Name)});
  maybe(draw_set_color, self, other, {8421376});
  maybe(draw_text, self, other, {x, y - Val(13), Get(self, V::Auth)});
  // The skill usually arrives as text from the server. Text that does not begin with a number
  // gives 0 and is labelled easy, as is a missing field; 1 gets no label.
  Val skill(std::strtod(Get(self, V::Skill).Text().c_str(), nullptr));
  if (gm::Eq(skill, 2)) {
    maybe(draw_set_color, self, other, {merge_color(self, other, {32896, 65535, 0.5})});
    maybe(draw_text, self, other, {x, y + Val(24), "advanced"});
  } else if (gm::Eq(skill, 0)) {
    maybe(draw_set_color, self, other, {merge_color(self, other, {32896, 32768, 0.5})});
    maybe(draw_text, self, other, {x, y + Val(24), "easy"});
  }
  maybe(draw_set_halign, self, other, {0});
}
