/*
 * Turns text grids into positioned objects and merges them into the rooms of a JSON game
 * description. LevelLayout_Merge parses the description, pairs each room with the layout of the
 * same name and hands both to mergeRoom, which calls LevelLayout_Parse with the position of the
 * room's panel. Pieces the room already holds are matched and left alone; the others are inserted
 * before the panel. The first failure ends the merge with a message and leaves the merged text
 * unset.
 */
#include "tools/GameLevels/LevelLayout.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

namespace {

struct Kind {
  char mark;
  const char* object;
  int dx, dy;  // offset from the cell's corner
};

// Every object named here is a level piece: its mark is accepted in a grid, and a room with a
// layout may hold it only where that layout shows it. Adding a row therefore also extends that
// check to rooms already holding the object.
constexpr Kind kKinds[] = {
    {'#', "wall", 0, 0},     {'~', "water", 0, 0},  {'A', "man", 0, 0},      {'B', "chap", -8, -8},
    {'E', "exel", 0, 0},     {'S', "exelspe", 0, 0}, {'*', "spdbon", 0, 0},  {'F', "jbonus", 0, 0},
    {'r', "ured", 0, 0},     {'g', "ugreen", 0, 0}, {'b', "ublue", 0, 0},    {'p', "upurple", 0, 0},
    {'t', "uteal", 0, 0},    {'y', "uyellow", 0, 0},
};

const Kind* kindOf(char c) {
  for (const Kind& k : kKinds)
    if (k.mark == c) return &k;
  return nullptr;
}

bool isLevelPiece(const std::string& object) {
  for (const Kind& k : kKinds)
    if (object == k.object) return true;
  return false;
}

// A fifth word makes the line malformed, so the last read has to fail. The first word is compared
// whole: "places wall 0 0" passes the caller's prefix test but is rejected here.
bool parsePlace(const std::string& line, LayoutPiece* out) {
  std::istringstream in(line);
  std::string word, rest;
  if (!(in >> word >> out->object >> out->x >> out->y) || word != "place") return false;
  return !(in >> rest);
}

json_object* member(json_object* o, const char* key) {
  json_object* v = nullptr;
  return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

std::string text(json_object* o, const char* key) {
  json_object* v = member(o, key);
  return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : "";
}

int number(json_object* o, const char* key) {
  json_object* v = member(o, key);
  return v ? json_object_get_int(v) : 0;
}

json_object* newInstance(const LayoutPiece& p) {
  json_object* o = json_object_new_object();
  json_object_object_add(o, "object", json_object_new_string(p.object.c_str()));
  json_object_object_add(o, "x", json_object_new_int(p.x));
  json_object_object_add(o, "y", json_object_new_int(p.y));
  return o;
}

// Adds one room's layout to its instance list (see LevelLayout_Merge).
bool mergeRoom(json_object* room, const std::string& layoutText, std::string* error) {
  std::string name = text(room, "name");
  json_object* instances = member(room, "instances");
  if (!instances || !json_object_is_type(instances, json_type_array)) {
    *error = name + ": the room has no instance list";
    return false;
  }
  // count doubles as the not-found value, and the search stops at the first bgr.
  size_t count = json_object_array_length(instances), panel = count;
  for (size_t i = 0; i < count && panel == count; ++i)
    if (text(json_object_array_get_idx(instances, i), "object") == "bgr") panel = i;
  if (panel == count) {
    *error = name + ": the room has no level panel (bgr)";
    return false;
  }
  json_object* bgr = json_object_array_get_idx(instances, panel);
  LevelLayout layout;
  std::string why;
  if (!LevelLayout_Parse(layoutText, number(bgr, "x"), number(bgr, "y"), &layout, &why)) {
    *error = name + ": " + why;
    return false;
  }
  // Marks the room's instances already claimed by a layout piece. Each can be claimed once, so of
  // two equal pieces in the layout the second is added when the room has just one.
  std::vector<bool> shown(count, false);
  std::vector<LayoutPiece> added;
  auto place = [&](const LayoutPiece& p, bool mustBeNew) {
    for (size_t i = 0; i < count && !mustBeNew; ++i) {
      json_object* o = json_object_array_get_idx(instances, i);
      if (!shown[i] && text(o, "object") == p.object && number(o, "x") == p.x && number(o, "y") == p.y) {
        shown[i] = true;
        return;
      }
    }
    added.push_back(p);
  };
  for (const LayoutPiece& p : layout.pieces) place(p, false);
  // A place line for an object outside kKinds adds an instance even where an equal one stands. For
  // a level piece it first looks for an instance that the grid pieces have not claimed.
  for (const LayoutPiece& p : layout.placed) place(p, !isLevelPiece(p.object));
  for (size_t i = 0; i < count; ++i) {
    json_object* o = json_object_array_get_idx(instances, i);
    std::string object = text(o, "object");
    if (!shown[i] && isLevelPiece(object)) {
      *error = name + ": the room places " + object + " at (" + std::to_string(number(o, "x")) + ", " +
               std::to_string(number(o, "y")) + ") but its layout does not show it there";
      return false;
    }
  }
  json_object* merged = json_object_new_array();
  for (size_t i = 0; i < count; ++i) {
    if (i == panel)
      for (const LayoutPiece& p : added) json_object_array_add(merged, newInstance(p));
    // The new array takes over a reference, so json_object_get adds one; without it, replacing the
    // old list below would free instances that the new list still holds.
    json_object_array_add(merged, json_object_get(json_object_array_get_idx(instances, i)));
  }
  json_object_object_add(room, "instances", merged);
  return true;
}

}  // namespace

bool LevelLayout_Parse(const std::string& text, int panelX, int panelY, LevelLayout* out, std::string* error) {
  *out = {};
  std::istringstream in(text);
  std::string line;
  int row = 0, lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Text with CRLF endings leaves a carriage return here, which would make a 29-cell row count
    // as 30.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    // Tested before the grid without ambiguity: 'l' is not a mark, so no valid row starts this
    // way.
    if (line.rfind("place", 0) == 0) {
      LayoutPiece p;
      if (!parsePlace(line, &p)) {
        *error = where + "a place line is \"place <object> <x> <y>\"";
        return false;
      }
      out->placed.push_back(p);
      continue;
    }
    if (row >= kLayoutRows) {
      *error = where + "more than " + std::to_string(kLayoutRows) + " grid rows";
      return false;
    }
    if (line.size() != kLayoutColumns) {
      *error = where + "a grid row has " + std::to_string(kLayoutColumns) + " cells, not " + std::to_string(line.size());
      return false;
    }
    for (int c = 0; c < kLayoutColumns; ++c) {
      if (line[c] == '.') continue;
      const Kind* k = kindOf(line[c]);
      if (!k) {
        *error = where + "no piece is marked '" + std::string(1, line[c]) + "'";
        return false;
      }
      // With the panel at (0, 0), '#' in column 3 of row 2 gives (16 + 48, 16 + 32) = (64, 48);
      // 'B' in that cell is shifted by -8 to (56, 40).
      out->pieces.push_back({k->object, panelX + 16 + 16 * c + k->dx, panelY + 16 + 16 * row + k->dy});
    }
    // Only grid lines get here, so comments, empty lines and place lines may stand between rows
    // without changing the row number.
    ++row;
  }
  if (row != kLayoutRows) {
    *error = "the grid has " + std::to_string(row) + " rows, not " + std::to_string(kLayoutRows);
    return false;
  }
  return true;
}

