// The sprite built-ins of the resource family, with the image writing they share with backgrounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/builtins/Function/Function_Resource.h"
#include "engine/builtins/Function/Function_Resource_Internal.h"
#include "engine/render/Graphics_API/Graphics_Bitmap.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// The longest resolved path the policy hands back here.
constexpr int kPathSize = 4096;

// The sprite's fields when it exists.
bool spriteInfo(int32_t index, SSpriteInfo* info) {
  *info = SSpriteInfo{};
  // The existence test runs first, and Sprite_GetInfo is reached only for a sprite that passes it.
  // On failure info holds the cleared values from the line above, not leftovers from an earlier
  // query.
  return Sprite_Exists(index) && Sprite_GetInfo(index, info);
}

// A missing sprite also answers false, so callers test existence separately when they need to
// report it.
bool isVector(int32_t index) {
  SSpriteInfo info;
  return spriteInfo(index, &info) && info.kind == SPRITE_KIND_VECTOR;
}

bool isSkeleton(int32_t index) {
  SSpriteInfo info;
  return spriteInfo(index, &info) && info.kind == SPRITE_KIND_SKELETON;
}

// A getter: the field of an existing sprite, else -1.
template <typename Field>
void spriteGetter(SValue& result, int32_t argc, SValue* args, Field field) {
  // Written first, so a missing sprite, or one whose fields can't be read, leaves -1 behind
  // without an error.
  Resource_SetReal(result, -1.0);
  SSpriteInfo info;
  // The field callable sees a filled-in SSpriteInfo only. It works on a local copy, so nothing it
  // does can change the sprite.
  if (spriteInfo(ResourceArgs(argc, args).index(0), &info)) Resource_SetReal(result, field(info));
}

// The kind refusals of the two-sprite operations, in their order; true when one was reported.
bool refuseKinds(const char* name, int32_t destination, int32_t source) {
  // The longest message, for a skeleton destination with a 13-letter name such as sprite_assign,
  // takes 97 characters, and snprintf would cut a longer one instead of running past the buffer.
  char text[160];
  // Both vector tests come before both skeleton tests, so one call reports one reason. A skeleton
  // destination with a vector source is refused for the source, because the vector test on it
  // comes earlier.
  if (isVector(destination)) {
    std::snprintf(text, sizeof text, "%s: not supported for vector sprites - destination sprite is a vector sprite", name);
  } else if (isVector(source)) {
    std::snprintf(text, sizeof text, "%s: not supported for vector sprites - source sprite is a vector sprite", name);
  } else if (isSkeleton(destination)) {
    std::snprintf(text, sizeof text,
                  "%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite", name);
  } else if (isSkeleton(source)) {
    std::snprintf(text, sizeof text, "%s: not supported for skeleton based sprites - source sprite is a skeleton sprite",
                  name);
  } else {
    return false;
  }
  Resource_Error(text);
  return true;
}

// The checks every sprite save makes; true when the save may go on.
bool saveChecks(int32_t sprite, const char* fileName, const char* vectorMessage) {
  // Existence is tested before the kind because isVector answers false for a missing sprite, which
  // would otherwise pass as a plain one.
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to save non-existing sprite bitmap.");
    return false;
  }
  // The null test must stay in front of the dereference: the text argument may arrive here as a
  // null pointer as well as an empty string.
  if (!fileName || !*fileName) {
    Resource_Error("Trying to save sprite bitmap to empty image file name.");
    return false;
  }
  if (isVector(sprite)) {
    Resource_Error(vectorMessage);
    return false;
  }
  return true;
}

