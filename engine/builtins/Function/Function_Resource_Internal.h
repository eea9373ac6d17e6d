// What the files of the resource family share: argument reading, error reports, results, and the
// built-ins of each resource kind registered from the family's one table.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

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

// Names, existence and lookups.
BUILTIN(F_SpriteExists);
BUILTIN(F_SpriteName);
BUILTIN(F_BackgroundExists);
BUILTIN(F_BackgroundName);
BUILTIN(F_SoundExists);
BUILTIN(F_SoundName);
BUILTIN(F_FontExists);
BUILTIN(F_FontName);
BUILTIN(F_ScriptExists);
BUILTIN(F_ScriptName);
BUILTIN(F_PathExists);
BUILTIN(F_PathName);
BUILTIN(F_TimelineExists);
BUILTIN(F_TimelineName);
BUILTIN(F_ObjectExists);
BUILTIN(F_ObjectName);
BUILTIN(F_RoomExists);
BUILTIN(F_RoomName);
BUILTIN(F_AssetGetIndex);
BUILTIN(F_AssetGetType);
// Returns 0 and does nothing (cache sizes, texture page entries).
BUILTIN(F_ResourceNothing);

// Sprites.
BUILTIN(F_SpriteGetNumber);
BUILTIN(F_SpriteGetWidth);
BUILTIN(F_SpriteGetHeight);
BUILTIN(F_SpriteGetTransparent);
BUILTIN(F_SpriteGetSmooth);
BUILTIN(F_SpriteGetPreload);
BUILTIN(F_SpriteGetPrecise);
BUILTIN(F_SpriteGetXOffset);
BUILTIN(F_SpriteGetYOffset);
BUILTIN(F_SpriteGetBBoxMode);
BUILTIN(F_SpriteGetBBoxLeft);
BUILTIN(F_SpriteGetBBoxRight);
BUILTIN(F_SpriteGetBBoxTop);
BUILTIN(F_SpriteGetBBoxBottom);
BUILTIN(F_SpriteSetAlphaFromSprite);
BUILTIN(F_SpriteAdd);
BUILTIN(F_SpriteCreateFromScreen);
BUILTIN(F_SpriteCreateFromSurface);
BUILTIN(F_SpriteAddFromScreen);
BUILTIN(F_SpriteAddFromSurface);
BUILTIN(F_SpriteReplace);
BUILTIN(F_ResourceUnsupported);
BUILTIN(F_SpriteSaveStrip);
BUILTIN(F_SpriteDelete);
BUILTIN(F_SpriteDuplicate);
BUILTIN(F_SpriteAssign);
BUILTIN(F_SpriteMerge);
BUILTIN(F_SpriteSave);
BUILTIN(F_SpriteCollisionMask);
BUILTIN(F_SpriteSetOffset);
BUILTIN(F_SpriteSetBBoxMode);
BUILTIN(F_SpriteSetBBox);
BUILTIN(F_SpriteSetPrecise);

// Backgrounds.
BUILTIN(F_BackgroundGetWidth);
BUILTIN(F_BackgroundGetHeight);
BUILTIN(F_BackgroundGetTransparent);
BUILTIN(F_BackgroundGetSmooth);
BUILTIN(F_BackgroundGetPreload);
BUILTIN(F_BackgroundSetAlphaFromBackground);
BUILTIN(F_BackgroundCreateColour);
BUILTIN(F_BackgroundCreateGradient);
BUILTIN(F_BackgroundCreateFromScreen);
BUILTIN(F_BackgroundCreateFromSurface);
BUILTIN(F_BackgroundAdd);
BUILTIN(F_BackgroundReplace);
BUILTIN(F_BackgroundDelete);
BUILTIN(F_BackgroundDuplicate);
BUILTIN(F_BackgroundAssign);
BUILTIN(F_BackgroundSave);

// Sounds.
BUILTIN(F_SoundGetKind);
BUILTIN(F_SoundGetPreload);
BUILTIN(F_SoundDiscard);
BUILTIN(F_SoundRestore);
BUILTIN(F_SoundAdd);
BUILTIN(F_SoundReplace);
BUILTIN(F_SoundDelete);

