// The model table, the model's commands, their replay into a recorder, and the model text form.
#include "engine/render/Drawing/Graphics_3D_Model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/render/Drawing/Graphics_3D.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The models' recorded buffers live in device memory: the shut-down releases them.
std::vector<C3DModel*>& table() {
  static std::vector<C3DModel*> t;
  // A static's initialiser runs once, so the release callback is registered on the first use of
  // the table and not again.
  static const bool followsDevice = (GR_D3D_AddClient({nullptr, GR_Model_ReleaseBuffers, nullptr}), true);
  (void)followsDevice;
  return t;
}

// The entry must match as well as the id: recorded vertices already hold coordinates remapped into
// that entry's rectangle, so two entries on one page need separate recordings.
bool sameTexture(STextureRef a, STextureRef b) { return a.kind == b.kind && a.id == b.id && a.entry == b.entry; }

// Reads the next non-empty line from data at *pos (CR, LF and NUL end lines); false at the end.
bool readLine(const char* data, size_t size, size_t* pos, std::string* line) {
  while (*pos < size && (data[*pos] == '\0' || data[*pos] == '\r' || data[*pos] == '\n')) ++*pos;
  if (*pos >= size) return false;
  size_t start = *pos;
  while (*pos < size && data[*pos] != '\0' && data[*pos] != '\r' && data[*pos] != '\n') ++*pos;
  line->assign(data + start, *pos - start);
  return true;
}

// A decimal count in 0..kModelMaxItems, digits only.
bool parseCount(const std::string& text, int32_t* count) {
  // Nine digits at most keep the sum far from overflow. Signs and spaces fail the digit test
  // below.
  if (text.empty() || text.size() > 9) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > kModelMaxItems) return false;
  *count = static_cast<int32_t>(n);
  return true;
}

// One item line; false when it does not start with a kind in 0..15 or holds a value that is not finite.
bool parseItem(const std::string& line, S3DModelItem* item) {
  // Starts at zero so that a short line is still valid: "2 1 5" gives kind 2 with values 1, 5 and
  // eight zeros.
  float v[10] = {};
  int kind = -1;
  int n = std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &kind, &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5], &v[6], &v[7], &v[8], &v[9]);
  if (n < 1 || kind < 0 || kind > 15) return false;
  std::memset(item, 0, sizeof *item);
  item->kind = kind;
  for (int i = 0; i < 10; ++i) {
    // sscanf accepts words such as "nan" and "inf" for %f, so they have to be turned away here.
    if (!std::isfinite(v[i])) return false;
    if (GR_Model_IsIntegerSlot(kind, i + 1)) {
      double t = std::trunc(static_cast<double>(v[i]));
      // Fractions are cut off, 255.7 to 255, and values outside the int32 range become 0, because
      // converting them directly would be undefined.
      item->values[i].i = t >= -2147483648.0 && t <= 2147483647.0 ? static_cast<int32_t>(t) : 0;
    } else {
      item->values[i].f = v[i];
    }
  }
  return true;
}

}  // namespace

// n counts from 1. The slots listed are those that replay reads through i(): colours, the closed
// flag and steps. Loading, saving and replay must agree on this, or a value is written as one type
// and read as the other.
bool GR_Model_IsIntegerSlot(int32_t kind, int32_t n) {
  switch (kind) {
    case 3: return n == 4;
    case 5: return n == 6;
    case 7: return n == 7;
    case 9: return n == 9;
    case 11:
    case 12: return n == 9 || n == 10;
    case 13: return n == 9;
    default: return false;
  }
}

void C3DModel::AddItem(int32_t kind, const S3DModelSlot (&values)[10]) {
  S3DModelItem item;
  item.kind = kind;
  std::memcpy(item.values, values, sizeof item.values);
  items.push_back(item);
}

// Dropping the recorders along with the items makes the next Draw replay from the new contents.
void C3DModel::Clear() {
  items.clear();
  items.shrink_to_fit();
  recorders.clear();
}

// The model is emptied before the file is read, so a failed load leaves it empty and not with its
// old contents.
bool C3DModel::Load(const char* path) {
  Clear();
  int32_t size = 0;
  char* data = static_cast<char*>(LoadSave_ReadWholeFile(path, &size));
  if (!data) return false;
  bool ok = LoadFromMemory(data, size > 0 ? static_cast<size_t>(size) : 0);
  MEM_FREE(data);
  return ok;
}

