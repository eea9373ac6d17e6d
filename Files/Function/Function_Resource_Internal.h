// What the files of the resource family share: argument reading, error reports, results, and the
// built-ins of each resource kind registered from the family's one table.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"

class CInstance;

// Reads the arguments of one call by the family's conventions. A position past the call's arguments
// reads as an undefined value, so no built-in reads beyond what it was given.
class ResourceArgs {
 public:
  ResourceArgs(int32_t argc, const SValue* args) : m_argc(argc < 0 ? 0 : argc), m_args(args) {}

  int32_t count() const { return m_argc; }
  bool isNumber(int32_t i) const;
  bool isText(int32_t i) const;
  // A number's value; 0 for anything else.
  double real(int32_t i) const;
  // Rounded to the nearest integer, halves to even; -1 for a value that is not a number.
  int32_t index(int32_t i) const;
  // Rounded to the nearest integer, halves to even; 0 for a value that is not a number.
  int32_t integer(int32_t i) const;
  // Truncated toward zero; 0 for a value that is not a number.
  int32_t truncated(int32_t i) const;
  // The value in single precision.
  float single(int32_t i) const { return static_cast<float>(real(i)); }
  // An index that passes through single precision first.
  int32_t singleIndex(int32_t i) const;
  // True above 0.5.
  bool flag(int32_t i) const { return real(i) > 0.5; }
  // True at 0.5 and above.
  bool flagAtLeast(int32_t i) const { return real(i) >= 0.5; }
  // A string's text (null for a string without text); null for any other kind.
  const char* text(int32_t i) const;
  // text, with "" in place of null.
  const char* name(int32_t i) const;

 private:
  const SValue* at(int32_t i) const;
  int32_t m_argc;
  const SValue* m_args;
};

// A non-fatal run-time error of the family.
void Resource_Error(const char* message);
// The result becomes a real / a copy of the text (null gives a string without text). The result held
// nothing that needs releasing (the caller passes real 0, and defaults are reals).
void Resource_SetReal(SValue& result, double value);
void Resource_SetText(SValue& result, const char* text);
// The body of the resource delete built-ins: 1 when the table deleted index, else 0; an index that names
// nothing reports message.
void Resource_DeleteChecked(SValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                            const char* message);
// Logs "unsupported function" on the runner console and gives -1.
void Resource_Unsupported(SValue& result);

