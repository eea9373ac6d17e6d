/*
 * Reads a JSON description into a GameDescription. After the syntax check a first pass records the
 * index of each named resource, so that the second pass can resolve names to resources that stand
 * later in the text. The second pass wraps each JSON object in a JsonObject, whose getters check
 * types and ranges, leave a field alone when its key is absent and remember which keys were asked
 * for; Finish then rejects the others. The shared JsonReader carries the name tables, code mode,
 * base directory and error. Once it holds an error, the getters return nothing and the rest of the
 * pass runs through without reading.
 */
#include "tools/DataFile/DataFileJson.h"

#include <cstring>
#include <memory>

#include "tools/DataFile/DataFileJson_Internal.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

// Indexed by the number of the kind, so the words must stay in the order of the JsonKind
// enumerators.
const char* typeName(JsonKind kind) {
  static const char* const names[] = {"sprite", "background", "font",   "sound", "path",      "script",
                                      "shader", "time line",  "object", "room",  "code entry"};
  return names[static_cast<int>(kind)];
}

struct TokenerCloser {
  void operator()(json_tokener* t) const { json_tokener_free(t); }
};
// Drops the reference to the root, which frees the whole tree. Objects fetched from it are
// borrowed and must not be released or used afterwards.
struct ObjectCloser {
  void operator()(json_object* o) const { json_object_put(o); }
};

// The first pass: the index of every named resource, for fields that name one.
void collectNames(JsonReader& r, json_object* root) {
  static const std::pair<const char*, JsonKind> arrays[] = {
      {"sprites", JsonKind::Sprite}, {"backgrounds", JsonKind::Background}, {"fonts", JsonKind::Font},
      {"sounds", JsonKind::Sound},   {"paths", JsonKind::Path},             {"scripts", JsonKind::Script},
      {"shaders", JsonKind::Shader}, {"timelines", JsonKind::Timeline},     {"objects", JsonKind::Object},
      {"rooms", JsonKind::Room},     {"codeEntries", JsonKind::CodeEntry}};
  for (const auto& [key, kind] : arrays) {
    json_object* arr = nullptr;
    // A missing key or a value that is no array is passed over without an error; this pass only
    // gathers names.
    if (!json_object_object_get_ex(root, key, &arr) || !json_object_is_type(arr, json_type_array)) continue;
    for (size_t i = 0; i < json_object_array_length(arr); ++i) {
      json_object* item = json_object_array_get_idx(arr, i);
      json_object* name = nullptr;
      if (json_object_is_type(item, json_type_object) && json_object_object_get_ex(item, "name", &name) &&
          json_object_is_type(name, json_type_string))
        r.names[static_cast<int>(kind)].emplace(json_object_get_string(name), static_cast<int32_t>(i));
    }
  }
}

// The pattern of the object readers: one getter call for each allowed key, then Finish. A new
// field needs its getter before Finish, or its key is refused as unknown.
void readHeader(JsonReader& r, json_object* v, HeaderDesc* h) {
  JsonObject o(r, v, "header");
  o.String("tag", &h->tag);
  o.Byte("debugDisabled", &h->debugDisabled);
  o.Byte("formatVersion", &h->formatVersion);
  o.String("fileName", &h->fileName);
  o.String("configName", &h->configName);
  o.String("displayName", &h->displayName);
  o.Int("lastInstanceId", &h->lastInstanceId);
  o.Int("lastTileId", &h->lastTileId);
  o.Int("gameId", &h->gameId);
  o.Int("windowWidth", &h->windowWidth);
  o.Int("windowHeight", &h->windowHeight);
  o.UInt("infoFlags", &h->infoFlags);
  o.U64("gamepadOptions", &h->gamepadOptions);
  o.UInt("steamAppId", &h->steamAppId);
  o.Finish();
}