bool C3DModel::LoadFromMemory(const char* data, size_t length) {
  Clear();
  size_t pos = 0;
  std::string line;
  int32_t count = 0;
  bool ok = readLine(data, length, &pos, &line) && line == "100";
  // Data that ends after the "100" line is accepted as a model without items, as count stays 0.
  if (ok && readLine(data, length, &pos, &line)) ok = parseCount(line, &count);
  // Items are collected aside and moved in only on success, so a bad line halfway leaves no
  // partial model.
  std::vector<S3DModelItem> read;
  // The count is an upper bound: fewer lines are accepted, and lines beyond it are ignored.
  for (int32_t i = 0; ok && i < count && readLine(data, length, &pos, &line); ++i) {
    S3DModelItem item;
    ok = parseItem(line, &item);
    if (ok) read.push_back(item);
  }
  if (ok) items = std::move(read);
  return ok;
}

bool C3DModel::SaveToFile(const char* path) const {
  // Binary mode keeps the written CR LF pairs unchanged on Windows.
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return false;
  bool ok = std::fprintf(f, "100\r\n%d\r\n", static_cast<int>(items.size())) > 0;
  for (const S3DModelItem& item : items) {
    ok = ok && std::fprintf(f, "%d", item.kind) > 0;
    for (int i = 0; i < 10; ++i) {
      double v = GR_Model_IsIntegerSlot(item.kind, i + 1) ? item.values[i].i : item.values[i].f;
      // Four decimals are kept, so 0.00001 is saved as 0. An integer 255 is written as 255.0000,
      // which parseItem cuts back to 255.
      ok = ok && std::fprintf(f, " %10.4f", v) > 0;
    }
    ok = ok && std::fputs("\r\n", f) >= 0;
  }
  // fclose comes first so the file is closed even after a failed write, and its own result catches
  // errors from the last buffered data.
  return std::fclose(f) == 0 && ok;
}

// Replays the commands through 3-D drawing; notes whether any of them follows the draw colour.
void C3DModel::replay(STextureRef t, bool* followsDrawColour) const {
  *followsDrawColour = false;
  for (const S3DModelItem& it : items) {
    const S3DModelSlot* s = it.values;
    // Slots are numbered from 1, as in GR_Model_IsIntegerSlot.
    auto f = [&](int n) { return s[n - 1].f; };
    auto i = [&](int n) { return s[n - 1].i; };
    int32_t k = it.kind;
    // Kinds 3, 5, 7 and 9 bring their own colour. The shapes from 10 up build their vertices from
    // the draw colour.
    if (k == 2 || k == 4 || k == 6 || k == 8 || k >= 10) *followsDrawColour = true;
    switch (k) {
      // The primitive kind is held in a float slot, so it is rounded to the nearest integer.
      case 0: GR_3D_PrimitiveBegin(static_cast<int32_t>(std::nearbyint(f(1))), t); break;
      case 1: GR_3D_PrimitiveEnd(); break;
      case 2: GR_3D_Vertex(f(1), f(2), f(3)); break;
      case 3: GR_3D_VertexColour(f(1), f(2), f(3), i(4), f(5)); break;
      case 4: GR_3D_VertexTexture(f(1), f(2), f(3), f(4), f(5)); break;
      case 5: GR_3D_VertexTextureColour(f(1), f(2), f(3), f(4), f(5), i(6), f(7)); break;
      case 6: GR_3D_VertexNormal(f(1), f(2), f(3), f(4), f(5), f(6)); break;
      case 7: GR_3D_VertexNormalColour(f(1), f(2), f(3), f(4), f(5), f(6), i(7), f(8)); break;
      case 8: GR_3D_VertexNormalTexture(f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8)); break;
      case 9: GR_3D_VertexNormalTextureColour(f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), i(9), f(10)); break;
      case 10: GR_3D_DrawBlock(f(1), f(2), f(3), f(4), f(5), f(6), t, f(7), f(8)); break;
      case 11: GR_3D_DrawCylinder(f(1), f(2), f(3), f(4), f(5), f(6), t, f(7), f(8), i(9) != 0, i(10)); break;
      case 12: GR_3D_DrawCone(f(1), f(2), f(3), f(4), f(5), f(6), t, f(7), f(8), i(9) != 0, i(10)); break;
      case 13: GR_3D_DrawEllipsoid(f(1), f(2), f(3), f(4), f(5), f(6), t, f(7), f(8), i(9)); break;
      case 14: GR_3D_DrawWall(f(1), f(2), f(3), f(4), f(5), f(6), t, f(7), f(8)); break;
      case 15: GR_3D_DrawFloor(f(1), f(2), f(3), f(4), f(5), f(6), t, f(7), f(8)); break;
      default: break;
    }
  }
}

