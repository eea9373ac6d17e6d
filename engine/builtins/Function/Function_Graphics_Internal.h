// What the files of the graphics family share: argument readers by the family's conventions and the
// built-ins of each aspect, registered from the family's one table.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

// Gives the graphics handlers one set of argument readers and one list of declarations, so their
// bodies can be spread over several source files while a single table names them all. A handler
// reads its values from args by index through gfxargs and writes an answer, if it has one, to
// result. The readers are not told how many arguments there are, so the index must be known to be
// present before the call. They also differ in how they convert, so swapping one for another
// changes which value a script number selects.
class CInstance;

namespace gfxargs {
// A real argument as given (0 for anything that is not a number).
double Real(const SValue* args, int32_t i);
// Narrowing to float keeps whole numbers exact up to 16777216, which covers every 24-bit colour as
// well as ordinary coordinates.
float Single(const SValue* args, int32_t i);
// Rounded to the nearest integer, halves to even.
int32_t Int(const SValue* args, int32_t i);
// A colour: converted to single precision, then rounded.
uint32_t Colour(const SValue* args, int32_t i);
// True when the value, as a float, is at least 0.5.
bool Flag(const SValue* args, int32_t i);
}  // namespace gfxargs

// Colour and draw-state built-ins.
BUILTIN(F_DrawSetColour);
BUILTIN(F_DrawSetAlpha);
// Answers with the low 24 bits, without a top byte.
BUILTIN(F_DrawGetColour);
BUILTIN(F_DrawGetAlpha);
// The first argument ends up in the lowest byte, the third in bits 16 to 23.
BUILTIN(F_MakeColourRGB);
// Components wrap to eight bits, so 256 counts as 0.
BUILTIN(F_MakeColourHSV);
BUILTIN(F_ColourGetRed);
BUILTIN(F_ColourGetGreen);
BUILTIN(F_ColourGetBlue);
// This and the next two share one conversion and differ in which of its three bytes they return.
BUILTIN(F_ColourGetHue);
BUILTIN(F_ColourGetSaturation);
BUILTIN(F_ColourGetValue);
BUILTIN(F_MergeColour);
// Takes a room position, not a window position, and keeps the alpha in the top byte, so results
// can exceed 0xFFFFFF.
BUILTIN(F_DrawGetPixelExt);
BUILTIN(F_DrawGetPixel);
BUILTIN(F_DrawSetCirclePrecision);
BUILTIN(F_ScreenSave);
// A negative x or y reduces the saved width or height instead of shifting the area.
BUILTIN(F_ScreenSavePart);

// 2-D drawing built-ins.
BUILTIN(F_DrawClear);
// Takes the alpha as a separate argument, where draw_clear is opaque.
BUILTIN(F_DrawClearAlpha);
BUILTIN(F_DrawPoint);
BUILTIN(F_DrawPointColour);
BUILTIN(F_DrawLine);
BUILTIN(F_DrawLineColour);
BUILTIN(F_DrawLineWidth);
BUILTIN(F_DrawLineWidthColour);
BUILTIN(F_DrawRectangle);
BUILTIN(F_DrawRectangleColour);
// Uses a corner size of 10 in both directions; the Ext forms let the script choose.
BUILTIN(F_DrawRoundRect);
BUILTIN(F_DrawRoundRectExt);
BUILTIN(F_DrawRoundRectColour);
BUILTIN(F_DrawRoundRectColourExt);
BUILTIN(F_DrawTriangle);
BUILTIN(F_DrawTriangleColour);
BUILTIN(F_DrawCircle);
BUILTIN(F_DrawCircleColour);
BUILTIN(F_DrawEllipse);
BUILTIN(F_DrawEllipseColour);
BUILTIN(F_DrawArrow);
BUILTIN(F_DrawButton);
// Reads eleven arguments, indices 0 to 10, and makes the bar's middle colour itself.
BUILTIN(F_DrawHealthbar);
BUILTIN(F_DrawPath);
// Opens a primitive that the vertex built-ins add to and F_DrawPrimitiveEnd finishes.
BUILTIN(F_DrawPrimitiveBegin);
BUILTIN(F_DrawPrimitiveBeginTexture);
BUILTIN(F_DrawPrimitiveEnd);
BUILTIN(F_DrawVertex);
BUILTIN(F_DrawVertexColour);
BUILTIN(F_DrawVertexTexture);
BUILTIN(F_DrawVertexTextureColour);

// Sprite and background drawing built-ins.
BUILTIN(F_DrawSelf);
// A negative sub-image stands for the calling instance's own image_index, as it does in the other
// sprite built-ins except F_DrawSpritePos.
BUILTIN(F_DrawSprite);
BUILTIN(F_DrawSpriteExt);
BUILTIN(F_DrawSpritePos);
BUILTIN(F_DrawSpriteStretched);
BUILTIN(F_DrawSpriteStretchedExt);
// This, its Ext form, F_DrawSpriteGeneral and F_DrawSpritePos refuse vector and skeleton sprites
// with an error.
BUILTIN(F_DrawSpritePart);
BUILTIN(F_DrawSpritePartExt);
BUILTIN(F_DrawSpriteGeneral);
// Passes the current room's size as the extent to tile, or 0 by 0 when there is no room.
BUILTIN(F_DrawSpriteTiled);
BUILTIN(F_DrawSpriteTiledExt);
BUILTIN(F_DrawBackground);
// Backgrounds have no sub-image, so their arguments sit one index lower than those of the matching
// sprite built-in.
BUILTIN(F_DrawBackgroundExt);
BUILTIN(F_DrawBackgroundStretched);
BUILTIN(F_DrawBackgroundStretchedExt);
BUILTIN(F_DrawBackgroundPart);
BUILTIN(F_DrawBackgroundPartExt);
BUILTIN(F_DrawBackgroundGeneral);
BUILTIN(F_DrawBackgroundTiled);
BUILTIN(F_DrawBackgroundTiledExt);