bool LevelLayout_Merge(const std::string& description, const std::vector<NamedLayout>& layouts, std::string* merged,
                       std::string* error) {
  // Malformed JSON gives a null root, which member() accepts, so it ends in the room list message
  // below.
  std::unique_ptr<json_object, decltype(&json_object_put)> root(json_tokener_parse(description.c_str()),
                                                                 json_object_put);
  json_object* rooms = member(root.get(), "rooms");
  if (!rooms || !json_object_is_type(rooms, json_type_array)) {
    *error = "the description has no room list";
    return false;
  }
  std::set<std::string> used;
  for (size_t i = 0; i < json_object_array_length(rooms); ++i) {
    json_object* room = json_object_array_get_idx(rooms, i);
    std::string name = text(room, "name");
    auto it = std::find_if(layouts.begin(), layouts.end(), [&](const NamedLayout& l) { return l.room == name; });
    if (it == layouts.end()) continue;
    if (!mergeRoom(room, it->text, error)) return false;
    used.insert(name);
  }
  // Catches a layout whose name matches no room, which the loop above passes over silently.
  for (const NamedLayout& l : layouts) {
    if (!used.count(l.room)) {
      *error = l.room + ": no room has this name";
      return false;
    }
  }
  *merged = json_object_to_json_string_ext(root.get(), JSON_C_TO_STRING_PLAIN);
  return true;
}