// sprite_create_from_screen and sprite_create_from_surface: a new sprite made from a grabbed bitmap;
// its index is given even when nothing could be read.
void createFromBitmap(SValue& result, TBitmap* bitmap, bool removeBackground, bool smooth, bool preload,
                      int32_t xorigin, int32_t yorigin) {
  // The sprite is added before the bitmap is looked at. A failed grab therefore still adds an
  // empty sprite to the table, and the script receives its index.
  int32_t index = Sprite_AddEmpty();
  if (bitmap) {
    // The last argument is the opposite of removeBackground, so exactly one of the two is set on
    // each call.
    Sprite_CreateFromBitmap(index, bitmap, true, removeBackground, smooth, preload, xorigin, yorigin,
                            !removeBackground);
    // The bitmap belongs to this function once passed in. It is freed here after the sprite was
    // made from it, and callers must not touch it again.
    TBitmap_Free(bitmap);
  }
  Resource_SetReal(result, index);
}

// sprite_add_from_screen and sprite_add_from_surface: a frame appended from a grabbed bitmap.
bool addFrameChecks(int32_t sprite, const char* vectorMessage) {
  // Called before anything is grabbed, so a refusal leaves no bitmap to free.
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to add to non-existing sprite.");
    return false;
  }
  if (isVector(sprite)) {
    Resource_Error(vectorMessage);
    return false;
  }
  return true;
}

// Takes over the bitmap and frees it after the frame was added. A null bitmap, from a grab that
// gave nothing, leaves the sprite unchanged and reports no error.
void addFrame(int32_t sprite, TBitmap* bitmap, bool removeBackground, bool smooth) {
  if (!bitmap) return;
  Sprite_AddFrameFromBitmap(sprite, bitmap, removeBackground, smooth, !removeBackground);
  TBitmap_Free(bitmap);
}

}  // namespace

bool Resource_WritePng(const char* fileName, const TBitmap* bitmap) {
  // Rejects what can't be written before the policy is asked: no name, an empty name, no bitmap,
  // or a bitmap without pixels.
  if (!fileName || !*fileName || !bitmap || !bitmap->pixels) return false;
  // Asked once only to know whether the policy accepts the name: write_png_file resolves the
  // original name itself, so a resolved path is never resolved a second time.
  char resolved[kPathSize];
  if (!LoadSave_ResolveSavePath(resolved, sizeof resolved, fileName)) return false;
  // The original name is passed, not the resolved one, for the reason given above. The true that
  // follows means the write was issued; its outcome is not examined.
  write_png_file(fileName, bitmap->pixels, bitmap->width, bitmap->height);
  return true;
}

// The caller keeps the frames and owns the returned strip, which it must free. Null comes back for
// unusable sizes, a missing frame or a failed allocation.
TBitmap* Resource_MakeStrip(const TBitmap* const* frames, int32_t count, int32_t width, int32_t height) {
  if (!frames || count <= 0 || width <= 0 || height <= 0) return nullptr;
  // The product is formed in 64 bits because width * count could overflow int32_t before it was
  // compared. A width of 65536 with 32768 frames gives 2147483648, one more than INT32_MAX, and is
  // refused.
  if (static_cast<int64_t>(width) * count > INT32_MAX) return nullptr;
  // All frames are checked before the strip is created, so an incomplete set returns with nothing
  // to release.
  for (int32_t i = 0; i < count; ++i)
    if (!frames[i] || !frames[i]->pixels) return nullptr;
  TBitmap* strip = TBitmap_Create(width * count, height, kOpaqueBlack);
  if (!strip) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const TBitmap* f = frames[i];
    // Each frame is clipped to its cell. A larger one would otherwise run into its neighbour or
    // past the strip's end, and a smaller one would be read beyond its own pixels.
    int32_t w = f->width < width ? f->width : width;
    int32_t h = f->height < height ? f->height : height;
    // Rows are copied one by one because strip and frame have different row lengths. With four
    // frames 32 wide the strip is 128 wide, and row 3 of frame 2 starts at pixel 3 * 128 + 2 * 32
    // = 448.
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(&strip->pixels[static_cast<size_t>(y) * strip->width + static_cast<size_t>(i) * width],
                  &f->pixels[static_cast<size_t>(y) * f->width], static_cast<size_t>(w) * sizeof(uint32_t));
  }
  return strip;
}