void readOptions(JsonReader& r, json_object* v, OptionsDesc* d) {
  JsonObject o(r, v, "options");
  o.Bool("fullScreen", &d->fullScreen);
  o.Bool("newAudio", &d->newAudio);
  o.Bool("showCursor", &d->showCursor);
  o.UInt("windowColour", &d->windowColour);
  o.Bool("changeDisplayMode", &d->changeDisplayMode);
  o.Int("colourDepth", &d->colourDepth);
  o.Int("resolution", &d->resolution);
  o.Int("frequency", &d->frequency);
  o.Bool("fullScreenKey", &d->fullScreenKey);
  o.Bool("freezeWhenInactive", &d->freezeWhenInactive);
  o.Bool("abortOnAllErrors", &d->abortOnAllErrors);
  o.Bool("uninitialisedVariablesAreErrors", &d->uninitialisedVariablesAreErrors);
  // The callback gets each element along with its location, such as options.constants[2], which
  // the nested reader uses in its own messages.
  o.Array("constants", [&](json_object* e, const std::string& where) {
    JsonObject c(r, e, where);
    ConstantDesc constant;
    c.String("name", &constant.name);
    c.String("value", &constant.value);
    c.Finish();
    d->constants.push_back(constant);
  });
  o.Finish();
}

// Serves both variables and functions, which share one layout: a name and the places in code
// entries where it occurs. The code field may be an entry's name or its index.
void readReferences(JsonReader& r, JsonObject& top, const char* key, std::vector<ReferenceDesc>* out) {
  top.Array(key, [&](json_object* e, const std::string& where) {
    JsonObject o(r, e, where);
    ReferenceDesc ref;
    o.String("name", &ref.name);
    o.Array("occurrences", [&](json_object* oe, const std::string& ow) {
      JsonObject occ(r, oe, ow);
      OccurrenceDesc d;
      occ.Ref("code", JsonKind::CodeEntry, &d.code);
      occ.UInt("offset", &d.offset);
      occ.Finish();
      ref.occurrences.push_back(d);
    });
    o.Finish();
    out->push_back(ref);
  });
}

// Must run before any field that holds code is read, because JsonValue_Code chooses the accepted
// form by r.codeMode. Without the key the reader's initial mode stays.
void readCode(JsonReader& r, JsonObject& top, GameDescription* g) {
  if (top.Has("codeMode")) {
    std::string mode;
    top.String("codeMode", &mode);
    if (mode == "index")
      r.codeMode = CodeMode::Index;
    else if (mode != "text")
      r.Fail("codeMode", "must be \"text\" or \"index\"");
  }
  g->codeMode = r.codeMode;
  top.Array("strings", [&](json_object* e, const std::string& where) {
    g->strings.emplace_back();
    JsonValue_Text(r, e, where, &g->strings.back());
  });
  top.Array("codeEntries", [&](json_object* e, const std::string& where) {
    JsonObject o(r, e, where);
    CodeEntryDesc entry;
    o.String("name", &entry.name);
    o.Array("words", [&](json_object* we, const std::string& ww) {
      int64_t word = 0;
      // The range covers both signed and unsigned spellings of a 32-bit word: -1 and 4294967295
      // are stored as the same bits.
      if (JsonValue_Int(r, we, ww, INT32_MIN, UINT32_MAX, &word)) entry.words.push_back(static_cast<uint32_t>(word));
    });
    o.Finish();
    g->codeEntries.push_back(entry);
  });
  readReferences(r, top, "variables", &g->variables);
  readReferences(r, top, "functions", &g->functions);
}

void readExtensionFile(JsonReader& r, json_object* v, const std::string& where, ExtensionFileDesc* f) {
  JsonObject o(r, v, where);
  o.String("fileName", &f->fileName);
  o.String("finalFunction", &f->finalFunction);
  o.String("initFunction", &f->initFunction);
  o.Int("kind", &f->kind);
  o.Array("functions", [&](json_object* e, const std::string& fw) {
    JsonObject fo(r, e, fw);
    ExtensionFunctionDesc fn;
    fo.String("name", &fn.name);
    fo.Int("id", &fn.id);
    fo.Int("callKind", &fn.callKind);
    fo.Int("returnType", &fn.returnType);
    fo.String("externalName", &fn.externalName);
    fo.Array("argumentTypes", [&](json_object* a, const std::string& aw) {
      int64_t type = 0;
      if (JsonValue_Int(r, a, aw, INT32_MIN, INT32_MAX, &type)) fn.argumentTypes.push_back(static_cast<int32_t>(type));
    });
    fo.Finish();
    f->functions.push_back(fn);
  });
  o.Finish();
}

