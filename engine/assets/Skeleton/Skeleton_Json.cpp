// The JSON skeleton reader over json-c. Each section is read by its own routine; the first problem found
// ends the read with its text.
#include "engine/assets/Skeleton/Skeleton_Json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/Skeleton/Skeleton_Atlas.h"

namespace SkeletonKit {

namespace {

// Turns JSON text into SkeletonData: json-c parses the text into a tree, and Reader walks it,
// copying the values out so that the tree can be released afterwards. Bones, slots, skins and
// animations are read in that order, because later sections refer by name to bones or slots read
// before them and store their indexes. A routine that meets a bad value records it through fail
// and returns false, which its callers pass straight up, and the half-filled data is dropped.
// Region attachments keep pointers into the atlas, so the atlas must outlive the result.
constexpr size_t kMaxItems = 1 << 16;

// Gives up the tree's reference on whichever return ends the read. root stays null when parsing
// gave no tree.
struct JsonOwner {
  json_object* root = nullptr;
  ~JsonOwner() {
    if (root) json_object_put(root);
  }
};

class Reader {
 public:
  Reader(const Atlas& a, SkeletonData& d) : atlas(a), data(d) {}
  bool Read(json_object* root);
  std::string error;

 private:
  // Returns false so that a caller can write "return fail(...)". The first message is kept, as it
  // is the closest to the cause.
  bool fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  bool number(json_object* o, const char* key, float fallback, float* out);
  bool text(json_object* o, const char* key, std::string* out, bool required);
  bool colour(json_object* o, const char* key, Colour* out);
  bool curve(json_object* key, Curve* out);
  bool array(json_object* o, const char* key, json_object** out);
  bool bones(json_object* root);
  bool slots(json_object* root);
  bool skins(json_object* root);
  bool attachment(json_object* o, int32_t slot, const std::string& name, Skin& skin);
  bool animation(const char* name, json_object* o);
  bool timeline(json_object* keys, TimelineKind kind, int32_t target, Animation& anim);

  const Atlas& atlas;
  SkeletonData& data;
};

// A missing key and an explicit null both give the fallback; a value of another type is an error,
// not a reason to fall back. On failure *out is not written.
bool Reader::number(json_object* o, const char* key, float fallback, float* out) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || json_object_is_type(v, json_type_null)) {
    *out = fallback;
    return true;
  }
  // The type is tested first because json_object_get_double would also convert a string such as
  // "12".
  if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
    return fail(std::string("\"") + key + "\" is not a number");
  double d = json_object_get_double(v);
  // The limit lies well below the largest float, about 3.4e38, so the narrowing cast cannot give
  // infinity.
  if (!std::isfinite(d) || std::fabs(d) > 1e30) return fail(std::string("\"") + key + "\" is out of range");
  *out = static_cast<float>(d);
  return true;
}

// A missing key or null clears *out, and is an error only when the text is required. Callers of
// optional texts therefore treat empty as "not given".
bool Reader::text(json_object* o, const char* key, std::string* out, bool required) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || json_object_is_type(v, json_type_null)) {
    out->clear();
    return !required || fail(std::string("missing \"") + key + "\"");
  }
  if (!json_object_is_type(v, json_type_string)) return fail(std::string("\"") + key + "\" is not a string");
  // The explicit length keeps a zero character inside the string from cutting it short.
  out->assign(json_object_get_string(v), static_cast<size_t>(json_object_get_string_len(v)));
  return true;
}

bool Reader::colour(json_object* o, const char* key, Colour* out) {
  std::string hex;
  if (!text(o, key, &hex, false)) return false;
  // An absent colour leaves *out as it was, which is how the callers' default of opaque white
  // survives.
  if (hex.empty()) return true;
  if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return fail("bad colour \"" + hex + "\"");
  float* parts[4] = {&out->r, &out->g, &out->b, &out->a};
  // Two hex digits per channel in the order r, g, b, a: "ff8000ff" gives 1, 128 / 255 = about
  // 0.502, 0 and 1. The digit test above means stoi cannot throw here.
  for (int i = 0; i < 4; ++i) *parts[i] = static_cast<float>(std::stoi(hex.substr(i * 2, 2), nullptr, 16)) / 255.0f;
  return true;
}

