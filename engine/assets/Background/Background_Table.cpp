// The background table: the game data's backgrounds and those added at run time, addressed by index.
// The table only grows; deleting leaves an empty slot that only replace and assign fill again.
#include "engine/assets/Background/Background_Table.h"
#include "engine/core/Base/ChunkList.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/core/Async/Async_Http.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/code/Code_Constant.h"

namespace {

// Includes the closing 0, so fileFound accepts paths of up to 1023 characters.
constexpr size_t kPathSize = 1024;

// The two lists run in parallel: an index means the same slot in both. The table owns the
// backgrounds and the name strings, and a null background marks a deleted or empty slot.
struct SBackgroundTable {
  std::vector<CBackground*> items;
  std::vector<char*> names;
};

SBackgroundTable& table() {
  static SBackgroundTable t;
  return t;
}

// Travels with an image request until the answer arrives. It holds the index instead of a pointer
// because the background may be deleted while the transfer runs. The flags are 1 for transparent,
// 2 for smooth and 4 for preload.
struct SBackgroundLoadRequest {
  int32_t index, flags;
};

int32_t count() { return static_cast<int32_t>(table().items.size()); }

std::string newName(int32_t index) { return "__newbackground" + std::to_string(index); }

// Appends an empty background and its generated name together, which keeps the lists parallel.
// With five slots in the table the new index is 5 and the name "__newbackground5".
int32_t grow() {
  SBackgroundTable& t = table();
  int32_t index = count();
  t.items.push_back(new CBackground());
  t.names.push_back(String_Duplicate(newName(index).c_str()));
  return index;
}

// Undoes the latest grow, so it must run before another slot is added. It needs a table that is
// not empty and a last slot that is filled.
void shrink() {
  SBackgroundTable& t = table();
  delete t.items.back();
  MEM_FREE(t.names.back());
  t.items.pop_back();
  t.names.pop_back();
}

// Returns the background of a slot and makes an empty one where it was deleted. The index is not
// checked here; the callers test it against count() first.
CBackground* ensureSlot(int32_t index) {
  SBackgroundTable& t = table();
  if (!t.items[index]) {
    // A deleted slot has lost its name as well, so it gets the generated one for its index.
    if (!t.names[index]) t.names[index] = String_Duplicate(newName(index).c_str());
    t.items[index] = new CBackground();
    Code_Constant_ForgetResourceNames();  // the slot's name answers again
  }
  return t.items[index];
}

bool isAddress(const char* path) {
  return std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0;
}

bool fileFound(const char* path) {
  return std::strlen(path) < kPathSize && (LoadSave_SaveFileExists(path) || LoadSave_BundleFileExists(path));
}

// The answer of an image request; "status" is 0 only when the background was loaded.
int32_t onBackgroundLoaded(HTTP_REQ_CONTEXT* request, void* target, int32_t* asyncLoad) {
  auto* r = static_cast<SBackgroundLoadRequest*>(target);
  bool complete = !static_cast<HTTP_REQ_CONTEXT_WIN32*>(request)->errorText;
  int32_t length = request->received.load();
  // With 1001 bytes received, the image is 1000 bytes long. A transfer that ended with an error
  // keeps its length.
  if (complete && length > 0) --length;  // the transfer's closing 0 byte
  bool loaded = false;
  // Looked up only now, since the slot may have been emptied since the request began. In that case
  // nothing is loaded and the status reported is -1.
  CBackground* b = Background_Get(r->index);
  if (request->status == 200 && request->data && length > 0 && b) {
    bool transparent = (r->flags & 1) != 0;
    // The last argument is the alpha flag, the opposite of transparent, as in Background_Add, so a
    // download and a local file are converted alike.
    loaded = b->LoadImage(request->data, static_cast<size_t>(length), transparent, (r->flags & 2) != 0,
                          (r->flags & 4) != 0, !transparent);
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
  // The request owns the record once it has started; clearing the pointer afterwards keeps a freed
  // record from being reached through it.
  delete static_cast<SBackgroundLoadRequest*>(request->target);
  request->target = nullptr;
}

void startRequest(const char* url, int32_t index, bool transparent, bool smooth, bool preload) {
  // The options are packed into one number: transparent and preload without smooth give 1 + 4 = 5.
  auto* r = new SBackgroundLoadRequest{index, (transparent ? 1 : 0) | (smooth ? 2 : 0) | (preload ? 4 : 0)};
  // A request that could not start has not taken over the record, so it is deleted here.
  if (!LoadSave_HttpGet(url, onBackgroundLoaded, freeRequest, r)) delete r;
}

}  // namespace

// Null stands both for an index outside the table and for a deleted slot, so callers need only one
// test.
CBackground* Background_Get(int32_t index) { return index >= 0 && index < count() ? table().items[index] : nullptr; }
bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }
int32_t Background_Count() { return count(); }