// Fonts.
BUILTIN(F_FontGetFontName);
BUILTIN(F_FontGetSize);
BUILTIN(F_FontGetBold);
BUILTIN(F_FontGetItalic);
BUILTIN(F_FontGetFirst);
BUILTIN(F_FontGetLast);
BUILTIN(F_FontAdd);
BUILTIN(F_FontAddSprite);
BUILTIN(F_FontAddSpriteExt);
BUILTIN(F_FontReplace);
BUILTIN(F_FontReplaceSprite);
BUILTIN(F_FontReplaceSpriteExt);
BUILTIN(F_FontDelete);

// Scripts.
BUILTIN(F_ScriptGetText);
BUILTIN(F_ScriptExecute);

// Paths.
BUILTIN(F_PathGetLength);
BUILTIN(F_PathGetKind);
BUILTIN(F_PathGetClosed);
BUILTIN(F_PathGetPrecision);
BUILTIN(F_PathGetNumber);
BUILTIN(F_PathGetPointX);
BUILTIN(F_PathGetPointY);
BUILTIN(F_PathGetPointSpeed);
BUILTIN(F_PathGetX);
BUILTIN(F_PathGetY);
BUILTIN(F_PathGetSpeed);
BUILTIN(F_PathSetKind);
BUILTIN(F_PathSetClosed);
BUILTIN(F_PathSetPrecision);
BUILTIN(F_PathAdd);
BUILTIN(F_PathDuplicate);
BUILTIN(F_PathAssign);
BUILTIN(F_PathAppend);
BUILTIN(F_PathDelete);
BUILTIN(F_PathAddPoint);
BUILTIN(F_PathInsertPoint);
BUILTIN(F_PathChangePoint);
BUILTIN(F_PathDeletePoint);
BUILTIN(F_PathClearPoints);
BUILTIN(F_PathReverse);
BUILTIN(F_PathMirror);
BUILTIN(F_PathFlip);
BUILTIN(F_PathRotate);
BUILTIN(F_PathRescale);
BUILTIN(F_PathShift);

// Time lines.
BUILTIN(F_TimelineSize);
BUILTIN(F_TimelineMaxMoment);
BUILTIN(F_TimelineAdd);
BUILTIN(F_TimelineDelete);
BUILTIN(F_TimelineMomentClear);
BUILTIN(F_TimelineClear);
BUILTIN(F_TimelineMomentAdd);
BUILTIN(F_TimelineMomentAddScript);

// Objects.
BUILTIN(F_ObjectGetSprite);
BUILTIN(F_ObjectGetDepth);
BUILTIN(F_ObjectGetMask);
BUILTIN(F_ObjectGetParent);
BUILTIN(F_ObjectGetSolid);
BUILTIN(F_ObjectGetVisible);
BUILTIN(F_ObjectGetPersistent);
BUILTIN(F_ObjectGetPhysics);
BUILTIN(F_ObjectSetSprite);
BUILTIN(F_ObjectSetMask);
BUILTIN(F_ObjectSetDepth);
BUILTIN(F_ObjectSetSolid);
BUILTIN(F_ObjectSetVisible);
BUILTIN(F_ObjectSetPersistent);
BUILTIN(F_ObjectSetParent);
BUILTIN(F_ObjectIsAncestor);
BUILTIN(F_ObjectAdd);
BUILTIN(F_ObjectDelete);
BUILTIN(F_ObjectEventClear);
BUILTIN(F_ObjectEventAdd);

// Rooms.
BUILTIN(F_RoomSetWidth);
BUILTIN(F_RoomSetHeight);
BUILTIN(F_RoomSetCaption);
BUILTIN(F_RoomSetPersistent);
BUILTIN(F_RoomSetCode);
BUILTIN(F_RoomSetBackgroundColour);
BUILTIN(F_RoomSetBackground);
BUILTIN(F_RoomSetView);
BUILTIN(F_RoomSetViewEnabled);
BUILTIN(F_RoomAdd);
BUILTIN(F_RoomDuplicate);
BUILTIN(F_RoomAssign);
BUILTIN(F_RoomInstanceAdd);
BUILTIN(F_RoomInstanceClear);
BUILTIN(F_RoomTileAdd);
BUILTIN(F_RoomTileAddExt);
BUILTIN(F_RoomTileClear);