bool Reader::curve(json_object* key, Curve* out) {
  json_object* v = nullptr;
  *out = Curve{};
  if (!json_object_object_get_ex(key, "curve", &v) || json_object_is_type(v, json_type_null)) return true;
  if (json_object_is_type(v, json_type_string)) {
    const char* s = json_object_get_string(v);
    // "linear" needs no assignment, since *out was reset to the linear default at the start.
    if (std::strcmp(s, "stepped") == 0) out->kind = CurveKind::Stepped;
    else if (std::strcmp(s, "linear") != 0) return fail(std::string("unknown curve \"") + s + "\"");
    return true;
  }
  if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != 4)
    return fail("a bezier curve needs four numbers");
  float c[4];
  for (size_t i = 0; i < 4; ++i) {
    json_object* n = json_object_array_get_idx(v, i);
    if (!json_object_is_type(n, json_type_double) && !json_object_is_type(n, json_type_int))
      return fail("a bezier curve needs four numbers");
    double d = json_object_get_double(n);
    // The y values may lie outside 0..1, which lets a value overshoot its keys, so they are only
    // bounded here. The x values are clamped below: 1.2 becomes 1.
    if (!std::isfinite(d) || std::fabs(d) > 1e6) return fail("bezier control point out of range");
    c[i] = static_cast<float>(d);
  }
  // The time of the control points stays within the key's span so that time maps to one value.
  *out = {CurveKind::Bezier, std::clamp(c[0], 0.0f, 1.0f), c[1], std::clamp(c[2], 0.0f, 1.0f), c[3]};
  return true;
}

// An absent or null array succeeds with *out null, so callers must take null as zero items. The
// item limit applies to each array by itself.
bool Reader::array(json_object* o, const char* key, json_object** out) {
  *out = nullptr;
  if (!json_object_object_get_ex(o, key, out) || json_object_is_type(*out, json_type_null)) {
    *out = nullptr;
    return true;
  }
  if (!json_object_is_type(*out, json_type_array)) return fail(std::string("\"") + key + "\" is not an array");
  if (json_object_array_length(*out) > kMaxItems) return fail(std::string("too many items in \"") + key + "\"");
  return true;
}

// Bones keep their order in the list, and that position is the index that slots and timelines
// store.
bool Reader::bones(json_object* root) {
  json_object* list;
  if (!array(root, "bones", &list)) return false;
  size_t n = list ? json_object_array_length(list) : 0;
  for (size_t i = 0; i < n; ++i) {
    json_object* o = json_object_array_get_idx(list, i);
    if (!json_object_is_type(o, json_type_object)) return fail("a bone is not an object");
    BoneData b;
    std::string parent;
    if (!text(o, "name", &b.name, true) || !text(o, "parent", &parent, false)) return false;
    if (data.FindBone(b.name) >= 0) return fail("bone defined twice: " + b.name);
    // Only bones already added can be found, so a parent's index is lower than its child's. This
    // rules out cycles and a bone that is its own parent, and lets a pass in index order meet
    // parents first.
    if (!parent.empty() && (b.parent = data.FindBone(parent)) < 0) return fail("parent bone not found: " + parent);
    if (!number(o, "x", 0, &b.x) || !number(o, "y", 0, &b.y) || !number(o, "rotation", 0, &b.rotation) ||
        !number(o, "scaleX", 1, &b.scaleX) || !number(o, "scaleY", 1, &b.scaleY) || !number(o, "length", 0, &b.length))
      return false;
    data.bones.push_back(b);
  }
  return true;
}