const char* Background_GetName(int32_t index) {
  // The returned name belongs to the table and is freed when the background is deleted, so a
  // caller must not keep or free it.
  return Background_Exists(index) && table().names[index] ? table().names[index] : "<undefined>";
}

int32_t Background_Find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < count(); ++i)
    if (table().items[i] && table().names[i] && std::strcmp(table().names[i], name) == 0) return i;
  return -1;
}

bool Background_GetFlags(int32_t index, bool* transparent, bool* smooth, bool* preload) {
  const CBackground* b = Background_Get(index);
  // On a missing background the outputs are left as they were. Each output pointer may be null
  // when its flag is not wanted.
  if (!b) return false;
  if (transparent) *transparent = b->transparent;
  if (smooth) *smooth = b->smooth;
  if (preload) *preload = b->preload;
  return true;
}

void Background_DeleteAll() {
  for (CBackground* b : table().items) delete b;
  table().items.clear();
}

// Frees the backgrounds and then the names, which leaves both lists empty. Loading starts with it,
// so a new load replaces the old table, including backgrounds added at run time.
void Background_Init() {
  Background_DeleteAll();
  for (char* n : table().names) MEM_FREE(n);
  table().names.clear();
}

void Background_Shutdown() {
  Background_Init();
  // Clearing a vector keeps its memory, so shut-down also asks for that to be given back.
  table().items.shrink_to_fit();
  table().names.shrink_to_fit();
}

bool Background_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize) {
  Background_Init();
  SChunkList list;
  if (!ChunkList_Open(data, dataSize, chunkOffset, chunkSize, &list)) return false;
  uint32_t n = list.count;
  SBackgroundTable& t = table();
  // Both lists get their full length at once, so each background keeps the index of its place in
  // the chunk even when earlier entries are empty.
  t.items.assign(n, nullptr);
  t.names.assign(n, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at = ChunkList_Entry(list, i);
    // An offset of 0 is an entry without a background; its slot stays null.
    if (!at) continue;
    // The sum is made in 64 bits because it could wrap in 32: 0xFFFFFFF0 + 20 would become 4 and
    // pass the test. The 20 bytes are what LoadFromData needs.
    if (static_cast<uint64_t>(at) + 20 > dataSize) return false;
    t.items[i] = new CBackground();
    t.items[i]->LoadFromData(data + at);
    // The record's first four bytes are the offset of its name, counted from the start of the
    // data.
    uint32_t nameAt;
    std::memcpy(&nameAt, data + at, 4);
    // The name counts only if its closing 0 lies within the data; otherwise copying it would read
    // past the end, and an empty name is stored.
    const void* nul = nameAt < dataSize ? std::memchr(data + nameAt, 0, dataSize - nameAt) : nullptr;
    t.names[i] = String_Duplicate(nul ? reinterpret_cast<const char*>(data + nameAt) : "");
  }
  return true;
}

void Background_InitTextures() {
  // Does nothing visible for backgrounds that draw from a page entry, since they have no bitmap to
  // make a texture from.
  for (CBackground* b : table().items)
    if (b) b->CreateTexture();
}

int32_t Background_Add(const char* fileName, bool transparent, bool smooth, bool preload) {
  if (!fileName) return -1;
  if (isAddress(fileName)) {
    // For an address the index is returned at once with an empty background behind it;
    // onBackgroundLoaded fills it when the answer arrives.
    int32_t index = grow();
    startRequest(fileName, index, transparent, smooth, preload);
    return index;
  }
  // Tested before grow, so a missing file doesn't touch the table.
  if (!fileFound(fileName)) return -1;
  int32_t index = grow();
  if (!Background_Get(index)->LoadFromFile(fileName, transparent, smooth, preload, !transparent)) {
    // A file that doesn't decode takes its new slot away again, so a failed add uses up no index.
    shrink();
    return -1;
  }
  return index;
}

