// The sprite table: every sprite of the game data and those scripts add at run time, addressed by index.
// The table only grows; deleting leaves an empty slot that only replace and assign fill again.
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Base/ChunkList.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/code/Code_Constant.h"

namespace {

constexpr int kPathSize = 1024;
constexpr const char* kUndefined = "<undefined>";

struct SSpriteTable {
  std::vector<CSprite*> sprites;
  std::vector<char*> names;
};

SSpriteTable& table() {
  static SSpriteTable t;
  return t;
}

// One asynchronous add or replace.
struct SSpriteLoadRequest {
  int32_t index, frames, flags, xorigin, yorigin;
};

int32_t count() { return static_cast<int32_t>(table().sprites.size()); }

// Appends "__newsprite<index>" with an empty sprite; its index.
int32_t grow() {
  SSpriteTable& t = table();
  int32_t index = count();
  std::string name = "__newsprite" + std::to_string(index);
  auto* s = new CSprite();
  t.sprites.push_back(s);
  t.names.push_back(String_Duplicate(name.c_str()));
  s->index = index;
  s->name = t.names.back();
  return index;
}

// Removes the last entry (a failed add).
void shrink() {
  SSpriteTable& t = table();
  delete t.sprites.back();
  MEM_FREE(t.names.back());
  t.sprites.pop_back();
  t.names.pop_back();
}

// An empty slot of the table gets a sprite named by the slot's name (or a new name).
CSprite* ensureSlot(int32_t index) {
  SSpriteTable& t = table();
  if (!t.sprites[index]) {
    if (!t.names[index]) t.names[index] = String_Duplicate(("__newsprite" + std::to_string(index)).c_str());
    t.sprites[index] = new CSprite();
    Code_Constant_ForgetResourceNames();  // the slot's name answers again
  }
  CSprite* s = t.sprites[index];
  s->index = index;
  s->name = t.names[index];
  return s;
}

bool isAddress(const char* path) {
  return std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0;
}

// The file exists in the save area or the game folder.
bool fileFound(const char* path) {
  return std::strlen(path) < static_cast<size_t>(kPathSize) &&
         (LoadSave_SaveFileExists(path) || LoadSave_BundleFileExists(path));
}

// The answer of an image request: decoded into the target sprite when it arrived whole with status 200.
// "status" is 0 only when the sprite was loaded, so a failed load is never reported as a success.
int32_t onSpriteLoaded(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad) {
  auto* r = static_cast<SSpriteLoadRequest*>(target);
  bool complete = !static_cast<HTTP_REQ_CONTEXT_WIN32*>(request)->errorText;
  int32_t length = request->received.load();
  if (complete && length > 0) --length;  // the transfer's closing 0 byte
  bool arrived = request->data && length > 0;
  bool loaded = false;
  CSprite* s = Sprite_Get(r->index);
  if (request->status == 200 && arrived && s) {
    bool transparent = (r->flags & 2) != 0;
    loaded = s->LoadImage(request->data, static_cast<size_t>(length), r->frames, (r->flags & 1) != 0, transparent,
                          (r->flags & 4) != 0, r->xorigin, r->yorigin, !transparent);
    if (!loaded) DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", request->url ? request->url : "");
  }
  *asyncLoad = DS_MapCreateFromEntries({
      {"filename", 0.0, request->url ? request->url : ""},
      {"id", static_cast<double>(r->index), nullptr},
      {"http_status", static_cast<double>(request->status), nullptr},
      {"status", loaded ? 0.0 : -1.0, nullptr},
  });
  return 60;
}

void freeRequest(HTTP_REQ_CONTEXT* request) {
  delete static_cast<SSpriteLoadRequest*>(request->target);
  request->target = nullptr;
}

void startRequest(const char* url, int32_t index, int32_t frames, bool precise, bool transparent, bool smooth,
                  bool preload, int32_t xorigin, int32_t yorigin) {
  auto* r = new SSpriteLoadRequest{index, frames,
                                   (precise ? 1 : 0) | (transparent ? 2 : 0) | (smooth ? 4 : 0) | (preload ? 8 : 0),
                                   xorigin, yorigin};
  if (!LoadSave_HttpGet(url, onSpriteLoaded, freeRequest, r)) delete r;
}

bool hasExtension(const char* path, const char* ext) {
  size_t n = std::strlen(path), e = std::strlen(ext);
  return n > e && strcasecmp(path + n - e, ext) == 0;
}

}  // namespace