#define RESOURCE_BUILTIN(name)                                                                       \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self,                        \
            [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

// Names, existence and lookups.
RESOURCE_BUILTIN(F_SpriteExists);
RESOURCE_BUILTIN(F_SpriteName);
RESOURCE_BUILTIN(F_BackgroundExists);
RESOURCE_BUILTIN(F_BackgroundName);
RESOURCE_BUILTIN(F_SoundExists);
RESOURCE_BUILTIN(F_SoundName);
RESOURCE_BUILTIN(F_FontExists);
RESOURCE_BUILTIN(F_FontName);
RESOURCE_BUILTIN(F_ScriptExists);
RESOURCE_BUILTIN(F_ScriptName);
RESOURCE_BUILTIN(F_PathExists);
RESOURCE_BUILTIN(F_PathName);
RESOURCE_BUILTIN(F_TimelineExists);
RESOURCE_BUILTIN(F_TimelineName);
RESOURCE_BUILTIN(F_ObjectExists);
RESOURCE_BUILTIN(F_ObjectName);
RESOURCE_BUILTIN(F_RoomExists);
RESOURCE_BUILTIN(F_RoomName);
RESOURCE_BUILTIN(F_AssetGetIndex);
RESOURCE_BUILTIN(F_AssetGetType);
// Returns 0 and does nothing (cache sizes, texture page entries).
RESOURCE_BUILTIN(F_ResourceNothing);

// Sprites.
RESOURCE_BUILTIN(F_SpriteGetNumber);
RESOURCE_BUILTIN(F_SpriteGetWidth);
RESOURCE_BUILTIN(F_SpriteGetHeight);
RESOURCE_BUILTIN(F_SpriteGetTransparent);
RESOURCE_BUILTIN(F_SpriteGetSmooth);
RESOURCE_BUILTIN(F_SpriteGetPreload);
RESOURCE_BUILTIN(F_SpriteGetPrecise);
RESOURCE_BUILTIN(F_SpriteGetXOffset);
RESOURCE_BUILTIN(F_SpriteGetYOffset);
RESOURCE_BUILTIN(F_SpriteGetBBoxMode);
RESOURCE_BUILTIN(F_SpriteGetBBoxLeft);
RESOURCE_BUILTIN(F_SpriteGetBBoxRight);
RESOURCE_BUILTIN(F_SpriteGetBBoxTop);
RESOURCE_BUILTIN(F_SpriteGetBBoxBottom);
RESOURCE_BUILTIN(F_SpriteSetAlphaFromSprite);
RESOURCE_BUILTIN(F_SpriteAdd);
RESOURCE_BUILTIN(F_SpriteCreateFromScreen);
RESOURCE_BUILTIN(F_SpriteCreateFromSurface);
RESOURCE_BUILTIN(F_SpriteAddFromScreen);
RESOURCE_BUILTIN(F_SpriteAddFromSurface);
RESOURCE_BUILTIN(F_SpriteReplace);
RESOURCE_BUILTIN(F_ResourceUnsupported);
RESOURCE_BUILTIN(F_SpriteSaveStrip);
RESOURCE_BUILTIN(F_SpriteDelete);
RESOURCE_BUILTIN(F_SpriteDuplicate);
RESOURCE_BUILTIN(F_SpriteAssign);
RESOURCE_BUILTIN(F_SpriteMerge);
RESOURCE_BUILTIN(F_SpriteSave);
RESOURCE_BUILTIN(F_SpriteCollisionMask);
RESOURCE_BUILTIN(F_SpriteSetOffset);
RESOURCE_BUILTIN(F_SpriteSetBBoxMode);
RESOURCE_BUILTIN(F_SpriteSetBBox);
RESOURCE_BUILTIN(F_SpriteSetPrecise);

// Backgrounds.
RESOURCE_BUILTIN(F_BackgroundGetWidth);
RESOURCE_BUILTIN(F_BackgroundGetHeight);
RESOURCE_BUILTIN(F_BackgroundGetTransparent);
RESOURCE_BUILTIN(F_BackgroundGetSmooth);
RESOURCE_BUILTIN(F_BackgroundGetPreload);
RESOURCE_BUILTIN(F_BackgroundSetAlphaFromBackground);
RESOURCE_BUILTIN(F_BackgroundCreateColour);
RESOURCE_BUILTIN(F_BackgroundCreateGradient);
RESOURCE_BUILTIN(F_BackgroundCreateFromScreen);
RESOURCE_BUILTIN(F_BackgroundCreateFromSurface);
RESOURCE_BUILTIN(F_BackgroundAdd);
RESOURCE_BUILTIN(F_BackgroundReplace);
RESOURCE_BUILTIN(F_BackgroundDelete);
RESOURCE_BUILTIN(F_BackgroundDuplicate);
RESOURCE_BUILTIN(F_BackgroundAssign);
RESOURCE_BUILTIN(F_BackgroundSave);

// Sounds.
RESOURCE_BUILTIN(F_SoundGetKind);
RESOURCE_BUILTIN(F_SoundGetPreload);
RESOURCE_BUILTIN(F_SoundDiscard);
RESOURCE_BUILTIN(F_SoundRestore);
RESOURCE_BUILTIN(F_SoundAdd);
RESOURCE_BUILTIN(F_SoundReplace);
RESOURCE_BUILTIN(F_SoundDelete);

// Fonts.
RESOURCE_BUILTIN(F_FontGetFontName);
RESOURCE_BUILTIN(F_FontGetSize);
RESOURCE_BUILTIN(F_FontGetBold);
RESOURCE_BUILTIN(F_FontGetItalic);
RESOURCE_BUILTIN(F_FontGetFirst);
RESOURCE_BUILTIN(F_FontGetLast);
RESOURCE_BUILTIN(F_FontAdd);
RESOURCE_BUILTIN(F_FontAddSprite);
RESOURCE_BUILTIN(F_FontAddSpriteExt);
RESOURCE_BUILTIN(F_FontReplace);
RESOURCE_BUILTIN(F_FontReplaceSprite);
RESOURCE_BUILTIN(F_FontReplaceSpriteExt);
RESOURCE_BUILTIN(F_FontDelete);

// Scripts.
RESOURCE_BUILTIN(F_ScriptGetText);
RESOURCE_BUILTIN(F_ScriptExecute);

// Paths.
RESOURCE_BUILTIN(F_PathGetLength);
RESOURCE_BUILTIN(F_PathGetKind);
RESOURCE_BUILTIN(F_PathGetClosed);
RESOURCE_BUILTIN(F_PathGetPrecision);
RESOURCE_BUILTIN(F_PathGetNumber);
RESOURCE_BUILTIN(F_PathGetPointX);
RESOURCE_BUILTIN(F_PathGetPointY);
RESOURCE_BUILTIN(F_PathGetPointSpeed);
RESOURCE_BUILTIN(F_PathGetX);
RESOURCE_BUILTIN(F_PathGetY);
RESOURCE_BUILTIN(F_PathGetSpeed);
RESOURCE_BUILTIN(F_PathSetKind);
RESOURCE_BUILTIN(F_PathSetClosed);
RESOURCE_BUILTIN(F_PathSetPrecision);
RESOURCE_BUILTIN(F_PathAdd);
RESOURCE_BUILTIN(F_PathDuplicate);
RESOURCE_BUILTIN(F_PathAssign);
RESOURCE_BUILTIN(F_PathAppend);
RESOURCE_BUILTIN(F_PathDelete);
RESOURCE_BUILTIN(F_PathAddPoint);
RESOURCE_BUILTIN(F_PathInsertPoint);
RESOURCE_BUILTIN(F_PathChangePoint);
RESOURCE_BUILTIN(F_PathDeletePoint);
RESOURCE_BUILTIN(F_PathClearPoints);
RESOURCE_BUILTIN(F_PathReverse);
RESOURCE_BUILTIN(F_PathMirror);
RESOURCE_BUILTIN(F_PathFlip);
RESOURCE_BUILTIN(F_PathRotate);
RESOURCE_BUILTIN(F_PathRescale);
RESOURCE_BUILTIN(F_PathShift);

// Time lines.
RESOURCE_BUILTIN(F_TimelineSize);
RESOURCE_BUILTIN(F_TimelineMaxMoment);
RESOURCE_BUILTIN(F_TimelineAdd);
RESOURCE_BUILTIN(F_TimelineDelete);
RESOURCE_BUILTIN(F_TimelineMomentClear);
RESOURCE_BUILTIN(F_TimelineClear);
RESOURCE_BUILTIN(F_TimelineMomentAdd);
RESOURCE_BUILTIN(F_TimelineMomentAddScript);

// Objects.
RESOURCE_BUILTIN(F_ObjectGetSprite);
RESOURCE_BUILTIN(F_ObjectGetDepth);
RESOURCE_BUILTIN(F_ObjectGetMask);
RESOURCE_BUILTIN(F_ObjectGetParent);
RESOURCE_BUILTIN(F_ObjectGetSolid);
RESOURCE_BUILTIN(F_ObjectGetVisible);
RESOURCE_BUILTIN(F_ObjectGetPersistent);
RESOURCE_BUILTIN(F_ObjectGetPhysics);
RESOURCE_BUILTIN(F_ObjectSetSprite);
RESOURCE_BUILTIN(F_ObjectSetMask);
RESOURCE_BUILTIN(F_ObjectSetDepth);
RESOURCE_BUILTIN(F_ObjectSetSolid);
RESOURCE_BUILTIN(F_ObjectSetVisible);
RESOURCE_BUILTIN(F_ObjectSetPersistent);
RESOURCE_BUILTIN(F_ObjectSetParent);
RESOURCE_BUILTIN(F_ObjectIsAncestor);
RESOURCE_BUILTIN(F_ObjectAdd);
RESOURCE_BUILTIN(F_ObjectDelete);
RESOURCE_BUILTIN(F_ObjectEventClear);
RESOURCE_BUILTIN(F_ObjectEventAdd);

// Rooms.
RESOURCE_BUILTIN(F_RoomSetWidth);
RESOURCE_BUILTIN(F_RoomSetHeight);
RESOURCE_BUILTIN(F_RoomSetCaption);
RESOURCE_BUILTIN(F_RoomSetPersistent);
RESOURCE_BUILTIN(F_RoomSetCode);
RESOURCE_BUILTIN(F_RoomSetBackgroundColour);
RESOURCE_BUILTIN(F_RoomSetBackground);
RESOURCE_BUILTIN(F_RoomSetView);
RESOURCE_BUILTIN(F_RoomSetViewEnabled);
RESOURCE_BUILTIN(F_RoomAdd);
RESOURCE_BUILTIN(F_RoomDuplicate);
RESOURCE_BUILTIN(F_RoomAssign);
RESOURCE_BUILTIN(F_RoomInstanceAdd);
RESOURCE_BUILTIN(F_RoomInstanceClear);
RESOURCE_BUILTIN(F_RoomTileAdd);
RESOURCE_BUILTIN(F_RoomTileAddExt);
RESOURCE_BUILTIN(F_RoomTileClear);