void readExtensions(JsonReader& r, JsonObject& top, GameDescription* g) {
  top.Array("extensions", [&](json_object* e, const std::string& where) {
    // The slot is added before the null test, so a null element keeps its place as an empty
    // optional and later extensions keep their indices.
    g->extensions.emplace_back();
    if (json_object_is_type(e, json_type_null)) return;
    ExtensionDesc& p = g->extensions.back().emplace();
    JsonObject o(r, e, where);
    o.String("folder", &p.folder);
    o.String("name", &p.name);
    o.String("third", &p.third);
    o.Array("files", [&](json_object* fe, const std::string& fw) {
      // The file is added first and then filled in place; the reference is used only during this
      // call, before the vector can grow again.
      p.files.emplace_back();
      readExtensionFile(r, fe, fw, &p.files.back());
    });
    o.Finish();
  });
}

// The texture page size, whether sprite frames are trimmed, images packed with no resource and hand-made
// page entries.
void readTexturePages(JsonReader& r, JsonObject& top, GameDescription* g) {
  // Without these keys, the page size and the trimming choice stay as GameDescription{} set them.
  top.UInt("texturePageSize", &g->texturePageSize);
  top.Bool("trimSprites", &g->trimSprites);
  top.Array("pageImages", [&](json_object* e, const std::string& where) {
    if (!json_object_is_type(e, json_type_string)) return r.Fail(where, "must be a PNG file name");
    g->pageImages.push_back(ImageDesc{r.Path(json_object_get_string(e)), 0, 0, {}});
  });
  top.Array("pageEntries", [&](json_object* e, const std::string& where) {
    // The length is checked first, so the fixed indices 0 to 10 used below all exist.
    if (!json_object_is_type(e, json_type_array) || json_object_array_length(e) != 11)
      return r.Fail(where, "a page entry is 11 numbers");
    PageEntryDesc entry;
    // Lists the fields in the order of the JSON numbers; reordering it changes the meaning of the
    // input. The eleventh number, the texture page, is read apart because it is signed.
    uint16_t* fields[] = {&entry.sourceX,      &entry.sourceY,      &entry.sourceWidth,   &entry.sourceHeight,
                          &entry.targetX,      &entry.targetY,      &entry.targetWidth,   &entry.targetHeight,
                          &entry.boundingWidth, &entry.boundingHeight};
    int64_t v = 0;
    for (size_t k = 0; k < 10; ++k) {
      if (JsonValue_Int(r, json_object_array_get_idx(e, k), where, 0, 0xFFFF, &v)) *fields[k] = static_cast<uint16_t>(v);
    }
    if (JsonValue_Int(r, json_object_array_get_idx(e, 10), where, INT16_MIN, INT16_MAX, &v))
      entry.texturePage = static_cast<int16_t>(v);
    g->pageEntries.push_back(entry);
  });
}

// Reads the code settings first, since resources read later may contain code, and calls Finish
// last, when the keys of all sections have been asked for.
void readTop(JsonReader& r, json_object* root, GameDescription* g) {
  JsonObject top(r, root, "description");
  readCode(r, top, g);
  if (top.Has("header")) readHeader(r, top.Get("header"), &g->header);
  if (top.Has("options")) readOptions(r, top.Get("options"), &g->options);
  top.Array("roomOrder", [&](json_object* e, const std::string& where) {
    int32_t room = 0;
    if (JsonValue_Ref(r, e, where, JsonKind::Room, &room)) g->roomOrder.push_back(room);
  });
  if (top.Has("characterTable")) {
    // Counts the elements seen, including those past the end of the table, which are not stored.
    // That way both a short and a long list are noticed afterwards.
    size_t n = 0;
    top.Array("characterTable", [&](json_object* e, const std::string& where) {
      int64_t unit = 0;
      if (n < g->characterTable.size() && JsonValue_Int(r, e, where, 0, 0xFFFF, &unit))
        g->characterTable[n] = static_cast<uint16_t>(unit);
      ++n;
    });
    if (n != g->characterTable.size()) r.Fail("characterTable", "must hold 256 entries");
  }
  readTexturePages(r, top, g);
  readExtensions(r, top, g);
  DataFileJson_ReadResources(r, top, g);
  top.Finish();
}

}  // namespace

