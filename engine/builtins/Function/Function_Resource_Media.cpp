// The background, sound and font built-ins of the resource family.
#include "engine/assets/Background/Background_Table.h"
#include "engine/core/Base/Console.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/builtins/Function/Function_Resource.h"
#include "engine/builtins/Function/Function_Resource_Internal.h"
#include "engine/render/Graphics_API/Graphics_Bitmap.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Drawing/Graphics_Surface.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/audio/Sound_Table.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {

// Answers script calls on backgrounds, sounds and fonts. Arguments are read through ResourceArgs,
// the index is usually checked with the Exists function of its kind, and the table's answer is
// then written into result. Getters store their failure value before looking anything up, so an
// early exit needs no further work. The built-ins that add, replace, delete, discard or restore
// sounds first consult the audio option through newAudio and do nothing when it is set; the two
// sound getters ignore it. Bitmaps obtained for creating or saving a background are freed here
// after use.
bool newAudio() { return Option_Word(kOptNewAudio) != 0; }

// A background getter: the value of an existing background, else -1.
enum class BackgroundField { Width, Height, Transparent, Smooth, Preload };

void backgroundGetter(SValue& result, int32_t argc, SValue* args, BackgroundField field) {
  // Set first, so that a missing background leaves -1 on the early return below.
  Resource_SetReal(result, -1.0);
  // Halves round to even, so 2.5 selects background 2 and 3.5 selects 4. A value that is not a
  // number becomes -1.
  int32_t index = ResourceArgs(argc, args).index(0);
  const CBackground* b = Background_Exists(index) ? Background_Get(index) : nullptr;
  if (!b) return;
  // One call delivers all three flags, so they are fetched together even when a size is wanted. A
  // flag the call leaves alone reads as 0.
  bool transparent = false, smooth = false, preload = false;
  Background_GetFlags(index, &transparent, &smooth, &preload);
  switch (field) {
    case BackgroundField::Width:
      Resource_SetReal(result, b->GetWidth());
      break;
    case BackgroundField::Height:
      Resource_SetReal(result, b->GetHeight());
      break;
    case BackgroundField::Transparent:
      Resource_SetReal(result, transparent ? 1.0 : 0.0);
      break;
    case BackgroundField::Smooth:
      Resource_SetReal(result, smooth ? 1.0 : 0.0);
      break;
    case BackgroundField::Preload:
      Resource_SetReal(result, preload ? 1.0 : 0.0);
      break;
  }
}

// A new background made from a grabbed bitmap; its index is given even when nothing could be read.
void backgroundFromBitmap(SValue& result, TBitmap* bitmap, bool removeBackground, bool smooth) {
  int32_t index = Background_AddEmpty();
  if (bitmap) {
    // The last argument is the inverse of removeBackground: a call that removes the background
    // passes true, smooth, false, false, and one that keeps it passes false, smooth, false, true.
    Background_CreateFromBitmap(index, bitmap, removeBackground, smooth, false, !removeBackground);
    // This function takes over the grabbed bitmap, so callers hand it straight in and must not
    // free or use it afterwards.
    TBitmap_Free(bitmap);
  }
  Resource_SetReal(result, index);
}

// A font getter: the field of an existing font, else -1.
template <typename Field>
void fontGetter(SValue& result, int32_t argc, SValue* args, Field field) {
  Resource_SetReal(result, -1.0);
  int32_t index = ResourceArgs(argc, args).index(0);
  SFontInfo info{};
  // The field callable runs only after the font exists and its info was filled in; if either step
  // fails, the -1 stays.
  if (Font_Exists(index) && Font_GetInfo(index, &info)) Resource_SetReal(result, field(info));
}

// The two checks of the font replacements that take a sprite; true when both pass.
bool fontSpriteChecks(int32_t font, int32_t sprite) {
  // The font is tested before the sprite, so when both are missing only the font error is
  // reported. Callers store 0 in result beforehand and simply return on false.
  if (!Font_Exists(font)) {
    Resource_Error("Trying to replace non-existing font.");
    return false;
  }
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to replace font from non-existing sprite.");
    return false;
  }
  return true;
}

}  // namespace