// Called by the setters below after they change a sprite's origin or collision shape, since
// instances showing that sprite have boxes worked out from the old values.
void Sprite_MarkInstancesDirty(int32_t sprite) {
  CRoom* room = Room_GetCurrent();
  // Without a current room there are no instance lists to walk.
  if (!room) return;
  for (CInstance* i = room->activeFirst; i; i = i->next)
    if (i->sprite_index == sprite) i->MarkBoxDirty();
  // Inactive instances are marked too; otherwise one that is activated later would come back with
  // an outdated box.
  for (CInstance* i = room->inactiveFirst; i; i = i->next)
    if (i->sprite_index == sprite) i->MarkBoxDirty();
}

BUILTIN(F_SpriteGetNumber) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.frames; });
}
BUILTIN(F_SpriteGetWidth) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.width; });
}
BUILTIN(F_SpriteGetHeight) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.height; });
}
BUILTIN(F_SpriteGetTransparent) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.transparent ? 1 : 0; });
}
BUILTIN(F_SpriteGetSmooth) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.smooth ? 1 : 0; });
}
BUILTIN(F_SpriteGetPreload) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.preload ? 1 : 0; });
}
BUILTIN(F_SpriteGetPrecise) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.precise ? 1 : 0; });
}
BUILTIN(F_SpriteGetXOffset) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.xorigin; });
}
BUILTIN(F_SpriteGetYOffset) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.yorigin; });
}
BUILTIN(F_SpriteGetBBoxMode) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.bboxMode; });
}
BUILTIN(F_SpriteGetBBoxLeft) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.bboxLeft; });
}
BUILTIN(F_SpriteGetBBoxRight) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.bboxRight; });
}
BUILTIN(F_SpriteGetBBoxTop) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.bboxTop; });
}
BUILTIN(F_SpriteGetBBoxBottom) {
  spriteGetter(result, argc, args, [](const SSpriteInfo& s) { return s.bboxBottom; });
}

BUILTIN(F_SpriteSetAlphaFromSprite) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0), source = a.index(1);
  // A missing sprite on either side ends the call quietly, while the vector cases below are
  // reported.
  if (!Sprite_Exists(sprite) || !Sprite_Exists(source)) return;
  if (isVector(sprite)) {
    Resource_Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
  } else if (isVector(source)) {
    Resource_Error(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite");
  } else {
    Sprite_SetAlphaFromSprite(sprite, source);
  }
}

BUILTIN(F_SpriteAdd) {
  ResourceArgs a(argc, args);
  // The index from Sprite_Add is handed on unchecked, so whatever it returns on failure becomes
  // the script's result.
  Resource_SetReal(result, Sprite_Add(a.name(0), a.integer(1), false, a.flagAtLeast(2), a.flag(3), false,
                                      a.integer(4), a.integer(5)));
}

BUILTIN(F_SpriteCreateFromScreen) {
  ResourceArgs a(argc, args);
  TBitmap* bitmap = GR_D3D_GrabScreenToBitmap(a.integer(0), a.integer(1), a.integer(2), a.integer(3));
  // createFromBitmap takes the bitmap over, null or not, so there is nothing to free here. Screen
  // grabs ask for preload, while the surface variant below does not.
  createFromBitmap(result, bitmap, a.flag(4), a.flag(5), true, a.integer(6), a.integer(7));
}

BUILTIN(F_SpriteCreateFromSurface) {
  ResourceArgs a(argc, args);
  TBitmap* bitmap = GR_Surface_ToBitmap(a.integer(0), a.integer(1), a.integer(2), a.integer(3), a.integer(4));
  createFromBitmap(result, bitmap, a.flag(5), a.flag(6), false, a.integer(7), a.integer(8));
}