// Resolves file names against the directory of the description. Absolute names, empty names and
// names without a base directory are returned unchanged: with base "game", "a.png" becomes
// "game/a.png".
std::string JsonReader::Path(const std::string& name) const {
  if (name.empty() || name[0] == '/' || baseDir.empty()) return name;
  return baseDir + "/" + name;
}

// A value of the wrong type is reported once here and then dropped, so the getters and Finish do
// nothing on this object.
JsonObject::JsonObject(JsonReader& r, json_object* o, std::string where)
    : m_r(r), m_o(o), m_where(std::move(where)) {
  if (!json_object_is_type(o, json_type_object)) {
    m_r.Fail(m_where, "must be an object");
    m_o = nullptr;
  }
}

// Does not mark the key as used; a key that is only tested here would still be refused by Finish.
bool JsonObject::Has(const char* key) { return m_o && json_object_object_get_ex(m_o, key, nullptr); }

// The way to a member for all the typed getters. It gives null after an error, for an absent key
// and also for a JSON null, which json-c represents as a null pointer. A key set to null therefore
// counts as used but leaves its field unchanged.
json_object* JsonObject::Get(const char* key) {
  json_object* v = nullptr;
  if (!m_r.Ok() || !m_o || !json_object_object_get_ex(m_o, key, &v)) return nullptr;
  m_used.insert(key);
  return v;
}

void JsonObject::Int(const char* key, int32_t* v) {
  int64_t x = 0;
  if (json_object* j = Get(key); j && JsonValue_Int(m_r, j, m_where + "." + key, INT32_MIN, INT32_MAX, &x))
    *v = static_cast<int32_t>(x);
}

void JsonObject::UInt(const char* key, uint32_t* v) {
  int64_t x = 0;
  if (json_object* j = Get(key); j && JsonValue_Int(m_r, j, m_where + "." + key, 0, UINT32_MAX, &x))
    *v = static_cast<uint32_t>(x);
}

// JSON integers may exceed the signed range, where json_object_get_int64 stops at INT64_MAX. That
// result is the sign to read the value again as unsigned, so 18446744073709551615 arrives whole.
// Of the negative numbers only -1 is accepted, and it sets all 64 bits.
void JsonObject::U64(const char* key, uint64_t* v) {
  int64_t x = 0;
  json_object* j = Get(key);
  if (j && json_object_is_type(j, json_type_int) && json_object_get_int64(j) == INT64_MAX)
    *v = json_object_get_uint64(j);
  else if (j && JsonValue_Int(m_r, j, m_where + "." + key, -1, INT64_MAX, &x))
    *v = static_cast<uint64_t>(x);
}

void JsonObject::Byte(const char* key, uint8_t* v) {
  int64_t x = 0;
  if (json_object* j = Get(key); j && JsonValue_Int(m_r, j, m_where + "." + key, 0, 255, &x))
    *v = static_cast<uint8_t>(x);
}

// Strict on purpose of type: the numbers 0 and 1 are refused, not converted.
void JsonObject::Bool(const char* key, bool* v) {
  json_object* j = Get(key);
  if (!j) return;
  if (json_object_is_type(j, json_type_boolean))
    *v = json_object_get_boolean(j);
  else
    m_r.Fail(m_where + "." + key, "must be true or false");
}