bool Background_Replace(int32_t index, const char* fileName, bool transparent, bool smooth, bool preload) {
  if (index < 0 || index >= count() || !fileName) return false;
  // A deleted slot is filled before the file is looked for, so it holds an empty background even
  // if the load then fails.
  CBackground* b = ensureSlot(index);
  if (isAddress(fileName)) {
    startRequest(fileName, index, transparent, smooth, preload);
    // False means here that nothing is loaded yet; the outcome comes later with the "status" of
    // the request's map.
    return false;
  }
  return fileFound(fileName) && b->LoadFromFile(fileName, transparent, smooth, preload, !transparent);
}

int32_t Background_AddAlpha(const char* fileName, bool preload) {
  if (!fileName || !fileFound(fileName)) return -1;
  int32_t index = grow();
  // Passes both transparent and the alpha flag as true, a pair that Background_Add never produces
  // because it passes one as the opposite of the other.
  if (!Background_Get(index)->LoadFromFile(fileName, true, false, preload, true)) {
    shrink();
    return -1;
  }
  return index;
}

bool Background_ReplaceAlpha(int32_t index, const char* fileName, bool preload) {
  // Unlike Background_Replace, this looks for the file first, so a missing file leaves a deleted
  // slot empty.
  if (index < 0 || index >= count() || !fileName || !fileFound(fileName)) return false;
  return ensureSlot(index)->LoadFromFile(fileName, true, false, preload, true);
}

int32_t Background_AddEmpty() { return grow(); }

bool Background_Delete(int32_t index) {
  if (!Background_Exists(index)) return false;
  delete table().items[index];
  MEM_FREE(table().names[index]);
  // The slot is emptied but not removed, so the indexes of later backgrounds stay the same.
  table().items[index] = nullptr;
  table().names[index] = nullptr;
  return true;
}

int32_t Background_Duplicate(int32_t index) {
  const CBackground* source = Background_Get(index);
  if (!source) return -1;
  // The table may move its list when it grows, but source points to the background itself and not
  // into the list, so it stays valid.
  int32_t copy = grow();
  Background_Get(copy)->CopyFrom(source);
  // Gives a copy of a page background a bitmap of its own, which alpha changes need. The result is
  // not tested: a copy that has a bitmap already needs nothing, and if reading fails it still
  // draws from the page.
  Background_Get(copy)->ExtractBitmapFromTexture();
  return copy;
}

bool Background_Assign(int32_t destination, int32_t source) {
  const CBackground* from = Background_Get(source);
  if (!from || destination < 0 || destination >= count()) return false;
  // Reached only with a valid source, so a failed call leaves the destination alone. A page entry
  // stays shared here, without the extraction that Background_Duplicate does.
  ensureSlot(destination)->CopyFrom(from);
  return true;
}

void Background_CreateFromBitmap(int32_t index, const TBitmap* bitmap, bool transparent, bool smooth, bool preload,
                                 bool keepAlpha) {
  if (CBackground* b = Background_Get(index))
    b->CreateFromBitmap(const_cast<TBitmap*>(bitmap), transparent, smooth, preload, keepAlpha);
}

void Background_CreateColour(int32_t index, int32_t width, int32_t height, int32_t colour, bool preload) {
  if (CBackground* b = Background_Get(index)) b->CreateColour(width, height, static_cast<uint32_t>(colour), preload);
}

void Background_CreateGradient(int32_t index, int32_t width, int32_t height, int32_t colour1, int32_t colour2,
                               int32_t kind, bool preload) {
  if (CBackground* b = Background_Get(index))
    b->CreateGradient(width, height, static_cast<uint32_t>(colour1), static_cast<uint32_t>(colour2), kind, preload);
}

void Background_SetAlphaFromBackground(int32_t index, int32_t source) {
  CBackground* b = Background_Get(index);
  // A missing source arrives as null, which the method reports on the console.
  if (b) b->SetAlphaFromBackground(Background_Get(source));
}

TBitmap* Background_GetBitmap(int32_t index) {
  const CBackground* b = Background_Get(index);
  // Backgrounds that still draw from a page have no bitmap and give null here.
  return b && b->bitmap ? b->bitmap->ToTBitmap() : nullptr;
}

void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float width, float height, uint32_t colour, float alpha) {
  if (const CBackground* b = Background_Get(background))
    b->DrawTiled(x, y, xscale, yscale, htiled, vtiled, 0, 0, width, height, colour, alpha);
}
