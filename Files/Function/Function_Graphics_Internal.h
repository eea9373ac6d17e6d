// What the files of the graphics family share: argument readers by the family's conventions and the
// built-ins of each aspect, registered from the family's one table.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"

// Gives the graphics built-ins one shared call shape, so that code holding a plain function
// pointer can call any of them alike. A built-in gets its arguments as an array of values, turns
// each into a C++ type with a reader such as those in gfxargs, calls the graphics layer, and
// writes its answer, if it has one, into the result reference. The readers take an array and an
// index but no count, so they cannot tell when an index lies past the end; the caller must keep it
// below the number of arguments given. CInstance is only passed by pointer here, so a forward
// declaration is enough.
class CInstance;

namespace gfxargs {
// A real argument as given (0 for anything that is not a number).
double Real(const SValue* args, int32_t i);
// A float holds 24 significant bits, so whole numbers above 16777216 can change on the way:
// 16777217 comes back as 16777216. Colour passes through the same precision, which still keeps a
// 24-bit colour exact, since its largest value is 16777215.
float Single(const SValue* args, int32_t i);
// Rounded to the nearest integer, halves to even.
int32_t Int(const SValue* args, int32_t i);
// A colour: converted to single precision, then rounded.
uint32_t Colour(const SValue* args, int32_t i);
// True when the value, as a float, is at least 0.5.
bool Flag(const SValue* args, int32_t i);
}  // namespace gfxargs