// Texture built-ins.
BUILTIN(F_SpriteGetTexture);
BUILTIN(F_BackgroundGetTexture);
BUILTIN(F_FontGetTexture);
BUILTIN(F_SpriteGetUVs);
BUILTIN(F_BackgroundGetUVs);
BUILTIN(F_FontGetUVs);
BUILTIN(F_TextureSetInterpolation);
BUILTIN(F_TextureSetInterpolationExt);
BUILTIN(F_TextureSetBlending);
BUILTIN(F_TextureSetRepeat);
BUILTIN(F_TextureSetRepeatExt);
BUILTIN(F_TextureExists);
BUILTIN(F_TextureGetWidth);
BUILTIN(F_TextureGetHeight);
BUILTIN(F_TexturePreload);
BUILTIN(F_TextureSetPriority);

// Surface built-ins.
BUILTIN(F_SurfaceCreate);
BUILTIN(F_SurfaceResize);
BUILTIN(F_SurfaceFree);
BUILTIN(F_SurfaceExists);
BUILTIN(F_SurfaceGetWidth);
BUILTIN(F_SurfaceGetHeight);
BUILTIN(F_SurfaceGetTexture);
BUILTIN(F_SurfaceSetTarget);
BUILTIN(F_SurfaceSetTargetExt);
BUILTIN(F_SurfaceResetTarget);
BUILTIN(F_DrawSurface);
BUILTIN(F_DrawSurfaceExt);
BUILTIN(F_DrawSurfaceStretched);
BUILTIN(F_DrawSurfaceStretchedExt);
BUILTIN(F_DrawSurfacePart);
BUILTIN(F_DrawSurfacePartExt);
BUILTIN(F_DrawSurfaceGeneral);
BUILTIN(F_DrawSurfaceTiled);
BUILTIN(F_DrawSurfaceTiledExt);
BUILTIN(F_SurfaceSave);
BUILTIN(F_SurfaceSavePart);
BUILTIN(F_SurfaceGetPixel);
BUILTIN(F_SurfaceGetPixelExt);
BUILTIN(F_SurfaceCopy);
BUILTIN(F_SurfaceCopyPart);

// Window, display and draw-state built-ins.
BUILTIN(F_DisplayGetWidth);
BUILTIN(F_DisplayGetHeight);
BUILTIN(F_DisplayGetColourDepth);
BUILTIN(F_DisplayGetFrequency);
BUILTIN(F_DisplayGetOrientation);
BUILTIN(F_DisplaySetSize);
BUILTIN(F_DisplaySetColourDepth);
BUILTIN(F_DisplaySetFrequency);
BUILTIN(F_DisplaySetAll);
BUILTIN(F_DisplayTestAll);
BUILTIN(F_DisplayReset);
BUILTIN(F_DisplayMouseGetX);
BUILTIN(F_DisplayMouseGetY);
BUILTIN(F_DisplayMouseSet);
BUILTIN(F_DrawEnableDrawEvent);
BUILTIN(F_WindowNothing);
BUILTIN(F_WindowOne);
BUILTIN(F_WindowZero);
BUILTIN(F_WindowSetFullScreen);
BUILTIN(F_WindowGetFullScreen);
BUILTIN(F_WindowSetCaption);
BUILTIN(F_WindowGetCaption);
BUILTIN(F_WindowSetCursor);
BUILTIN(F_WindowGetCursor);
BUILTIN(F_WindowSetColour);
BUILTIN(F_WindowGetColour);
BUILTIN(F_WindowSetPosition);
BUILTIN(F_WindowSetSize);
BUILTIN(F_WindowSetRectangle);
BUILTIN(F_WindowCenter);
BUILTIN(F_WindowGetX);
BUILTIN(F_WindowGetY);
BUILTIN(F_WindowGetWidth);
BUILTIN(F_WindowGetHeight);
BUILTIN(F_WindowMouseGetX);
BUILTIN(F_WindowMouseGetY);
BUILTIN(F_WindowMouseSet);
BUILTIN(F_DrawSetBlendMode);
BUILTIN(F_DrawSetBlendModeExt);
BUILTIN(F_DrawSetColourWriteEnable);
BUILTIN(F_DrawSetAlphaTest);
BUILTIN(F_DrawGetAlphaTest);
BUILTIN(F_DrawSetAlphaTestRef);
BUILTIN(F_DrawGetAlphaTestRef);

// Skeleton built-ins.
BUILTIN(F_SkeletonAnimationSet);
// Answers with an empty string when the instance has no skeleton.
BUILTIN(F_SkeletonAnimationGet);
BUILTIN(F_SkeletonAnimationGetExt);
BUILTIN(F_SkeletonAnimationSetExt);
BUILTIN(F_SkeletonAnimationMix);
BUILTIN(F_SkeletonSkinSet);
BUILTIN(F_SkeletonSkinGet);
BUILTIN(F_SkeletonAttachmentSet);
BUILTIN(F_SkeletonAttachmentGet);
BUILTIN(F_SkeletonAttachmentCreate);
// Needs a value above 0.5, while the Flag reader already accepts 0.5 itself.
BUILTIN(F_SkeletonCollisionDrawSet);
BUILTIN(F_SkeletonBoneDataGet);
BUILTIN(F_SkeletonBoneDataSet);
BUILTIN(F_SkeletonBoneStateGet);
BUILTIN(F_SkeletonBoneStateSet);
// Works on a sprite given as an argument, not on the calling instance's skeleton.
BUILTIN(F_DrawSkeleton);
BUILTIN(F_DrawSkeletonCollision);
