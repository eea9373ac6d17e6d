// The title screen's level shortcut: Z asks for an optional circuit text and a level number, then starts
// that level directly: 66 and 67 the special tests, 1000 + id a user level fetched from the level-sharing
// server (the one "settings.ini" names, as for the browser), any other number the built-in test level of
// that running number.
//
// The number is checked before anything changes: a number that names no level (or a user level that is
// never delivered) leaves the circuit text to paste, the level number and the seen flag as they were. The
// typed circuit text waits in title2's own z64 until the level starts, and a later press drops a fetch
// still pending, so that a reply never starts a level under a number typed after it was asked for.

#include "Game/LevelData/LevelData.h"
#include "Game/LevelPlay/LevelPlay.h"
#include "Game/Menus/Menus_Internal.h"

using namespace menus;
using gm::Get;
using gm::Set;

namespace {

const gm::BuiltIn get_string{"get_string"};
const gm::BuiltIn get_integer{"get_integer"};
const gm::BuiltIn http_get{"http_get"};
const gm::BuiltIn ds_map_find_value{"ds_map_find_value"};
const gm::Var vroom{"room"};
const gm::Var vasync_load{"async_load"};

constexpr int32_t r_epRS1 = 61;
constexpr int32_t r_epRS2 = 62;
constexpr int32_t r_ep_usr = 71;

// Walks the built-in levels in selection order, giving every level room its two views, and returns the
// room whose running number equals tgo (-1 when none does).
Val findLevel(CInstance* self, CInstance* other, const Val& tgo) {
  Val found(-1);
  Set(self, V::e, 1);
  Set(self, V::n, 1);
  Set(self, V::N, 1);
  while (levelRoom(self, other, Get(self, V::e), 1).Real() >= 0) {
    for (;;) {
      Val rm = levelRoom(self, other, Get(self, V::e), Get(self, V::n));
      if (rm.Real() < 0) break;
      giveViews(self, other, rm);
      if (gm::Eq(tgo, Get(self, V::N))) found = rm;
      Set(self, V::n, Get(self, V::n) + Val(1));
      Set(self, V::N, Get(self, V::N) + Val(1));
    }
    Set(self, V::e, Get(self, V::e) + Val(1));
    Set(self, V::n, 1);
  }
  return found;
}

// The level is found: the typed circuit waits to be pasted, the level plays under the typed number and
// counts as seen (no tutorial arrows); then the room changes.
void startLevel(CInstance* self, const Val& room) {
  gm::SetGlobal(G::Z64, Get(self, V::z64));
  gm::SetGlobal(G::ntest, Get(self, V::tgo));
  gm::SetGlobal(G::already, 1);
  gm::Set(self, vroom, room);
}

}  // namespace

// Every press is a new choice: a fetch still pending for an earlier press is dropped.
void ksc_Object_title2_KeyPress_90(CInstance* self, CInstance* other) {
  Set(self, V::get, -1, 1);
  Val text = get_string(self, other, {"b64", ""});
  Set(self, V::z64, text.IsString() ? text : Val(""));
  Set(self, V::tgo, get_integer(self, other, {"?", 5}));
  Val tgo = Get(self, V::tgo);
  if (gm::Eq(tgo, 66)) {
    startLevel(self, r_epRS1);
    return;
  }
  if (gm::Eq(tgo, 67)) {
    startLevel(self, r_epRS2);
    return;
  }
  if (gm::Ge(tgo, 1000)) {
    double ntest = 0;
    double id = tgo.Real() - 1000;
    if (!LevelPlay_UserLevelNumber(id, &ntest)) return;
    Set(self, V::my_id, id);
    std::string address = LevelServer_Base() + "get.php?act=data&id=" + Val(id).Text();
    Set(self, V::get, http_get(self, other, {Val(address)}), 1);
    return;
  }
  Val room = findLevel(self, other, tgo);
  if (room.Real() >= 0) startLevel(self, room);
}

// The fetched user level: only the reply to the newest fetch counts, and only once it has arrived whole
// (status 0). A failure (below 0) is dropped silently, and so are the progress reports of a transfer
// still under way (status 1), which carry no body.
void ksc_Object_title2_Other_62(CInstance* self, CInstance* other) {
  Val map = gm::Get(self, vasync_load);
  if (gm::Ne(ds_map_find_value(self, other, {map, "id"}), Get(self, V::get, 1))) return;
  if (gm::Ne(ds_map_find_value(self, other, {map, "status"}), 0)) return;
  Val body = ds_map_find_value(self, other, {map, "result"});
  gm::SetGlobal(G::usr_data, body);
  gm::SetGlobal(G::usr_name, string_(self, other, {Get(self, V::tgo)}));
  startLevel(self, r_ep_usr);
}