// Followed by a semicolon this declares a built-in, followed by a body it defines one, so the
// declarations below and their definitions take their signature from one place. Bodies use the
// parameter names result, self, other, argc and args directly, so renaming one here breaks them.
// Each parameter is marked maybe_unused because a body often needs only a few: F_TexturePreload
// reads args and nothing else. The math, misc and resource families spell out the same parameter
// list in their own macros, so a change to it has to be made in all four.
#define GRAPHICS_BUILTIN(name)                                                                       \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self,                        \
            [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

// Colour and draw-state built-ins.
GRAPHICS_BUILTIN(F_DrawSetColour);
GRAPHICS_BUILTIN(F_DrawSetAlpha);
GRAPHICS_BUILTIN(F_DrawGetColour);
GRAPHICS_BUILTIN(F_DrawGetAlpha);
GRAPHICS_BUILTIN(F_MakeColourRGB);
GRAPHICS_BUILTIN(F_MakeColourHSV);
GRAPHICS_BUILTIN(F_ColourGetRed);
GRAPHICS_BUILTIN(F_ColourGetGreen);
GRAPHICS_BUILTIN(F_ColourGetBlue);
GRAPHICS_BUILTIN(F_ColourGetHue);
GRAPHICS_BUILTIN(F_ColourGetSaturation);
GRAPHICS_BUILTIN(F_ColourGetValue);
GRAPHICS_BUILTIN(F_MergeColour);
GRAPHICS_BUILTIN(F_DrawGetPixelExt);
GRAPHICS_BUILTIN(F_DrawGetPixel);
GRAPHICS_BUILTIN(F_DrawSetCirclePrecision);
GRAPHICS_BUILTIN(F_ScreenSave);
GRAPHICS_BUILTIN(F_ScreenSavePart);

// 2-D drawing built-ins.
GRAPHICS_BUILTIN(F_DrawClear);
GRAPHICS_BUILTIN(F_DrawClearAlpha);
GRAPHICS_BUILTIN(F_DrawPoint);
GRAPHICS_BUILTIN(F_DrawPointColour);
GRAPHICS_BUILTIN(F_DrawLine);
GRAPHICS_BUILTIN(F_DrawLineColour);
GRAPHICS_BUILTIN(F_DrawLineWidth);
GRAPHICS_BUILTIN(F_DrawLineWidthColour);
GRAPHICS_BUILTIN(F_DrawRectangle);
GRAPHICS_BUILTIN(F_DrawRectangleColour);
GRAPHICS_BUILTIN(F_DrawRoundRect);
GRAPHICS_BUILTIN(F_DrawRoundRectExt);
GRAPHICS_BUILTIN(F_DrawRoundRectColour);
GRAPHICS_BUILTIN(F_DrawRoundRectColourExt);
GRAPHICS_BUILTIN(F_DrawTriangle);
GRAPHICS_BUILTIN(F_DrawTriangleColour);
GRAPHICS_BUILTIN(F_DrawCircle);
GRAPHICS_BUILTIN(F_DrawCircleColour);
GRAPHICS_BUILTIN(F_DrawEllipse);
GRAPHICS_BUILTIN(F_DrawEllipseColour);
GRAPHICS_BUILTIN(F_DrawArrow);
GRAPHICS_BUILTIN(F_DrawButton);
GRAPHICS_BUILTIN(F_DrawHealthbar);
GRAPHICS_BUILTIN(F_DrawPath);
GRAPHICS_BUILTIN(F_DrawPrimitiveBegin);
GRAPHICS_BUILTIN(F_DrawPrimitiveBeginTexture);
GRAPHICS_BUILTIN(F_DrawPrimitiveEnd);
GRAPHICS_BUILTIN(F_DrawVertex);
GRAPHICS_BUILTIN(F_DrawVertexColour);
GRAPHICS_BUILTIN(F_DrawVertexTexture);
GRAPHICS_BUILTIN(F_DrawVertexTextureColour);

// Sprite and background drawing built-ins.
GRAPHICS_BUILTIN(F_DrawSelf);
GRAPHICS_BUILTIN(F_DrawSprite);
GRAPHICS_BUILTIN(F_DrawSpriteExt);
GRAPHICS_BUILTIN(F_DrawSpritePos);
GRAPHICS_BUILTIN(F_DrawSpriteStretched);
GRAPHICS_BUILTIN(F_DrawSpriteStretchedExt);
GRAPHICS_BUILTIN(F_DrawSpritePart);
GRAPHICS_BUILTIN(F_DrawSpritePartExt);
GRAPHICS_BUILTIN(F_DrawSpriteGeneral);
GRAPHICS_BUILTIN(F_DrawSpriteTiled);
GRAPHICS_BUILTIN(F_DrawSpriteTiledExt);
GRAPHICS_BUILTIN(F_DrawBackground);
GRAPHICS_BUILTIN(F_DrawBackgroundExt);
GRAPHICS_BUILTIN(F_DrawBackgroundStretched);
GRAPHICS_BUILTIN(F_DrawBackgroundStretchedExt);
GRAPHICS_BUILTIN(F_DrawBackgroundPart);
GRAPHICS_BUILTIN(F_DrawBackgroundPartExt);
GRAPHICS_BUILTIN(F_DrawBackgroundGeneral);
GRAPHICS_BUILTIN(F_DrawBackgroundTiled);
GRAPHICS_BUILTIN(F_DrawBackgroundTiledExt);

// Texture built-ins.
GRAPHICS_BUILTIN(F_SpriteGetTexture);
GRAPHICS_BUILTIN(F_BackgroundGetTexture);
GRAPHICS_BUILTIN(F_FontGetTexture);
GRAPHICS_BUILTIN(F_SpriteGetUVs);
GRAPHICS_BUILTIN(F_BackgroundGetUVs);
GRAPHICS_BUILTIN(F_FontGetUVs);
GRAPHICS_BUILTIN(F_TextureSetInterpolation);
GRAPHICS_BUILTIN(F_TextureSetInterpolationExt);
GRAPHICS_BUILTIN(F_TextureSetBlending);
GRAPHICS_BUILTIN(F_TextureSetRepeat);
GRAPHICS_BUILTIN(F_TextureSetRepeatExt);
// Gives 1.0 or 0.0, never an error for a page-entry value: textureId turns that into -1, and the
// question is then asked about id -1. A value that is neither a number, a pointer nor a page entry
// goes on to Value_ArgPtrOrInt, which reports the error. The body reads args[0] without looking at
// argc, so the caller must supply that argument.
GRAPHICS_BUILTIN(F_TextureExists);
// Takes its id through textureId as F_TextureExists does, so a page-entry value asks for the width
// of id -1 and not of the page behind it. The width is handed back as a real.
GRAPHICS_BUILTIN(F_TextureGetWidth);
// Follows the same path as F_TextureGetWidth, with the same -1 for a page-entry value, so a change
// to how ids are read in textureId affects both.
GRAPHICS_BUILTIN(F_TextureGetHeight);
// Leaves result untouched, so the script sees whatever the caller put there before the call.
GRAPHICS_BUILTIN(F_TexturePreload);
// Reads two arguments by different rules: the texture through textureId, the priority through Int,
// which rounds halves to even, so 2.5 becomes 2 and 3.5 becomes 4. Like F_TexturePreload it does
// not write result, and it does not check argc, so both arguments must be present.
GRAPHICS_BUILTIN(F_TextureSetPriority);

// Surface built-ins.
GRAPHICS_BUILTIN(F_SurfaceCreate);
GRAPHICS_BUILTIN(F_SurfaceResize);
GRAPHICS_BUILTIN(F_SurfaceFree);
GRAPHICS_BUILTIN(F_SurfaceExists);
GRAPHICS_BUILTIN(F_SurfaceGetWidth);
GRAPHICS_BUILTIN(F_SurfaceGetHeight);
GRAPHICS_BUILTIN(F_SurfaceGetTexture);
GRAPHICS_BUILTIN(F_SurfaceSetTarget);
GRAPHICS_BUILTIN(F_SurfaceSetTargetExt);
GRAPHICS_BUILTIN(F_SurfaceResetTarget);
GRAPHICS_BUILTIN(F_DrawSurface);
GRAPHICS_BUILTIN(F_DrawSurfaceExt);
GRAPHICS_BUILTIN(F_DrawSurfaceStretched);
GRAPHICS_BUILTIN(F_DrawSurfaceStretchedExt);
GRAPHICS_BUILTIN(F_DrawSurfacePart);
GRAPHICS_BUILTIN(F_DrawSurfacePartExt);
GRAPHICS_BUILTIN(F_DrawSurfaceGeneral);
GRAPHICS_BUILTIN(F_DrawSurfaceTiled);
GRAPHICS_BUILTIN(F_DrawSurfaceTiledExt);
GRAPHICS_BUILTIN(F_SurfaceSave);
GRAPHICS_BUILTIN(F_SurfaceSavePart);
GRAPHICS_BUILTIN(F_SurfaceGetPixel);
GRAPHICS_BUILTIN(F_SurfaceGetPixelExt);
GRAPHICS_BUILTIN(F_SurfaceCopy);
GRAPHICS_BUILTIN(F_SurfaceCopyPart);

// Window, display and draw-state built-ins.
GRAPHICS_BUILTIN(F_DisplayGetWidth);
GRAPHICS_BUILTIN(F_DisplayGetHeight);
GRAPHICS_BUILTIN(F_DisplayGetColourDepth);
GRAPHICS_BUILTIN(F_DisplayGetFrequency);
GRAPHICS_BUILTIN(F_DisplayGetOrientation);
GRAPHICS_BUILTIN(F_DisplaySetSize);
GRAPHICS_BUILTIN(F_DisplaySetColourDepth);
GRAPHICS_BUILTIN(F_DisplaySetFrequency);
GRAPHICS_BUILTIN(F_DisplaySetAll);
GRAPHICS_BUILTIN(F_DisplayTestAll);
GRAPHICS_BUILTIN(F_DisplayReset);
GRAPHICS_BUILTIN(F_DisplayMouseGetX);
GRAPHICS_BUILTIN(F_DisplayMouseGetY);
GRAPHICS_BUILTIN(F_DisplayMouseSet);
GRAPHICS_BUILTIN(F_DrawEnableDrawEvent);
GRAPHICS_BUILTIN(F_WindowNothing);
GRAPHICS_BUILTIN(F_WindowOne);
GRAPHICS_BUILTIN(F_WindowZero);
GRAPHICS_BUILTIN(F_WindowSetFullScreen);
GRAPHICS_BUILTIN(F_WindowGetFullScreen);
GRAPHICS_BUILTIN(F_WindowSetCaption);
GRAPHICS_BUILTIN(F_WindowGetCaption);
GRAPHICS_BUILTIN(F_WindowSetCursor);
GRAPHICS_BUILTIN(F_WindowGetCursor);
GRAPHICS_BUILTIN(F_WindowSetColour);
GRAPHICS_BUILTIN(F_WindowGetColour);
GRAPHICS_BUILTIN(F_WindowSetPosition);
GRAPHICS_BUILTIN(F_WindowSetSize);
GRAPHICS_BUILTIN(F_WindowSetRectangle);
GRAPHICS_BUILTIN(F_WindowCenter);
GRAPHICS_BUILTIN(F_WindowGetX);
GRAPHICS_BUILTIN(F_WindowGetY);
GRAPHICS_BUILTIN(F_WindowGetWidth);
GRAPHICS_BUILTIN(F_WindowGetHeight);
GRAPHICS_BUILTIN(F_WindowMouseGetX);
GRAPHICS_BUILTIN(F_WindowMouseGetY);
GRAPHICS_BUILTIN(F_WindowMouseSet);
GRAPHICS_BUILTIN(F_DrawSetBlendMode);
GRAPHICS_BUILTIN(F_DrawSetBlendModeExt);
GRAPHICS_BUILTIN(F_DrawSetColourWriteEnable);
GRAPHICS_BUILTIN(F_DrawSetAlphaTest);
GRAPHICS_BUILTIN(F_DrawGetAlphaTest);
GRAPHICS_BUILTIN(F_DrawSetAlphaTestRef);
GRAPHICS_BUILTIN(F_DrawGetAlphaTestRef);

// Skeleton built-ins.
GRAPHICS_BUILTIN(F_SkeletonAnimationSet);
GRAPHICS_BUILTIN(F_SkeletonAnimationGet);
GRAPHICS_BUILTIN(F_SkeletonAnimationGetExt);
GRAPHICS_BUILTIN(F_SkeletonAnimationSetExt);
GRAPHICS_BUILTIN(F_SkeletonAnimationMix);
GRAPHICS_BUILTIN(F_SkeletonSkinSet);
GRAPHICS_BUILTIN(F_SkeletonSkinGet);
GRAPHICS_BUILTIN(F_SkeletonAttachmentSet);
GRAPHICS_BUILTIN(F_SkeletonAttachmentGet);
GRAPHICS_BUILTIN(F_SkeletonAttachmentCreate);
GRAPHICS_BUILTIN(F_SkeletonCollisionDrawSet);
GRAPHICS_BUILTIN(F_SkeletonBoneDataGet);
GRAPHICS_BUILTIN(F_SkeletonBoneDataSet);
GRAPHICS_BUILTIN(F_SkeletonBoneStateGet);
GRAPHICS_BUILTIN(F_SkeletonBoneStateSet);
GRAPHICS_BUILTIN(F_DrawSkeleton);
GRAPHICS_BUILTIN(F_DrawSkeletonCollision);