void C3DModel::Draw(float x, float y, float z, STextureRef t) {
  uint32_t colour = GR_3D_DrawColourVertex();
  for (auto& r : recorders) {
    // One recording is kept per texture; the commands are replayed only when none matches.
    if (!sameTexture(r->texture, t)) continue;
    if (r->defaultColour != colour) r->SetDefaultColour(colour);
    r->Draw(x, y, z);
    return;
  }
  recorders.push_back(std::make_unique<GraphicsRecorder3D>(colour, t));
  GraphicsRecorder3D* r = recorders.back().get();
  // The previous recorder is put back after the replay, so that later drawing goes where it went
  // before.
  C3DPrimitiveSink* previous = GR_3D_GetActiveRecorder();
  GR_3D_SetActiveRecorder(r);
  bool follows = false;
  // Replay works in the one shared primitive buffer, so a begin among the commands drops vertices
  // a caller had gathered there.
  replay(t, &follows);
  GR_3D_SetActiveRecorder(previous);
  // 0 marks a recording in which no command takes the draw colour.
  if (!follows) r->defaultColour = 0;
  r->Draw(x, y, z);
}

// Takes the lowest free slot: with models 0, 1 and 2, destroying 1 makes the next create return 1
// again, so an id kept after its destroy may name a different model.
int32_t GR_Model_Create() {
  std::vector<C3DModel*>& t = table();
  size_t slot = 0;
  while (slot < t.size() && t[slot]) ++slot;
  if (slot == t.size()) t.push_back(nullptr);
  t[slot] = new C3DModel();
  return static_cast<int32_t>(slot);
}

// Gives null for negative ids, ids past the table and destroyed models; the id functions below
// rely on this to ignore bad ids.
C3DModel* GR_Model_Get(int32_t id) {
  std::vector<C3DModel*>& t = table();
  return id >= 0 && static_cast<size_t>(id) < t.size() ? t[static_cast<size_t>(id)] : nullptr;
}

void GR_Model_Destroy(int32_t id) {
  C3DModel* m = GR_Model_Get(id);
  if (!m) return;
  delete m;
  // The slot is emptied, not erased, because erasing would shift the ids of later models.
  table()[static_cast<size_t>(id)] = nullptr;
}

void GR_Model_Clear(int32_t id) {
  if (C3DModel* m = GR_Model_Get(id)) m->Clear();
}

bool GR_Model_Load(int32_t id, const char* path) {
  C3DModel* m = GR_Model_Get(id);
  return m && m->Load(path);
}

bool GR_Model_Save(int32_t id, const char* path) {
  C3DModel* m = GR_Model_Get(id);
  return m && m->SaveToFile(path);
}

void GR_Model_Draw(int32_t id, float x, float y, float z, STextureRef texture) {
  if (C3DModel* m = GR_Model_Get(id)) m->Draw(x, y, z, texture);
}

void GR_Model_AddItem(int32_t id, int32_t kind, const S3DModelSlot (&values)[10]) {
  if (C3DModel* m = GR_Model_Get(id)) m->AddItem(kind, values);
}

// Items and recorders stay in place; only the recorders' buffers are released.
void GR_Model_ReleaseBuffers() {
  for (C3DModel* m : table())
    if (m)
      for (auto& r : m->recorders) r->ReleaseBuffers();
}

// Clearing the table makes ids start from 0 again, so none handed out earlier may be used
// afterwards.
void GR_Model_FreeAll() {
  for (C3DModel*& m : table()) {
    delete m;
    m = nullptr;
  }
  table().clear();
}