BUILTIN(F_BackgroundGetWidth) {
  backgroundGetter(result, argc, args, BackgroundField::Width);
}
BUILTIN(F_BackgroundGetHeight) {
  backgroundGetter(result, argc, args, BackgroundField::Height);
}
BUILTIN(F_BackgroundGetTransparent) {
  backgroundGetter(result, argc, args, BackgroundField::Transparent);
}
BUILTIN(F_BackgroundGetSmooth) {
  backgroundGetter(result, argc, args, BackgroundField::Smooth);
}
BUILTIN(F_BackgroundGetPreload) {
  backgroundGetter(result, argc, args, BackgroundField::Preload);
}

BUILTIN(F_BackgroundSetAlphaFromBackground) {
  ResourceArgs a(argc, args);
  int32_t background = a.index(0), source = a.index(1);
  // Both indices must exist. Otherwise the call is ignored without a run-time error, and result is
  // not written in either case.
  if (Background_Exists(background) && Background_Exists(source)) Background_SetAlphaFromBackground(background, source);
}

BUILTIN(F_BackgroundCreateColour) {
  ResourceArgs a(argc, args);
  // The slot is created first because the drawing call needs an index to fill. That index is
  // returned whatever the call does with the sizes, which read as 0 when they are not numbers.
  int32_t index = Background_AddEmpty();
  Background_CreateColour(index, a.integer(0), a.integer(1), a.integer(2), true);
  Resource_SetReal(result, index);
}

BUILTIN(F_BackgroundCreateGradient) {
  ResourceArgs a(argc, args);
  int32_t index = Background_AddEmpty();
  Background_CreateGradient(index, a.integer(0), a.integer(1), a.integer(2), a.integer(3), a.integer(4), true);
  Resource_SetReal(result, index);
}

BUILTIN(F_BackgroundCreateFromScreen) {
  ResourceArgs a(argc, args);
  // These flags must exceed 0.5, while F_BackgroundAdd accepts 0.5 itself: an argument of exactly
  // 0.5 is false here and true there.
  backgroundFromBitmap(result, GR_D3D_GrabScreenToBitmap(a.integer(0), a.integer(1), a.integer(2), a.integer(3)),
                       a.flag(4), a.flag(5));
}

BUILTIN(F_BackgroundCreateFromSurface) {
  ResourceArgs a(argc, args);
  // The grab takes five numbers instead of four, which moves the two flags to positions 5 and 6.
  backgroundFromBitmap(result,
                       GR_Surface_ToBitmap(a.integer(0), a.integer(1), a.integer(2), a.integer(3), a.integer(4)),
                       a.flag(5), a.flag(6));
}

BUILTIN(F_BackgroundAdd) {
  ResourceArgs a(argc, args);
  // A missing or non-string file name arrives as an empty string, not null. The table's return
  // value goes to the script unchanged.
  Resource_SetReal(result, Background_Add(a.name(0), a.flagAtLeast(1), a.flagAtLeast(2), true));
}

BUILTIN(F_BackgroundReplace) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, 0.0);
  int32_t background = a.index(0);
  if (!Background_Exists(background)) {
    Resource_Error("Trying to replace non-existing background.");
    return;
  }
  bool ok = Background_Replace(background, a.name(1), a.flagAtLeast(2), a.flagAtLeast(3), true);
  Resource_SetReal(result, ok ? 1.0 : 0.0);
}

BUILTIN(F_BackgroundDelete) {
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), Background_Exists, Background_Delete,
                         "Trying to delete non-existing background.");
}

BUILTIN(F_BackgroundDuplicate) {
  Resource_SetReal(result, 0.0);
  int32_t background = ResourceArgs(argc, args).index(0);
  if (!Background_Exists(background)) {
    Resource_Error("Trying to duplicate non-existing background.");
    return;
  }
  Resource_SetReal(result, Background_Duplicate(background));
}