CSprite* Sprite_Get(int32_t index) { return index >= 0 && index < count() ? table().sprites[index] : nullptr; }
bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }
int32_t Sprite_Count() { return count(); }

const char* Sprite_GetName(int32_t index) {
  return Sprite_Exists(index) && table().names[index] ? table().names[index] : kUndefined;
}

int32_t Sprite_Find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < count(); ++i)
    if (table().sprites[i] && table().names[i] && std::strcmp(table().names[i], name) == 0) return i;
  return -1;
}

bool Sprite_GetInfo(int32_t index, SSpriteInfo* out) {
  const CSprite* s = Sprite_Get(index);
  if (!s || !out) return false;
  *out = SSpriteInfo{s->frameCount, s->width,      s->height,      s->xorigin,   s->yorigin,
                     s->bboxMode,   s->bbox.left,  s->bbox.top,    s->bbox.right, s->bbox.bottom,
                     s->transparent, s->smooth,    s->preload,     s->precise,   s->kind,
                     s->HasMasks()};
  return true;
}

void Sprite_DeleteAll() {
  SSpriteTable& t = table();
  for (CSprite* s : t.sprites) delete s;
  t.sprites.clear();
}

void Sprite_Init() {
  Sprite_DeleteAll();
  for (char* n : table().names) MEM_FREE(n);
  table().names.clear();
}

void Sprite_ShutdownHook() {}

void Sprite_Shutdown() {
  Sprite_ShutdownHook();
  Sprite_Init();
  table().sprites.shrink_to_fit();
  table().names.shrink_to_fit();
}

bool Sprite_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize) {
  Sprite_Init();
  SChunkList list;
  if (!ChunkList_Open(data, dataSize, chunkOffset, chunkSize, &list)) return false;
  uint32_t n = list.count;
  SSpriteTable& t = table();
  t.sprites.assign(n, nullptr);
  t.names.assign(n, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at = ChunkList_Entry(list, i);
    if (!at) continue;
    if (at >= dataSize) return false;
    auto* s = new CSprite();
    t.sprites[i] = s;
    if (!s->LoadFromData(data + at, dataSize - at)) return false;
    uint32_t nameAt;
    std::memcpy(&nameAt, data + at, 4);
    const void* nul = nameAt < dataSize ? std::memchr(data + nameAt, 0, dataSize - nameAt) : nullptr;
    t.names[i] = String_Duplicate(nul ? reinterpret_cast<const char*>(data + nameAt) : "");
    s->index = static_cast<int32_t>(i);
    s->name = t.names[i];
  }
  return true;
}

void Sprite_InitTextures() {
  for (CSprite* s : table().sprites)
    if (s) {
      s->CreateTextures();
      s->InitLocalTPE();
    }
}

int32_t Sprite_Add(const char* fileName, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin) {
  if (!fileName) return -1;
  if (isAddress(fileName)) {
    int32_t index = grow();
    startRequest(fileName, index, frames, precise, transparent, smooth, preload, xorigin, yorigin);
    return index;
  }
  if (!fileFound(fileName)) return -1;
  int32_t index = grow();
  CSprite* s = Sprite_Get(index);
  bool ok = hasExtension(fileName, ".tbs")
                ? s->LoadVectorFile(fileName, xorigin, yorigin)
                : s->LoadFromFile(fileName, frames, precise, transparent, smooth, preload, xorigin, yorigin,
                                  !transparent);
  if (!ok) {
    shrink();
    return -1;
  }
  return index;
}

bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin) {
  if (index < 0 || index >= count() || !fileName) return false;
  ensureSlot(index);
  if (isAddress(fileName)) {
    startRequest(fileName, index, frames, precise, transparent, smooth, preload, xorigin, yorigin);
    return false;
  }
  if (!fileFound(fileName)) return false;
  return Sprite_Get(index)->LoadFromFile(fileName, frames, precise, transparent, smooth, preload, xorigin, yorigin,
                                         !transparent);
}