// Needs the bones in place to turn the bone name into an index. The setup attachment's name is
// stored unchecked, since the skins have not been read yet.
bool Reader::slots(json_object* root) {
  json_object* list;
  if (!array(root, "slots", &list)) return false;
  size_t n = list ? json_object_array_length(list) : 0;
  for (size_t i = 0; i < n; ++i) {
    json_object* o = json_object_array_get_idx(list, i);
    if (!json_object_is_type(o, json_type_object)) return fail("a slot is not an object");
    SlotData s;
    std::string bone;
    if (!text(o, "name", &s.name, true) || !text(o, "bone", &bone, true) || !colour(o, "color", &s.colour) ||
        !text(o, "attachment", &s.attachment, false))
      return false;
    if (data.FindSlot(s.name) >= 0) return fail("slot defined twice: " + s.name);
    if ((s.bone = data.FindBone(bone)) < 0) return fail("slot bone not found: " + bone);
    data.slots.push_back(s);
  }
  return true;
}

// Builds one attachment and hands its ownership to the skin under the slot and name. The name is
// the key in the skin; the "name" field inside the object can choose a different atlas region.
bool Reader::attachment(json_object* o, int32_t slot, const std::string& name, Skin& skin) {
  if (!json_object_is_type(o, json_type_object)) return fail("attachment is not an object: " + name);
  std::string type;
  if (!text(o, "type", &type, false)) return false;
  if (type.empty() || type == "region") {
    auto a = std::make_unique<RegionAttachment>();
    std::string region;
    if (!text(o, "name", &region, false)) return false;
    if (region.empty()) region = name;
    // The fallback of -1 marks a size that was not given, so an explicit 0 stays 0.
    if (!number(o, "x", 0, &a->x) || !number(o, "y", 0, &a->y) || !number(o, "rotation", 0, &a->rotation) ||
        !number(o, "scaleX", 1, &a->scaleX) || !number(o, "scaleY", 1, &a->scaleY) ||
        !number(o, "width", -1, &a->width) || !number(o, "height", -1, &a->height))
      return false;
    // The attachment borrows this pointer from the atlas. An unknown region fails the whole read,
    // so a stored region attachment has a region.
    if (!(a->region = atlas.FindRegion(region))) return fail("region not found in atlas: " + region);
    // Without a size the attachment takes the region's untrimmed size.
    if (a->width < 0) a->width = static_cast<float>(a->region->originalWidth);
    if (a->height < 0) a->height = static_cast<float>(a->region->originalHeight);
    a->name = name;
    // Must come after the region and the size are set, because the corners and texture coordinates
    // are computed from both.
    a->UpdateOffset();
    skin.Add(slot, name, std::move(a));
    return true;
  }
  if (type == "boundingbox") {
    auto a = std::make_unique<BoundingBoxAttachment>();
    json_object* list;
    if (!array(o, "vertices", &list)) return false;
    size_t n = list ? json_object_array_length(list) : 0;
    // Three points take 6 numbers. 7 numbers are refused too, as the last x would have no y.
    if (n < 6 || n % 2) return fail("a bounding box needs pairs of numbers for 3 points or more: " + name);
    for (size_t i = 0; i < n; ++i) {
      json_object* v = json_object_array_get_idx(list, i);
      // Converted before the type is known, but the result is stored only after the tests below
      // have accepted both type and value.
      double d = json_object_get_double(v);
      if ((!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int)) ||
          !std::isfinite(d) || std::fabs(d) > 1e30)
        return fail("bad bounding box vertex: " + name);
      a->vertices.push_back(static_cast<float>(d));
    }
    a->name = name;
    skin.Add(slot, name, std::move(a));
    return true;
  }
  return fail("unknown attachment type: " + type);
}

