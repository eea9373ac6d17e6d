// The resource arrays of the JSON description.
#include <cstring>

#include "tools/DataFile/DataFileJson_Internal.h"

namespace {

// Reads an array whose elements are objects (read by `read`) or null (an empty slot).
template <class T, class Read>
void readSlots(JsonReader& r, JsonObject& top, const char* key, std::vector<std::optional<T>>* slots, Read read) {
  // The slot is appended before the element is looked at, so a null still uses up an index and
  // later resources keep theirs: [a, null, b] fills slots 0 and 2 and leaves slot 1 without a
  // value.
  top.Array(key, [&](json_object* e, const std::string& where) {
    slots->emplace_back();
    if (json_object_is_type(e, json_type_null)) return;
    JsonObject o(r, e, where);
    T item;
    read(o, item);
    // Finish judges by the keys asked for so far, so it has to come after read; called earlier it
    // would report valid keys as unknown.
    o.Finish();
    slots->back() = std::move(item);
  });
}

void readImage(JsonReader& r, JsonObject& o, const char* key, ImageDesc* image) {
  std::string path;
  o.String(key, &path);
  // Path is applied only to a name that was given, so an absent or empty key leaves image->path as
  // it was.
  if (!path.empty()) image->path = r.Path(path);
}

void readSprite(JsonReader& r, JsonObject& o, SpriteDesc& s) {
  o.String("name", &s.name);
  o.Array("frames", [&](json_object* e, const std::string& where) {
    // json-c returns a null pointer as the string of a JSON null, and the JSON text for other
    // non-string values. Without this check a null would construct a std::string from nullptr, and
    // the number 12 would pass as a file called "12".
    if (!json_object_is_type(e, json_type_string)) return r.Fail(where, "must be a PNG file name");
    s.frames.push_back(ImageDesc{r.Path(json_object_get_string(e)), 0, 0, {}});
  });
  std::string vector;
  o.String("vector", &vector);
  // IsVector and IsSkeleton decide by whether these strings are empty, so a path is stored only
  // when the key gave a name. A path built from an empty name could turn an ordinary sprite into a
  // vector or skeleton one.
  if (!vector.empty()) s.vector = r.Path(vector);
  std::string skeleton;
  o.String("skeleton", &skeleton);
  if (!skeleton.empty()) s.skeleton = r.Path(skeleton);
  o.Int("xOrigin", &s.xOrigin);
  o.Int("yOrigin", &s.yOrigin);
  o.Bool("transparent", &s.transparent);
  o.Bool("smooth", &s.smooth);
  o.Bool("preload", &s.preload);
  o.Int("bboxMode", &s.bboxMode);
  // Counts elements across the callback's calls. [0, 0, 31, 15] sets left 0, top 0, right 31 and
  // bottom 15; a fifth element finds n at 4, so nothing is written past the array, and raising n
  // to 5 then triggers the error. With fewer than four elements the remaining sides stay 0.
  size_t n = 0;
  o.Array("bbox", [&](json_object* e, const std::string& where) {
    int64_t v = 0;
    if (n < 4 && JsonValue_Int(r, e, where, INT32_MIN, INT32_MAX, &v)) s.bbox[n] = static_cast<int32_t>(v);
    if (++n > 4) r.Fail(where, "bbox holds left, top, right and bottom");
  });
  o.Bool("precise", &s.precise);
  // The field has three states, so the key's presence is tested first: a missing key must leave
  // s.trim unset, which defers to the game's trimSprites, while an explicit false has to be stored
  // as false.
  if (o.Has("trim")) {
    bool trim = true;
    o.Bool("trim", &trim);
    s.trim = trim;
  }
}

void readFont(JsonReader& r, JsonObject& o, FontDesc& f) {
  o.String("name", &f.name);
  std::string file;
  o.String("file", &file);
  f.path = r.Path(file);
  o.String("faceName", &f.faceName);
  o.Int("size", &f.size);
  o.Bool("bold", &f.bold);
  o.Bool("italic", &f.italic);
  o.Int("first", &f.first);
  o.Int("last", &f.last);
  o.Int("charset", &f.charset);
  o.Int("antiAlias", &f.antiAlias);
  o.Float("xScale", &f.xScale);
  o.Float("yScale", &f.yScale);
}

void readSound(JsonReader& r, JsonObject& o, SoundDesc& s) {
  o.String("name", &s.name);
  std::string file;
  o.String("file", &file);
  // The path stays empty when no file is named, because an empty path without data means that the
  // sound gets no AUDO entry.
  if (!file.empty()) s.path = r.Path(file);
  o.String("extension", &s.extension);
  o.String("fileName", &s.fileName);
  o.Int("kind", &s.kind);
  o.UInt("effects", &s.effects);
  o.Float("volume", &s.volume);
  o.Float("pan", &s.pan);
  o.Bool("preload", &s.preload);
}

void readPath(JsonReader& r, JsonObject& o, PathDesc& p) {
  o.String("name", &p.name);
  o.Int("kind", &p.kind);
  o.Bool("closed", &p.closed);
  o.Int("precision", &p.precision);
  o.Array("points", [&](json_object* e, const std::string& where) {
    // Anything that is not an array counts as length 0, so a wrong type and a wrong length end in
    // the same error, and the array calls below only ever see an array.
    size_t n = json_object_is_type(e, json_type_array) ? json_object_array_length(e) : 0;
    if (n != 2 && n != 3) return r.Fail(where, "a point is [x, y] or [x, y, speed]");
    PathPointDesc pt;
    // Maps element positions to fields. [10, 20] sets x and y and leaves speed at its default of
    // 100, while [10, 20, 50] sets speed to 50 as well.
    float* fields[] = {&pt.x, &pt.y, &pt.speed};
    for (size_t i = 0; i < n; ++i)
      JsonValue_Float(r, json_object_array_get_idx(e, i), where + "[" + std::to_string(i) + "]", fields[i]);
    p.points.push_back(pt);
  });
}

void readShader(JsonReader& r, JsonObject& o, ShaderDesc& s) {
  o.String("name", &s.name);
  o.UInt("kind", &s.kind);
  // Index of the next source text. The ninth element arrives with n at 8, skips the write and
  // fails the count, so s.sources is never indexed out of range.
  size_t n = 0;
  o.Array("sources", [&](json_object* e, const std::string& where) {
    if (n < s.sources.size()) JsonValue_Text(r, e, where, &s.sources[n]);
    if (++n > s.sources.size()) r.Fail(where, "a shader has 8 source texts");
  });
  // Shorthand for items 4 and 5, the HLSL pair. Both are read after "sources", so a text given
  // here replaces the one from the array, and an absent key keeps it.
  o.Text("vertex", &s.sources[4]);
  o.Text("fragment", &s.sources[5]);
  o.Array("attributes", [&](json_object* e, const std::string& where) {
    // The entry is appended first so that the text can be read straight into it.
    s.attributes.emplace_back();
    JsonValue_Text(r, e, where, &s.attributes.back());
  });
}

void readTimeline(JsonReader& r, JsonObject& o, TimelineDesc& t) {
  o.String("name", &t.name);
  o.Array("moments", [&](json_object* e, const std::string& where) {
    // Each moment is an object of its own with its own record of used keys, so it needs its own
    // Finish. Moments keep the order of the array; they are not sorted by time here.
    JsonObject m(r, e, where);
    MomentDesc moment;
    m.Int("time", &moment.time);
    m.Code("code", &moment.code);
    m.Finish();
    t.moments.push_back(moment);
  });
}

// Returns the position of the name in the table, which is the event type number: "create" gives 0,
// "collision" 4 and "keyrelease" 10. The match is exact, including case, and -1 means unknown.
// Reordering the table would change the types written, and the loop bound has to match its length.
int32_t eventTypeByName(const std::string& name) {
  static const char* const names[] = {"create", "destroy", "alarm", "step",     "collision", "keyboard",
                                      "mouse",  "other",   "draw",  "keypress", "keyrelease"};
  for (int32_t i = 0; i < 11; ++i) {
    if (name == names[i]) return i;
  }
  return -1;
}

void readEvent(JsonReader& r, json_object* e, const std::string& where, ObjectDesc& obj) {
  JsonObject o(r, e, where);
  EventDesc ev;
  // The type may be a name or a number, so the raw value is fetched and its JSON type picks the
  // branch. An absent key leaves ev.type at 0, the same as "create". Type 11 has no name in the
  // table and can only be given as a number.
  json_object* type = o.Get("type");
  if (type && json_object_is_type(type, json_type_string)) {
    ev.type = eventTypeByName(json_object_get_string(type));
    if (ev.type < 0) r.Fail(where + ".type", std::string("unknown event type \"") + json_object_get_string(type) + "\"");
  } else if (type) {
    int64_t t = 0;
    if (JsonValue_Int(r, type, where + ".type", 0, 11, &t)) ev.type = static_cast<int32_t>(t);
  }
  // For a collision (type 4) the number is the index of the other object, so it may also be given
  // as that object's name. This is why the type has to be settled before "number" is read,
  // whatever the order of the keys in the text.
  if (ev.type == 4)
    o.Ref("number", JsonKind::Object, &ev.number);
  else
    o.Int("number", &ev.number);
  o.Code("code", &ev.code);
  o.Finish();
  obj.events.push_back(ev);
}

void readPhysics(JsonReader& r, json_object* v, const std::string& where, ObjectPhysicsDesc& p) {
  JsonObject o(r, v, where);
  o.Bool("uses", &p.uses);
  o.Bool("sensor", &p.sensor);
  o.Int("shape", &p.shape);
  o.Float("density", &p.density);
  o.Float("restitution", &p.restitution);
  o.Int("group", &p.group);
  o.Float("linearDamping", &p.linearDamping);
  o.Float("angularDamping", &p.angularDamping);
  o.Float("friction", &p.friction);
  o.Bool("awake", &p.awake);
  o.Bool("kinematic", &p.kinematic);
  o.Array("points", [&](json_object* e, const std::string& pw) {
    // The type is tested before the length, since the length call is meant for arrays. Unlike path
    // points, these take exactly two numbers.
    if (!json_object_is_type(e, json_type_array) || json_object_array_length(e) != 2)
      return r.Fail(pw, "a point is [x, y]");
    std::array<float, 2> pt{};
    JsonValue_Float(r, json_object_array_get_idx(e, 0), pw + "[0]", &pt[0]);
    JsonValue_Float(r, json_object_array_get_idx(e, 1), pw + "[1]", &pt[1]);
    p.points.push_back(pt);
  });
  o.Finish();
}

void readObject(JsonReader& r, JsonObject& o, ObjectDesc& obj) {
  o.String("name", &obj.name);
  o.Ref("sprite", JsonKind::Sprite, &obj.sprite);
  o.Bool("visible", &obj.visible);
  o.Bool("solid", &obj.solid);
  o.Int("depth", &obj.depth);
  o.Bool("persistent", &obj.persistent);
  o.Ref("parent", JsonKind::Object, &obj.parent);
  o.Ref("mask", JsonKind::Sprite, &obj.mask);
  // Without a "physics" key the struct's defaults stand, with uses false. The longer location
  // passed on makes errors inside the nested object name their place.
  if (json_object* p = o.Get("physics")) readPhysics(r, p, o.Where() + ".physics", obj.physics);
  // Events are appended in array order, which the writer keeps among events of the same type.
  o.Array("events", [&](json_object* e, const std::string& where) { readEvent(r, e, where, obj); });
}

void readRoomBackground(JsonReader& r, json_object* e, const std::string& where, RoomDesc& room) {
  JsonObject o(r, e, where);
  RoomBackgroundDesc b;
  o.Bool("visible", &b.visible);
  o.Bool("foreground", &b.foreground);
  o.Ref("background", JsonKind::Background, &b.background);
  o.Int("x", &b.x);
  o.Int("y", &b.y);
  o.Bool("tileHorizontally", &b.tileHorizontally);
  o.Bool("tileVertically", &b.tileVertically);
  o.Int("hspeed", &b.hspeed);
  o.Int("vspeed", &b.vspeed);
  o.Bool("stretch", &b.stretch);
  o.Finish();
  room.backgrounds.push_back(b);
}

void readRoomView(JsonReader& r, json_object* e, const std::string& where, RoomDesc& room) {
  JsonObject o(r, e, where);
  // Starts from the defaults, so {"visible": true} alone gives a view and a port of 640 by 480 at
  // 0, 0 with object -1.
  RoomViewDesc v;
  o.Bool("visible", &v.visible);
  o.Int("x", &v.x);
  o.Int("y", &v.y);
  o.Int("width", &v.width);
  o.Int("height", &v.height);
  o.Int("portX", &v.portX);
  o.Int("portY", &v.portY);
  o.Int("portWidth", &v.portWidth);
  o.Int("portHeight", &v.portHeight);
  o.Int("hborder", &v.hborder);
  o.Int("vborder", &v.vborder);
  o.Int("hspeed", &v.hspeed);
  o.Int("vspeed", &v.vspeed);
  o.Ref("object", JsonKind::Object, &v.object);
  o.Finish();
  room.views.push_back(v);
}

void readInstance(JsonReader& r, json_object* e, const std::string& where, RoomDesc& room) {
  JsonObject o(r, e, where);
  InstanceDesc d;
  o.Int("x", &d.x);
  o.Int("y", &d.y);
  o.Ref("object", JsonKind::Object, &d.object);
  // Left out, the id stays -1, which asks the writer for the next instance id; tiles work the same
  // way with their own ids.
  o.Int("id", &d.id);
  o.Code("creationCode", &d.creationCode);
  o.Float("xScale", &d.xScale);
  o.Float("yScale", &d.yScale);
  o.UInt("colour", &d.colour);
  o.Float("alpha", &d.alpha);
  o.Float("rotation", &d.rotation);
  o.Finish();
  room.instances.push_back(d);
}

void readTile(JsonReader& r, json_object* e, const std::string& where, RoomDesc& room) {
  JsonObject o(r, e, where);
  TileDesc t;
  o.Int("x", &t.x);
  o.Int("y", &t.y);
  o.Ref("background", JsonKind::Background, &t.background);
  o.Int("left", &t.left);
  o.Int("top", &t.top);
  o.Int("width", &t.width);
  o.Int("height", &t.height);
  o.Int("depth", &t.depth);
  o.Int("id", &t.id);
  o.Float("xScale", &t.xScale);
  o.Float("yScale", &t.yScale);
  o.UInt("colour", &t.colour);
  o.Float("alpha", &t.alpha);
  o.Finish();
  room.tiles.push_back(t);
}

void readRoom(JsonReader& r, JsonObject& o, RoomDesc& room) {
  o.String("name", &room.name);
  o.String("caption", &room.caption);
  o.Int("width", &room.width);
  o.Int("height", &room.height);
  o.Int("speed", &room.speed);
  o.Bool("persistent", &room.persistent);
  o.UInt("colour", &room.colour);
  o.Bool("showColour", &room.showColour);
  o.Code("creationCode", &room.creationCode);
  o.Bool("enableViews", &room.enableViews);
  o.Bool("clearViewBackground", &room.clearViewBackground);
  o.Bool("clearDisplay", &room.clearDisplay);
  // The four arrays are read in this fixed order, whatever the order of their keys in the text.
  // Each element reader builds a fresh struct, finishes its own object and appends to the room, so
  // array order is kept.
  o.Array("backgrounds", [&](json_object* e, const std::string& w) { readRoomBackground(r, e, w, room); });
  o.Array("views", [&](json_object* e, const std::string& w) { readRoomView(r, e, w, room); });
  o.Array("instances", [&](json_object* e, const std::string& w) { readInstance(r, e, w, room); });
  o.Array("tiles", [&](json_object* e, const std::string& w) { readTile(r, e, w, room); });
  o.Bool("usesPhysics", &room.usesPhysics);
  o.Float("gravityX", &room.gravityX);
  o.Float("gravityY", &room.gravityY);
  o.Float("pixelsToMetres", &room.pixelsToMetres);
}

}  // namespace

