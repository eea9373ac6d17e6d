// The game's level data, editor and sharing: the level text scripts, the level start of the editor's test
// room and the user-level room, and the reply splitting the browser uses. Everything here is the game's
// own native code, bound to the compiled-code table by name; the declarations below are what other
// parts of the game call directly.
#pragma once
#include <string>

#include "Game/Native/Native.h"

class CInstance;

// Level text: the editor board as a level text, a level text onto the editor board, into a play room.
SValue* ksc_Script_gen_level(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_load_editor_level(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_load_ep_level(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Level start (called by the level controller's create event in ep_ed and ep_usr).
SValue* ksc_Script_begin_ep_load(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_begin_usr_load(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// Editor helpers and list helpers.
SValue* ksc_Script_ed_clear(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Ephr(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_string_parse(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_Write(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_ListParse(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

// The level-sharing server's base address, "http://host:port/p/test/", from the [SERVER] keys "host" and
// "port" of the first "settings.ini" found in the save area, the folder the game was started from or the
// game's own folder (in that order); 127.0.0.1:8080 by default.
std::string LevelServer_Base();