// Walks three nested levels: skin name, slot name, attachment name. The slots must have been read,
// as each slot name is turned into an index here.
bool Reader::skins(json_object* root) {
  json_object* all = nullptr;
  if (!json_object_object_get_ex(root, "skins", &all) || json_object_is_type(all, json_type_null)) return true;
  if (!json_object_is_type(all, json_type_object)) return fail("\"skins\" is not an object");
  json_object_object_foreach(all, skinName, slotsOf) {
    if (!json_object_is_type(slotsOf, json_type_object)) return fail(std::string("skin is not an object: ") + skinName);
    auto skin = std::make_unique<Skin>();
    skin->name = skinName;
    json_object_object_foreach(slotsOf, slotName, attachments) {
      int32_t slot = data.FindSlot(slotName);
      if (slot < 0) return fail(std::string("skin slot not found: ") + slotName);
      if (!json_object_is_type(attachments, json_type_object)) return fail("skin slot is not an object");
      json_object_object_foreach(attachments, name, a) {
        if (!attachment(a, slot, name, *skin)) return false;
      }
    }
    // A plain pointer to the skin that data.skins owns. Moving the unique_ptr on the next line
    // does not move the skin itself, so the pointer stays good.
    if (skin->name == "default") data.defaultSkin = skin.get();
    data.skins.push_back(std::move(skin));
  }
  return true;
}

// Reads the keys into parallel arrays: times and curves get one entry per key, and values gets as
// many numbers per key as Timeline::Width gives for the kind. Attachment keys fill names instead.
// The timeline joins the animation only after its last key has been read.
bool Reader::timeline(json_object* keys, TimelineKind kind, int32_t target, Animation& anim) {
  if (!json_object_is_type(keys, json_type_array)) return fail("a timeline is not an array");
  size_t n = json_object_array_length(keys);
  if (n > kMaxItems) return fail("too many keys");
  Timeline t;
  t.kind = kind;
  t.target = target;
  for (size_t i = 0; i < n; ++i) {
    json_object* k = json_object_array_get_idx(keys, i);
    if (!json_object_is_type(k, json_type_object)) return fail("a key is not an object");
    float time;
    Curve c;
    if (!number(k, "time", 0, &time) || !curve(k, &c)) return false;
    // Times start at 0 or later and never go back: 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 is
    // refused.
    if (time < 0 || (!t.times.empty() && time < t.times.back())) return fail("key times must ascend from 0");
    t.times.push_back(time);
    t.curves.push_back(c);
    float a = 0, b = 0;
    switch (kind) {
      case TimelineKind::Rotate:
        if (!number(k, "angle", 0, &a)) return false;
        t.values.push_back(a);
        break;
      case TimelineKind::Translate:
      case TimelineKind::Scale: {
        // Missing parts must change nothing: scale multiplies the setup pose, so its neutral value
        // is 1, while translate adds, so its is 0.
        float fallback = kind == TimelineKind::Scale ? 1.0f : 0.0f;
        if (!number(k, "x", fallback, &a) || !number(k, "y", fallback, &b)) return false;
        t.values.insert(t.values.end(), {a, b});
        break;
      }
      case TimelineKind::Colour: {
        // Starts as opaque white, which is what a key without "color" stores.
        Colour col;
        if (!colour(k, "color", &col)) return false;
        t.values.insert(t.values.end(), {col.r, col.g, col.b, col.a});
        break;
      }
      case TimelineKind::Attachment: {
        std::string name;
        if (!text(k, "name", &name, false)) return false;
        t.names.push_back(name);
        break;
      }
    }
  }
  // A timeline without keys is dropped without an error, so a stored timeline has at least one
  // key.
  if (t.times.empty()) return true;
  // The duration is the latest last key of the timelines: with ends at 0.8 and 1.2 it is 1.2. It
  // stays 0 for an animation without keys.
  anim.duration = std::max(anim.duration, t.times.back());
  anim.timelines.push_back(std::move(t));
  return true;
}