BUILTIN(F_SpriteAddFromScreen) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  // The checks must precede the grab: it is made while the arguments of addFrame are evaluated,
  // and addFrame is what frees it.
  if (!addFrameChecks(sprite, "sprite_add_from_screen: not supported with vector sprites")) return;
  addFrame(sprite, GR_D3D_GrabScreenToBitmap(a.integer(1), a.integer(2), a.integer(3), a.integer(4)), a.flag(5),
           a.flag(6));
}

BUILTIN(F_SpriteAddFromSurface) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!addFrameChecks(sprite, "sprite_add_from_surface: not supported with vector sprites")) return;
  addFrame(sprite, GR_Surface_ToBitmap(a.integer(1), a.integer(2), a.integer(3), a.integer(4), a.integer(5)),
           a.flag(6), a.flag(7));
}

// sprite_replace checks its own count and kinds: a string file name and numbers everywhere else.
BUILTIN(F_SpriteReplace) {
  ResourceArgs a(argc, args);
  // Every refusal below leaves this 0, the same value a failed Sprite_Replace gives.
  Resource_SetReal(result, 0.0);
  // The count comes before the kinds because the loop below looks at slots 0 to 6, which must all
  // be present.
  if (argc != 7) {
    Resource_Error("sprite_replace: illegal argument count");
    return;
  }
  bool kindsOk = a.isText(1);
  // Slot 1 is the file name, already tested as text, so the loop skips it and asks for a number in
  // the other six.
  for (int32_t i = 0; i < 7; ++i)
    if (i != 1 && !a.isNumber(i)) kindsOk = false;
  if (!kindsOk) {
    Resource_Error("sprite_replace: illegal argument type");
    return;
  }
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to replace non-existing sprite.");
    return;
  }
  bool ok = Sprite_Replace(sprite, a.name(1), a.integer(2), true, a.flag(3), a.flag(4), true, a.integer(5),
                           a.integer(6));
  Resource_SetReal(result, ok ? 1.0 : 0.0);
}

// sprite_save_strip: every frame side by side in one PNG of the save area.
BUILTIN(F_SpriteSaveStrip) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  // The text is borrowed from the arguments; it is used until the PNG is written and not freed
  // here.
  const char* fileName = a.text(1);
  if (!saveChecks(sprite, fileName, "sprite_save_strip: not supported for vector sprites")) return;
  SSpriteInfo info;
  // A sprite without frames ends here in silence, which also keeps the allocation below from
  // having size zero.
  if (!spriteInfo(sprite, &info) || info.frames <= 0) return;
  auto** frames = static_cast<TBitmap**>(MEM_ALLOC(sizeof(TBitmap*) * static_cast<size_t>(info.frames)));
  bool complete = true;
  // The loop goes on after a missing frame so that every array entry is set. The clean-up below
  // visits all of them and would otherwise read uninitialised pointers.
  for (int32_t i = 0; i < info.frames; ++i) {
    frames[i] = Sprite_GetFrameBitmap(sprite, i);
    if (!frames[i]) complete = false;
  }
  // A null strip has two sources, a missing frame or a refusal by Resource_MakeStrip. Only the
  // first is logged.
  TBitmap* strip = complete ? Resource_MakeStrip(frames, info.frames, info.width, info.height) : nullptr;
  if (!complete) DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
  if (strip) Resource_WritePng(fileName, strip);
  // Strip and frames are separate bitmaps, all owned here. The frames must be freed before the
  // array that holds their pointers.
  TBitmap_Free(strip);
  for (int32_t i = 0; i < info.frames; ++i) TBitmap_Free(frames[i]);
  MEM_FREE(frames);
}

BUILTIN(F_SpriteDelete) {
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), Sprite_Exists, Sprite_Delete,
                         "Trying to delete non-existing sprite.");
}