BUILTIN(F_BackgroundAssign) {
  ResourceArgs a(argc, args);
  // There is no existence check here: a false return from Background_Assign is what raises the
  // error.
  if (!Background_Assign(a.index(0), a.index(1))) Resource_Error("Error assigning a background.");
}

// background_save: the image as a PNG of the background's size in the save area.
BUILTIN(F_BackgroundSave) {
  ResourceArgs a(argc, args);
  int32_t background = a.index(0);
  // Read with text, not name, so a non-string argument arrives as null; the test below treats null
  // and empty names alike.
  const char* fileName = a.text(1);
  if (!Background_Exists(background)) {
    Resource_Error("Trying to save non-existing background bitmap.");
    return;
  }
  if (!fileName || !*fileName) {
    Resource_Error("Trying to save background bitmap to empty image file name.");
    return;
  }
  TBitmap* bitmap = Background_GetBitmap(background);
  // Missing pixel data is only logged on the console; unlike the two checks above, it raises no
  // run-time error.
  if (!bitmap || !bitmap->pixels) {
    DebugConsole->Output("background_save() failed - no bitmap data available\n");
  } else {
    Resource_WritePng(fileName, bitmap);
  }
  // Both branches meet here, so a bitmap without pixels is released as well.
  TBitmap_Free(bitmap);
}

BUILTIN(F_SoundGetKind) {
  Resource_SetReal(result, -1.0);
  int32_t kind = 0;
  bool preload = false;
  int32_t sound = ResourceArgs(argc, args).index(0);
  // The existence test short-circuits the info call, and -1 remains if either fails.
  if (Sound_Exists(sound) && Sound_GetInfo(sound, &kind, &preload)) Resource_SetReal(result, kind);
}

BUILTIN(F_SoundGetPreload) {
  Resource_SetReal(result, -1.0);
  int32_t kind = 0;
  bool preload = false;
  int32_t sound = ResourceArgs(argc, args).index(0);
  // The kind is fetched only because Sound_GetInfo delivers both values; it is not used here.
  if (Sound_Exists(sound) && Sound_GetInfo(sound, &kind, &preload)) Resource_SetReal(result, preload ? 1.0 : 0.0);
}

BUILTIN(F_SoundDiscard) {
  int32_t sound = ResourceArgs(argc, args).index(0);
  // A sound that does not exist is skipped silently, whereas replacing or deleting one reports an
  // error.
  if (!newAudio() && Sound_Exists(sound)) Sound_Release(sound);
}

BUILTIN(F_SoundRestore) {
  int32_t sound = ResourceArgs(argc, args).index(0);
  if (!newAudio() && Sound_Exists(sound)) Sound_Prepare(sound);
}

BUILTIN(F_SoundAdd) {
  // Returns before result is written, so the script receives the caller's default.
  if (newAudio()) return;
  ResourceArgs a(argc, args);
  Resource_SetReal(result, Sound_Add(a.name(0), a.integer(1), a.flagAtLeast(2)));
}

BUILTIN(F_SoundReplace) {
  if (newAudio()) return;
  ResourceArgs a(argc, args);
  int32_t sound = a.index(0);
  if (!Sound_Exists(sound)) {
    Resource_Error("Trying to replace non-existing sound.");
    return;
  }
  // Nothing stores 0 beforehand, so the error exit above relies on the caller's default result.
  Resource_SetReal(result, Sound_Replace(sound, a.name(1), a.integer(2), a.flagAtLeast(3)) ? 1.0 : 0.0);
}

BUILTIN(F_SoundDelete) {
  // The option is tested before the index, so with it set even a missing sound raises no error.
  if (newAudio()) return;
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), Sound_Exists, Sound_Delete,
                         "Trying to delete non-existing sound.");
}

