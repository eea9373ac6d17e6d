/*
 * Holds the program's paths in one table, where a path's index is its position and its name stands
 * at the same index in a second array. Slots are added through appendSlot alone, and deletion
 * leaves an empty slot, so the other indexes keep their meaning until the table is emptied or
 * reloaded. Loading empties the table first and is all or nothing.
 */
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/world/Path/Path.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/cARRAY.h"

namespace {

// The table: paths and their owned names side by side; deleted slots stay empty and are not reused.
struct PathTable {
  cARRAY_CLASS<CPath> paths;
  cARRAY_MEMORY names;
};

PathTable& table() {
  static PathTable t;
  return t;
}

// A new tracked "__newpath<index>" text.
char* newPathName(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "__newpath%d", static_cast<int>(index));
  return String_Duplicate(text);
}

// Appends a slot holding path (null: an empty slot) and name (a tracked block the table takes over).
int32_t appendSlot(CPath* path, char* name) {
  PathTable& t = table();
  int32_t index = t.paths.GetLength();
  // Both arrays grow together so that one index serves path and name.
  t.paths.SetLength(index + 1);
  t.names.SetLength(index + 1);
  t.paths.Set(index, path);
  t.names.Set(index, name);
  return index;
}

}  // namespace

void Path_Init() { Path_Free(); }

void Path_Free() {
  table().paths.SetLength(0);
  table().names.SetLength(0);
}

void Path_Clear() { Path_Free(); }

bool Path_Load(const DataChunk& chunk) {
  Path_Free();
  DataView& view = Loader_View();
  if (!view.Ok()) return false;
  if (chunk.size == 0) return true;
  uint64_t end = static_cast<uint64_t>(chunk.offset) + chunk.size;
  uint32_t count = view.ListCount(chunk.offset, end, "path list");
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t at = view.ListEntry(chunk.offset, i, sizeof(DataFileRecords::Path), "path");
    if (at == 0) {
      // An empty entry still takes a slot, or the indexes of later paths would no longer match the
      // file's list.
      appendSlot(nullptr, nullptr);
      continue;
    }
    const char* name = view.TextAt(at + offsetof(DataFileRecords::Path, nameText), "path name");
    CPath* path = new CPath;
    if (!path->LoadFromData(view, at)) {
      // Not in the table yet, so it must be freed here.
      delete path;
      break;
    }
    appendSlot(path, String_Duplicate(name ? name : ""));
  }
  if (view.Ok()) return true;
  // Paths already appended go too, so no half-loaded table is left.
  Path_Free();
  return false;
}

int32_t Path_Count() { return table().paths.GetLength(); }

bool Path_Exists(int32_t index) { return table().paths.Get(index) != nullptr; }

CPath* Path_Get(int32_t index) { return table().paths.Get(index); }

const char* Path_GetName(int32_t index) {
  if (!Path_Exists(index)) return "<undefined>";
  const char* name = table().names.Get(index);
  return name ? name : "";
}

int32_t Path_Find(const char* name) {
  if (!name) return -1;
  PathTable& t = table();
  for (int32_t i = 0; i < t.paths.GetLength(); ++i) {
    const char* own = t.names.Get(i);
    // Empty slots are passed over, and a path without a name never matches.
    if (t.paths.Get(i) && own && std::strcmp(own, name) == 0) return i;
  }
  return -1;
}

int32_t Path_Add() {
  int32_t index = Path_Count();
  return appendSlot(new CPath, newPathName(index));
}

int32_t Path_Duplicate(int32_t index) {
  const CPath* source = Path_Get(index);
  if (!source) return -1;
  int32_t copy = Path_Add();
  // Points and settings are copied; the copy keeps its own new name.
  Path_Get(copy)->Assign(source);
  return copy;
}

bool Path_Assign(int32_t destination, int32_t source) {
  PathTable& t = table();
  if (!Path_Exists(source) || destination < 0 || destination >= t.paths.GetLength()) return false;
  if (destination == source) {
    Error_ShowRuntime("ERROR: Can not assign a path to itself!", false);
    return false;
  }
  if (!t.paths.Get(destination)) t.paths.Set(destination, new CPath);
  // The destination keeps its name; a path just made for an empty slot has none, so Path_GetName
  // answers an empty text.
  t.paths.Get(destination)->Assign(t.paths.Get(source));
  return true;
}

bool Path_Delete(int32_t index) {
  PathTable& t = table();
  if (!Path_Exists(index)) return false;
  delete t.paths.Get(index);
  MEM_FREE(t.names.Get(index));
  // The slot stays in the table, so later indexes and Path_Count do not change.
  t.paths.Set(index, nullptr);
  t.names.Set(index, nullptr);
  return true;
}