BUILTIN(F_SpriteDuplicate) {
  Resource_SetReal(result, 0.0);
  int32_t sprite = ResourceArgs(argc, args).index(0);
  // Missing, vector and skeleton sprites are refused in that order, each with its own message, and
  // the result stays 0.
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to duplicate non-existing sprite.");
  } else if (isVector(sprite)) {
    Resource_Error("sprite_duplicate: not supported for vector sprites");
  } else if (isSkeleton(sprite)) {
    Resource_Error("sprite_duplicate: not supported for skeleton based sprites");
  } else {
    Resource_SetReal(result, Sprite_Duplicate(sprite));
  }
}

BUILTIN(F_SpriteAssign) {
  ResourceArgs a(argc, args);
  int32_t destination = a.index(0), source = a.index(1);
  if (!Sprite_Exists(destination)) {
    Resource_Error("Cannot assign to non-existing sprite");
  } else if (!Sprite_Exists(source)) {
    // refuseKinds returns true once it has reported a reason. The && then skips Sprite_Assign, so
    // the sprite is untouched and no second error follows.
    Resource_Error("Cannot assign from non-existing sprite");
  } else if (!refuseKinds("sprite_assign", destination, source) && !Sprite_Assign(destination, source)) {
    Resource_Error("Error assigning a sprite.");
  }
}

BUILTIN(F_SpriteMerge) {
  ResourceArgs a(argc, args);
  int32_t destination = a.index(0), source = a.index(1);
  if (!Sprite_Exists(destination)) {
    Resource_Error("Trying to merge to non-existing sprite.");
  } else if (!Sprite_Exists(source)) {
    Resource_Error("Trying to merge from non-existing sprite.");
  } else if (!refuseKinds("sprite_merge", destination, source)) {
    Sprite_Merge(destination, source);
  }
}

// sprite_save: one frame as a PNG of the sprite's size in the save area.
BUILTIN(F_SpriteSave) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  const char* fileName = a.text(2);
  if (!saveChecks(sprite, fileName, "sprite_save: not supported for vector sprites")) return;
  // The frame is owned by this function from here on and is freed at the end on both branches,
  // including when it has no pixels.
  TBitmap* frame = Sprite_GetFrameBitmap(sprite, a.integer(1));
  if (!frame || !frame->pixels) {
    DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
  } else {
    Resource_WritePng(fileName, frame);
  }
  TBitmap_Free(frame);
}

BUILTIN(F_SpriteCollisionMask) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to set the collision mask of non-existing sprite.");
  } else if (isVector(sprite)) {
    Resource_Error("sprite_collision_mask: not supported for vector sprites");
  } else {
    Sprite_SetCollisionMask(sprite, a.flag(1), a.integer(2), a.integer(3), a.integer(4), a.integer(5), a.integer(6),
                            a.integer(7), a.integer(8));
  }
}

BUILTIN(F_SpriteSetOffset) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) return;
  Sprite_SetOffset(sprite, a.integer(1), a.integer(2));
  // The marking follows the change, so a box worked out again from now on uses the new origin.
  Sprite_MarkInstancesDirty(sprite);
}

BUILTIN(F_SpriteSetBBoxMode) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) return;
  Sprite_SetBBoxMode(sprite, a.integer(1));
  Sprite_MarkInstancesDirty(sprite);
}

BUILTIN(F_SpriteSetBBox) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) return;
  Sprite_SetBoundingBox(sprite, a.integer(1), a.integer(2), a.integer(3), a.integer(4));
  Sprite_MarkInstancesDirty(sprite);
}

BUILTIN(F_SpriteSetPrecise) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  SSpriteInfo info;
  if (!spriteInfo(sprite, &info)) return;
  // Only switching precise on can be refused, and only for a vector sprite without masks.
  // Switching it off is allowed for any existing sprite.
  bool precise = a.flagAtLeast(1);
  if (precise && info.kind == SPRITE_KIND_VECTOR && !info.hasCollisionMasks) {
    Resource_Error(
        "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated");
    return;
  }
  Sprite_SetPrecise(sprite, precise);
  Sprite_MarkInstancesDirty(sprite);
}
