// The built-in variables of the current room: its size, caption, speed, persistence and colour, its 8
// background layers and its 8 views. A layer or view index outside 0..7 (no index included) selects
// element 0. Without a current room (before the first room is entered) every read gives 0, or a string
// without text, and every assignment is refused (false, nothing stored).
#include "engine/assets/Background/Background_Room.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Graphics_API/Graphics_Variables.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn_Internal.h"

namespace {

CRoom* roomOf(int32_t) { return Room_GetCurrent(); }

SRoomBackground* layerOf(int32_t arrayIndex) {
  CRoom* room = Room_GetCurrent();
  if (!room) return nullptr;
  return &room->backgrounds[arrayIndex >= 0 && arrayIndex < ROOM_BACKGROUND_COUNT ? arrayIndex : 0];
}

SRoomView* viewOf(int32_t arrayIndex) {
  CRoom* room = Room_GetCurrent();
  if (!room) return nullptr;
  return &room->views[arrayIndex >= 0 && arrayIndex < ROOM_VIEW_COUNT ? arrayIndex : 0];
}

double realOf(bool b) { return b ? 1.0 : 0.0; }
double realOf(int32_t n) { return n; }
double realOf(float f) { return f; }

// A field of the record that Select picks for the index: integers exactly, floats widened, bools 1 or 0.
template <auto Select, auto Field>
bool getField(CInstance*, int32_t arrayIndex, SValue* out) {
  auto* record = Select(arrayIndex);
  return BuiltIn_Real(out, record ? realOf(record->*Field) : 0.0);
}

// The field := Convert (the value's number): BuiltIn_Flag, BuiltIn_ToSingle or BuiltIn_Rounded.
template <auto Select, auto Field, auto Convert>
bool setField(CInstance*, int32_t arrayIndex, const SValue* value) {
  double x;
  if (!BuiltIn_Number(value, &x)) return false;
  auto* record = Select(arrayIndex);
  if (!record) return false;
  record->*Field = Convert(x);
  return true;
}

template <auto Select, auto Field>
constexpr SBuiltInRow flagRow(const char* name) {
  return {name, getField<Select, Field>, setField<Select, Field, BuiltIn_Flag>};
}

template <auto Select, auto Field>
constexpr SBuiltInRow floatRow(const char* name) {
  return {name, getField<Select, Field>, setField<Select, Field, BuiltIn_ToSingle>};
}

template <auto Select, auto Field>
constexpr SBuiltInRow intRow(const char* name) {
  return {name, getField<Select, Field>, setField<Select, Field, BuiltIn_Rounded>};
}

bool getCaption(CInstance*, int32_t, SValue* out) {
  CRoom* room = Room_GetCurrent();
  return BuiltIn_String(out, room ? room->room_caption : nullptr);
}

// A copy of the value's text; a value without text clears the caption.
bool setCaption(CInstance*, int32_t, const SValue* value) {
  CBuiltInText text(value);
  CRoom* room = Room_GetCurrent();
  if (!text.valid || !room) return false;
  room->SetCaption(text.text);
  return true;
}

// A speed below 1 after rounding is refused with a non-fatal error; the speed keeps its value.
bool setSpeed(CInstance*, int32_t, const SValue* value) {
  double x;
  CRoom* room = Room_GetCurrent();
  if (!BuiltIn_Number(value, &x) || !room) return false;
  int32_t speed = BuiltIn_Rounded(x);
  if (speed < 1) {
    Error_ShowRuntime("Trying to set the room speed to a value <= 0.", false);
    return false;
  }
  room->room_speed = speed;
  return true;
}

// The colour's 32 bits read as an unsigned number.
bool getColour(CInstance*, int32_t, SValue* out) {
  CRoom* room = Room_GetCurrent();
  return BuiltIn_Real(out, room ? static_cast<double>(static_cast<uint32_t>(room->background_colour)) : 0.0);
}

// The width or height of the layer's background; 0 when that background does not exist.
template <bool Width>
bool getLayerSize(CInstance*, int32_t arrayIndex, SValue* out) {
  SRoomBackground* layer = layerOf(arrayIndex);
  CBackground* background = layer && Background_Exists(layer->index) ? Background_Get(layer->index) : nullptr;
  if (!background) return BuiltIn_Real(out, 0.0);
  return BuiltIn_Real(out, Width ? background->GetWidth() : background->GetHeight());
}

bool getViewCurrent(CInstance*, int32_t, SValue* out) { return BuiltIn_Real(out, GR_View_GetCurrent()); }

constexpr SBuiltInRow kRoomRows[] = {
    {"room_width", getField<roomOf, &CRoom::room_width>, nullptr},
    {"room_height", getField<roomOf, &CRoom::room_height>, nullptr},
    {"room_caption", getCaption, setCaption},
    {"room_speed", getField<roomOf, &CRoom::room_speed>, setSpeed},
    flagRow<roomOf, &CRoom::room_persistent>("room_persistent"),
    {"background_color", getColour, setField<roomOf, &CRoom::background_colour, BuiltIn_Rounded>},
    flagRow<roomOf, &CRoom::background_showcolour>("background_showcolor"),
    {"background_colour", getColour, setField<roomOf, &CRoom::background_colour, BuiltIn_Rounded>},
    flagRow<roomOf, &CRoom::background_showcolour>("background_showcolour"),
    flagRow<layerOf, &SRoomBackground::visible>("background_visible"),
    flagRow<layerOf, &SRoomBackground::foreground>("background_foreground"),
    intRow<layerOf, &SRoomBackground::index>("background_index"),
    floatRow<layerOf, &SRoomBackground::x>("background_x"),
    floatRow<layerOf, &SRoomBackground::y>("background_y"),
    {"background_width", getLayerSize<true>, nullptr},
    {"background_height", getLayerSize<false>, nullptr},
    flagRow<layerOf, &SRoomBackground::tileHorizontally>("background_htiled"),
    flagRow<layerOf, &SRoomBackground::tileVertically>("background_vtiled"),
    floatRow<layerOf, &SRoomBackground::xscale>("background_xscale"),
    floatRow<layerOf, &SRoomBackground::yscale>("background_yscale"),
    floatRow<layerOf, &SRoomBackground::hspeed>("background_hspeed"),
    floatRow<layerOf, &SRoomBackground::vspeed>("background_vspeed"),
    intRow<layerOf, &SRoomBackground::blend>("background_blend"),
    floatRow<layerOf, &SRoomBackground::alpha>("background_alpha"),
    flagRow<roomOf, &CRoom::view_enabled>("view_enabled"),
    {"view_current", getViewCurrent, nullptr},
    flagRow<viewOf, &SRoomView::visible>("view_visible"),
    intRow<viewOf, &SRoomView::x>("view_xview"),
    intRow<viewOf, &SRoomView::y>("view_yview"),
    intRow<viewOf, &SRoomView::width>("view_wview"),
    intRow<viewOf, &SRoomView::height>("view_hview"),
    intRow<viewOf, &SRoomView::portX>("view_xport"),
    intRow<viewOf, &SRoomView::portY>("view_yport"),
    intRow<viewOf, &SRoomView::portWidth>("view_wport"),
    intRow<viewOf, &SRoomView::portHeight>("view_hport"),
    floatRow<viewOf, &SRoomView::angle>("view_angle"),
    intRow<viewOf, &SRoomView::hborder>("view_hborder"),
    intRow<viewOf, &SRoomView::vborder>("view_vborder"),
    intRow<viewOf, &SRoomView::hspeed>("view_hspeed"),
    intRow<viewOf, &SRoomView::vspeed>("view_vspeed"),
    intRow<viewOf, &SRoomView::object>("view_object"),
    intRow<viewOf, &SRoomView::surface>("view_surface_id"),
};

}  // namespace

std::span<const SBuiltInRow> BuiltIn_RoomRows() { return kRoomRows; }