// Fills ten vectors of g by appending, so array positions equal resource indices only if those
// vectors start empty. The order of the calls does not affect the result for a valid description;
// it decides which error is reported when several kinds contain one, since the first error wins.
// top is not finished here, so its other keys are left for the caller to read and check.
void DataFileJson_ReadResources(JsonReader& r, JsonObject& top, GameDescription* g) {
  readSlots(r, top, "sounds", &g->sounds, [&](JsonObject& o, SoundDesc& s) { readSound(r, o, s); });
  readSlots(r, top, "sprites", &g->sprites, [&](JsonObject& o, SpriteDesc& s) { readSprite(r, o, s); });
  readSlots(r, top, "backgrounds", &g->backgrounds, [&](JsonObject& o, BackgroundDesc& b) {
    o.String("name", &b.name);
    readImage(r, o, "image", &b.image);
    o.Bool("transparent", &b.transparent);
    o.Bool("smooth", &b.smooth);
    o.Bool("preload", &b.preload);
  });
  readSlots(r, top, "paths", &g->paths, [&](JsonObject& o, PathDesc& p) { readPath(r, o, p); });
  readSlots(r, top, "scripts", &g->scripts, [&](JsonObject& o, ScriptDesc& s) {
    o.String("name", &s.name);
    o.Code("code", &s.code);
  });
  readSlots(r, top, "shaders", &g->shaders, [&](JsonObject& o, ShaderDesc& s) { readShader(r, o, s); });
  readSlots(r, top, "fonts", &g->fonts, [&](JsonObject& o, FontDesc& f) { readFont(r, o, f); });
  readSlots(r, top, "timelines", &g->timelines, [&](JsonObject& o, TimelineDesc& t) { readTimeline(r, o, t); });
  readSlots(r, top, "objects", &g->objects, [&](JsonObject& o, ObjectDesc& obj) { readObject(r, o, obj); });
  readSlots(r, top, "rooms", &g->rooms, [&](JsonObject& o, RoomDesc& room) { readRoom(r, o, room); });
}