void JsonObject::Float(const char* key, float* v) {
  if (json_object* j = Get(key)) JsonValue_Float(m_r, j, m_where + "." + key, v);
}

void JsonObject::String(const char* key, std::string* v) {
  json_object* j = Get(key);
  if (!j) return;
  if (json_object_is_type(j, json_type_string))
    *v = json_object_get_string(j);
  else
    m_r.Fail(m_where + "." + key, "must be a string");
}

// Unlike String, this also accepts an object that names a file to take the text from.
void JsonObject::Text(const char* key, std::string* v) {
  if (json_object* j = Get(key)) JsonValue_Text(m_r, j, m_where + "." + key, v);
}

void JsonObject::Code(const char* key, CodeDesc* v) {
  if (json_object* j = Get(key)) JsonValue_Code(m_r, j, m_where + "." + key, v);
}

void JsonObject::Ref(const char* key, JsonKind kind, int32_t* v) {
  if (json_object* j = Get(key)) JsonValue_Ref(m_r, j, m_where + "." + key, kind, v);
}

// Calls each for the elements in order and stops after the first error. An absent key means no
// calls. A JSON null element reaches the callback as a null pointer.
void JsonObject::Array(const char* key, const std::function<void(json_object*, const std::string&)>& each) {
  json_object* j = Get(key);
  if (!j) return;
  std::string where = m_where + "." + key;
  if (!json_object_is_type(j, json_type_array)) return m_r.Fail(where, "must be an array");
  for (size_t i = 0; i < json_object_array_length(j) && m_r.Ok(); ++i)
    each(json_object_array_get_idx(j, i), where + "[" + std::to_string(i) + "]");
}

// Rejects keys that no getter asked for, which catches misspelt names. It must be skipped after an
// error, because Get then records nothing and valid keys would look unknown.
void JsonObject::Finish() {
  if (!m_o || !m_r.Ok()) return;
  for (json_object_iterator it = json_object_iter_begin(m_o), end = json_object_iter_end(m_o);
       !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
    const char* key = json_object_iter_peek_name(&it);
    if (!m_used.count(key)) return m_r.Fail(m_where, std::string("unknown key \"") + key + "\"");
  }
}

// Accepts only JSON integers, so 1.0 is refused. Both limits are inclusive, and out is written
// only on success, so callers may cast to the narrower type without losing bits.
bool JsonValue_Int(JsonReader& r, json_object* v, const std::string& where, int64_t lo, int64_t hi, int64_t* out) {
  if (!json_object_is_type(v, json_type_int)) {
    r.Fail(where, "must be a whole number");
    return false;
  }
  int64_t x = json_object_get_int64(v);
  if (x < lo || x > hi) {
    r.Fail(where, "must lie from " + std::to_string(lo) + " to " + std::to_string(hi));
    return false;
  }
  *out = x;
  return true;
}

// Whole numbers are accepted too, so 2 and 2.5 are both valid; the value is narrowed from double
// to float.
bool JsonValue_Float(JsonReader& r, json_object* v, const std::string& where, float* out) {
  if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) {
    r.Fail(where, "must be a number");
    return false;
  }
  *out = static_cast<float>(json_object_get_double(v));
  return true;
}

// A string is looked up in the table for its kind, which collectNames must have filled. A number
// is taken as the index itself and is checked only for the 32-bit range, not against the number of
// resources.
bool JsonValue_Ref(JsonReader& r, json_object* v, const std::string& where, JsonKind kind, int32_t* out) {
  if (json_object_is_type(v, json_type_string)) {
    const auto& names = r.names[static_cast<int>(kind)];
    auto it = names.find(json_object_get_string(v));
    if (it == names.end()) {
      r.Fail(where, std::string("there is no ") + typeName(kind) + " named \"" + json_object_get_string(v) + "\"");
      return false;
    }
    *out = it->second;
    return true;
  }
  int64_t x = 0;
  if (!JsonValue_Int(r, v, where, INT32_MIN, INT32_MAX, &x)) return false;
  *out = static_cast<int32_t>(x);
  return true;
}