BUILTIN(F_FontGetFontName) {
  int32_t font = ResourceArgs(argc, args).index(0);
  SFontInfo info{};
  // The conditional applies to the whole && expression, so a missing font gives a string without
  // text, not the -1 of the numeric font getters. The face name may point into the local info
  // because Resource_SetText copies it.
  Resource_SetText(result, Font_Exists(font) && Font_GetInfo(font, &info) ? info.faceName : nullptr);
}

BUILTIN(F_FontGetSize) {
  fontGetter(result, argc, args, [](const SFontInfo& f) { return f.size; });
}
BUILTIN(F_FontGetBold) {
  // The bool becomes 1 or 0, so a script can tell "not bold" (0) from "no such font" (-1).
  fontGetter(result, argc, args, [](const SFontInfo& f) { return f.bold ? 1 : 0; });
}
BUILTIN(F_FontGetItalic) {
  fontGetter(result, argc, args, [](const SFontInfo& f) { return f.italic ? 1 : 0; });
}
BUILTIN(F_FontGetFirst) {
  fontGetter(result, argc, args, [](const SFontInfo& f) { return f.first; });
}
BUILTIN(F_FontGetLast) {
  fontGetter(result, argc, args, [](const SFontInfo& f) { return f.last; });
}

BUILTIN(F_FontAdd) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, Font_Add(a.name(0), a.integer(1), a.flagAtLeast(2), a.flagAtLeast(3), a.integer(4),
                                    a.integer(5)));
}

BUILTIN(F_FontAddSprite) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to create font from non-existing sprite.");
    return;
  }
  // Argument 1 is a number here; F_FontAddSpriteExt takes a string in the same position and
  // otherwise reads its arguments alike.
  Resource_SetReal(result, Font_AddSprite(sprite, a.integer(1), a.flagAtLeast(2), a.integer(3)));
}

BUILTIN(F_FontAddSpriteExt) {
  ResourceArgs a(argc, args);
  int32_t sprite = a.index(0);
  if (!Sprite_Exists(sprite)) {
    Resource_Error("Trying to create font from non-existing sprite.");
    return;
  }
  Resource_SetReal(result, Font_AddSpriteExt(sprite, a.name(1), a.flagAtLeast(2), a.integer(3)));
}

BUILTIN(F_FontReplace) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, 0.0);
  int32_t font = a.index(0);
  if (!Font_Exists(font)) {
    Resource_Error("Trying to replace non-existing font.");
    return;
  }
  // Arguments 1 to 6 are read just as F_FontAdd reads its 0 to 5, shifted by one because the font
  // index comes first.
  bool ok = Font_Replace(font, a.name(1), a.integer(2), a.flagAtLeast(3), a.flagAtLeast(4), a.integer(5),
                         a.integer(6));
  Resource_SetReal(result, ok ? 1.0 : 0.0);
}

BUILTIN(F_FontReplaceSprite) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, 0.0);
  int32_t font = a.index(0), sprite = a.index(1);
  // On failure the error has already been reported and result already holds 0.
  if (!fontSpriteChecks(font, sprite)) return;
  Resource_SetReal(result, Font_ReplaceSprite(font, sprite, a.integer(2), a.flagAtLeast(3), a.integer(4)) ? 1.0 : 0.0);
}

BUILTIN(F_FontReplaceSpriteExt) {
  ResourceArgs a(argc, args);
  Resource_SetReal(result, 0.0);
  int32_t font = a.index(0), sprite = a.index(1);
  if (!fontSpriteChecks(font, sprite)) return;
  // Argument 2 is read as text, with an empty string for anything that has none, where
  // F_FontReplaceSprite reads a number.
  bool ok = Font_ReplaceSpriteExt(font, sprite, a.name(2), a.flagAtLeast(3), a.integer(4));
  Resource_SetReal(result, ok ? 1.0 : 0.0);
}

BUILTIN(F_FontDelete) {
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), Font_Exists, Font_Delete,
                         "Trying to delete non-existing font.");
}