// Reads the bone timelines, then the slot timelines, each group being optional. The bone or slot
// name becomes the index stored as the timeline's target, whose meaning then depends on the
// timeline's kind.
bool Reader::animation(const char* name, json_object* o) {
  if (!json_object_is_type(o, json_type_object)) return fail(std::string("animation is not an object: ") + name);
  auto anim = std::make_unique<Animation>();
  anim->name = name;
  json_object* group = nullptr;
  if (json_object_object_get_ex(o, "bones", &group) && !json_object_is_type(group, json_type_null)) {
    if (!json_object_is_type(group, json_type_object)) return fail("animation bones are not an object");
    json_object_object_foreach(group, boneName, lines) {
      int32_t bone = data.FindBone(boneName);
      if (bone < 0) return fail(std::string("animation bone not found: ") + boneName);
      if (!json_object_is_type(lines, json_type_object)) return fail("bone timelines are not an object");
      json_object_object_foreach(lines, kindName, keys) {
        // The kind is settled before the keys are read, since it decides which fields timeline
        // looks for. An unknown name fails the read instead of being skipped.
        TimelineKind kind;
        if (std::strcmp(kindName, "rotate") == 0) kind = TimelineKind::Rotate;
        else if (std::strcmp(kindName, "translate") == 0) kind = TimelineKind::Translate;
        else if (std::strcmp(kindName, "scale") == 0) kind = TimelineKind::Scale;
        else return fail(std::string("unknown bone timeline: ") + kindName);
        if (!timeline(keys, kind, bone, *anim)) return false;
      }
    }
  }
  if (json_object_object_get_ex(o, "slots", &group) && !json_object_is_type(group, json_type_null)) {
    if (!json_object_is_type(group, json_type_object)) return fail("animation slots are not an object");
    json_object_object_foreach(group, slotName, lines) {
      int32_t slot = data.FindSlot(slotName);
      if (slot < 0) return fail(std::string("animation slot not found: ") + slotName);
      if (!json_object_is_type(lines, json_type_object)) return fail("slot timelines are not an object");
      json_object_object_foreach(lines, kindName, keys) {
        TimelineKind kind;
        if (std::strcmp(kindName, "attachment") == 0) kind = TimelineKind::Attachment;
        else if (std::strcmp(kindName, "color") == 0) kind = TimelineKind::Colour;
        else return fail(std::string("unknown slot timeline: ") + kindName);
        if (!timeline(keys, kind, slot, *anim)) return false;
      }
    }
  }
  // Added only when complete. An animation without timelines is still kept and can be found by
  // name.
  data.animations.push_back(std::move(anim));
  return true;
}

bool Reader::Read(json_object* root) {
  if (!json_object_is_type(root, json_type_object)) return fail("the skeleton is not a JSON object");
  // The order matters: slots look up bones, and skins look up slots. The || stops at the first
  // section that fails.
  if (!bones(root) || !slots(root) || !skins(root)) return false;
  json_object* all = nullptr;
  if (json_object_object_get_ex(root, "animations", &all) && !json_object_is_type(all, json_type_null)) {
    if (!json_object_is_type(all, json_type_object)) return fail("\"animations\" is not an object");
    json_object_object_foreach(all, name, anim) {
      if (data.FindAnimation(name)) return fail(std::string("animation defined twice: ") + name);
      if (!animation(name, anim)) return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, size_t length, const Atlas& atlas,
                                               std::string* error) {
  // The upper limit is there because json-c takes the length as an int, to which it is cast below.
  if (!text || length == 0 || length > 0x7FFFFFFF) {
    if (error) *error = "empty skeleton text";
    return nullptr;
  }
  JsonOwner json;
  json_tokener* tok = json_tokener_new();
  if (!tok) return nullptr;
  json.root = json_tokener_parse_ex(tok, text, static_cast<int>(length));
  // The status is read before the tokener holding it is freed. The tree does not belong to the
  // tokener and lives on in json.
  json_tokener_error err = json_tokener_get_error(tok);
  json_tokener_free(tok);
  // Text that stops in the middle, such as an unclosed object, gives no tree and a status other
  // than success, so it is refused here.
  if (!json.root || err != json_tokener_success) {
    if (error) *error = std::string("bad JSON: ") + json_tokener_error_desc(err);
    return nullptr;
  }
  auto data = std::make_unique<SkeletonData>();
  Reader reader(atlas, *data);
  // On failure the message is copied out, and data is destroyed together with whatever was read so
  // far.
  if (!reader.Read(json.root)) {
    if (error) *error = reader.error;
    return nullptr;
  }
  return data;
}

}  // namespace SkeletonKit