bool JsonValue_Text(JsonReader& r, json_object* v, const std::string& where, std::string* out) {
  if (json_object_is_type(v, json_type_string)) {
    *out = json_object_get_string(v);
    return true;
  }
  // Anything that is not a string must be an object with the single key "file"; the constructor
  // and Finish report other shapes.
  JsonObject o(r, v, where);
  std::string file;
  o.String("file", &file);
  o.Finish();
  // Returns before the file is touched, so a shape error is not followed by a second message about
  // a missing file name.
  if (!r.Ok()) return false;
  std::vector<uint8_t> bytes;
  std::string why;
  if (file.empty() || !DataFile_ReadFile(r.Path(file), &bytes, &why)) {
    r.Fail(where, file.empty() ? "needs a text or {\"file\": name}" : why);
    return false;
  }
  // The bytes are taken as they are, line ends included.
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// Takes code as text or as an index, depending on the code mode. A null element resets the result
// to an empty CodeDesc in either mode.
bool JsonValue_Code(JsonReader& r, json_object* v, const std::string& where, CodeDesc* out) {
  if (json_object_is_type(v, json_type_null)) {
    *out = CodeDesc{};
    return true;
  }
  if (r.codeMode == CodeMode::Index) {
    int64_t index = 0;
    if (!json_object_is_type(v, json_type_int)) {
      r.Fail(where, "must be a code index in code mode \"index\"");
      return false;
    }
    // Allows -1 as the one negative index; an index is not compared with the number of code
    // entries.
    if (!JsonValue_Int(r, v, where, -1, INT32_MAX, &index)) return false;
    out->index = static_cast<int32_t>(index);
    return true;
  }
  // Caught here so that the message speaks of the code mode; JsonValue_Text would only ask for an
  // object.
  if (json_object_is_type(v, json_type_int)) {
    r.Fail(where, "must be code text in code mode \"text\"");
    return false;
  }
  return JsonValue_Text(r, v, where, &out->text);
}

// Leaves out untouched on a syntax error. After an error in the contents, out may hold whatever
// was read up to that point.
bool DataFileJson_Parse(const std::string& text, const std::string& baseDir, GameDescription* out,
                        std::string* error) {
  std::unique_ptr<json_tokener, TokenerCloser> tok(json_tokener_new());
  std::unique_ptr<json_object, ObjectCloser> root(
      json_tokener_parse_ex(tok.get(), text.c_str(), static_cast<int>(text.size())));
  enum json_tokener_error jerr = json_tokener_get_error(tok.get());
  // The position where the tokener stopped, used both for the trailing-text check and for the
  // message.
  size_t end = json_tokener_get_parse_end(tok.get());
  // The tokener stops after the first complete value without complaint, so the rest is checked
  // here: white space may follow, but "{} x" is an error.
  if (jerr == json_tokener_success && text.find_first_not_of(" \t\r\n", end) != std::string::npos)
    jerr = json_tokener_error_parse_unexpected;
  if (jerr != json_tokener_success || !root) {
    *error = "JSON syntax error near byte " + std::to_string(end) + ": " +
             (jerr == json_tokener_continue ? "the text ends early" : json_tokener_error_desc(jerr));
    return false;
  }
  JsonReader r;
  r.baseDir = baseDir;
  *out = GameDescription{};
  // Must come before readTop, or a field naming a resource would find an empty table.
  collectNames(r, root.get());
  readTop(r, root.get(), out);
  if (!r.Ok()) {
    *error = r.error;
    return false;
  }
  return true;
}

bool DataFileJson_Load(const std::string& path, GameDescription* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!DataFile_ReadFile(path, &bytes, error)) return false;
  size_t slash = path.rfind('/');
  // Gives "dir" for "dir/game.json", "." for a bare file name and "/" for a file in the root
  // directory, where cutting at the slash would leave an empty string.
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  // Only content errors get the path put in front here; a failed read has already returned with
  // its own message.
  if (!DataFileJson_Parse(std::string(bytes.begin(), bytes.end()), dir, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}