int32_t Sprite_AddAlpha(const char* fileName, int32_t frames, bool precise, bool preload, int32_t xorigin,
                        int32_t yorigin) {
  if (!fileName || !fileFound(fileName)) return -1;
  int32_t index = grow();
  if (!Sprite_Get(index)->LoadFromFile(fileName, frames, precise, true, false, preload, xorigin, yorigin, true)) {
    shrink();
    return -1;
  }
  return index;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* fileName, int32_t frames, bool precise, bool preload,
                         int32_t xorigin, int32_t yorigin) {
  if (index < 0 || index >= count() || !fileName || !fileFound(fileName)) return false;
  return ensureSlot(index)->LoadFromFile(fileName, frames, precise, true, false, preload, xorigin, yorigin, true);
}

int32_t Sprite_AddEmpty() { return grow(); }

bool Sprite_Delete(int32_t index) {
  if (!Sprite_Exists(index)) return false;
  SSpriteTable& t = table();
  delete t.sprites[index];
  MEM_FREE(t.names[index]);
  t.sprites[index] = nullptr;
  t.names[index] = nullptr;
  return true;
}

int32_t Sprite_Duplicate(int32_t index) {
  CSprite* source = Sprite_Get(index);
  if (!source) return -1;
  int32_t copyIndex = grow();
  CSprite* copy = Sprite_Get(copyIndex);
  copy->CopyFrom(source);
  if (copy->bitmaps.empty() && copy->ExtractBitmapsFromTextures()) {
    copy->entries.clear();
    copy->CreateTextures();
    copy->InitLocalTPE();
    copy->CreateMasks();
  }
  return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
  CSprite* from = Sprite_Get(source);
  if (!from || destination < 0 || destination >= count()) return false;
  ensureSlot(destination)->CopyFrom(from);
  return true;
}

void Sprite_CreateFromBitmap(int32_t index, const TBitmap* bitmap, bool precise, bool transparent, bool smooth,
                             bool preload, int32_t xorigin, int32_t yorigin, bool keepAlpha) {
  if (CSprite* s = Sprite_Get(index))
    s->CreateFromBitmap(const_cast<TBitmap*>(bitmap), precise, transparent, smooth, preload, xorigin, yorigin,
                        keepAlpha);
}

void Sprite_AddFrameFromBitmap(int32_t index, const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha) {
  if (CSprite* s = Sprite_Get(index)) s->AddFrameFromBitmap(const_cast<TBitmap*>(bitmap), transparent, smooth, keepAlpha);
}

void Sprite_SetAlphaFromSprite(int32_t index, int32_t source) {
  CSprite* s = Sprite_Get(index);
  if (s && Sprite_Get(source)) s->SetAlphaFromSprite(Sprite_Get(source));
}

void Sprite_Merge(int32_t index, int32_t source) {
  CSprite* s = Sprite_Get(index);
  if (s && Sprite_Get(source)) s->Merge(Sprite_Get(source));
}

TBitmap* Sprite_GetFrameBitmap(int32_t index, int32_t frame) {
  const CSprite* s = Sprite_Get(index);
  return s ? s->GetFrameBitmap(frame) : nullptr;
}

void Sprite_SetCollisionMask(int32_t index, bool separate, int32_t bboxMode, int32_t left, int32_t top, int32_t right,
                             int32_t bottom, int32_t kind, int32_t tolerance) {
  if (CSprite* s = Sprite_Get(index)) {
    s->precise = true;
    s->SetCollisionMask(separate, bboxMode, {left, top, right, bottom}, kind, tolerance);
  }
}

void Sprite_SetOffset(int32_t index, int32_t xorigin, int32_t yorigin) {
  if (CSprite* s = Sprite_Get(index)) {
    s->xorigin = xorigin;
    s->yorigin = yorigin;
    s->ComputeRadius();
  }
}

void Sprite_SetBBoxMode(int32_t index, int32_t mode) {
  if (CSprite* s = Sprite_Get(index)) s->SetBBoxMode(mode);
}

void Sprite_SetBoundingBox(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (CSprite* s = Sprite_Get(index)) s->SetBoundingBox({left, top, right, bottom});
}

void Sprite_SetPrecise(int32_t index, bool precise) {
  if (CSprite* s = Sprite_Get(index)) s->SetPrecise(precise);
}

void Sprite_DrawFrame(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha) {
  if (const CSprite* s = Sprite_Get(sprite)) s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
}
