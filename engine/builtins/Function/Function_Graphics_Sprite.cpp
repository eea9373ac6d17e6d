// The sprite and background drawing built-ins of the graphics family.
#include <cmath>

#include "engine/assets/Background/Background_Table.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/Sprite/Assets_DrawState.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

using namespace gfxargs;

namespace {

// Stands in for the colour argument in the built-ins that have none. Those calls pair it with the
// current draw alpha.
constexpr uint32_t kWhite = 0xFFFFFF;

// Gives 0 when there is no current room, so the tiled built-ins can pass the result on without a
// test.
float roomWidth() {
  const CRoom* room = Room_GetCurrent();
  return room ? static_cast<float>(room->room_width) : 0.0f;
}
float roomHeight() {
  const CRoom* room = Room_GetCurrent();
  return room ? static_cast<float>(room->room_height) : 0.0f;
}

// The sprite (first argument truncated) and sub-image (second argument floored; negative takes the
// calling instance's image_index floored); null after the error when it names no sprite.
const CSprite* spriteArgs(const SValue* args, CInstance* self, int32_t* frame) {
  const CSprite* s = Sprite_Get(Convert_RealToInt32(Real(args, 0)));
  if (!s) {
    // On this path frame is not written. Callers declare it uninitialised, so they may use it only
    // after a non-null return.
    Error_ShowRuntime("Trying to draw non-existing sprite.", false);
    return nullptr;
  }
  // Floor, not truncation, makes any negative value count as negative: -0.5 becomes -1 and selects
  // the instance's image, where truncation would give 0. A value of 2.7 becomes 2.
  double sub = std::floor(Real(args, 1));
  // Without a calling instance a negative sub-image is passed on unchanged.
  if (sub < 0 && self) sub = std::floor(self->image_index);
  *frame = Convert_RealToInt32(sub);
  return s;
}

// Refuses vector and skeleton sprites with the built-in's messages; true when refused.
bool refuseKind(const CSprite* s, const char* name) {
  // Dereferences s, so callers must have ruled out null first. The name goes in front of the
  // message to tell the script which built-in refused.
  if (s->kind == SPRITE_KIND_VECTOR) {
    Error_ShowRuntime((std::string(name) + ": not supported for vector sprites").c_str(), false);
    return true;
  }
  if (s->kind == SPRITE_KIND_SKELETON) {
    Error_ShowRuntime((std::string(name) + ": not supported for skeleton based sprites").c_str(), false);
    return true;
  }
  return false;
}

const CBackground* backgroundArg(const SValue* args) {
  // Backgrounds are looked up by the rounded number, sprites by the truncated one: 3.7 names
  // background 4 but sprite 3.
  const CBackground* b = Background_Get(Int(args, 0));
  if (!b) Error_ShowRuntime("Trying to draw non-existing background.", false);
  return b;
}

}  // namespace

BUILTIN(F_DrawSelf) {
  // A call without an instance ends in the same error as an instance whose sprite_index names no
  // sprite.
  const CSprite* s = self ? Sprite_Get(self->sprite_index) : nullptr;
  if (!s) {
    Error_ShowRuntime("Trying to draw non-existing sprite.", false);
    return;
  }
  // The old value is kept so it can be put back after the draw. This lets a draw that happens
  // inside another instance's drawing leave the outer one in place.
  CInstance* previous = Room_GetDrawingInstance();
  Room_SetDrawingInstance(self);
  // The sub-image is floored as in spriteArgs, so an image_index of 1.9 draws frame 1. Position,
  // scale, angle, blend and alpha all come from the instance.
  s->Draw(Convert_RealToInt32(std::floor(self->image_index)), self->x, self->y, self->image_xscale,
          self->image_yscale, self->image_angle, self->image_blend, self->image_alpha);
  Room_SetDrawingInstance(previous);
}

BUILTIN(F_DrawSprite) {
  int32_t frame;
  // The sprite and sub-image take indices 0 and 1, so in the built-ins that use spriteArgs the
  // remaining arguments start at 2.
  if (const CSprite* s = spriteArgs(args, self, &frame)) s->DrawSimple(frame, Single(args, 2), Single(args, 3));
}

BUILTIN(F_DrawSpriteExt) {
  int32_t frame;
  if (const CSprite* s = spriteArgs(args, self, &frame))
    s->Draw(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
            Colour(args, 7), Single(args, 8));
}

BUILTIN(F_DrawSpritePos) {
  // Does its own lookup instead of using spriteArgs, so the sub-image below is truncated, not
  // floored, and a negative one does not fall back to the instance's image_index.
  const CSprite* s = Sprite_Get(Convert_RealToInt32(Real(args, 0)));
  if (!s) {
    Error_ShowRuntime("Trying to draw non-existing sprite.", false);
    return;
  }
  // The refusal comes before the corner arguments are read, so a sprite of the wrong kind costs
  // nothing more than the message.
  if (refuseKind(s, "draw_sprite_pos")) return;
  float corners[8];
  // Fills the array from arguments 2 to 9 in script order, which leaves index 10 for the alpha.
  for (int32_t i = 0; i < 8; ++i) corners[i] = Single(args, 2 + i);
  s->DrawPos(Convert_RealToInt32(Real(args, 1)), corners, 0xFFFFFFFF, Single(args, 10));
}

BUILTIN(F_DrawSpriteStretched) {
  int32_t frame;
  // The plain form takes its alpha from the current draw state, so draw_set_alpha affects it. The
  // _ext form below uses the alpha argument instead.
  if (const CSprite* s = spriteArgs(args, self, &frame))
    s->DrawStretched(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), kWhite,
                     GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteStretchedExt) {
  int32_t frame;
  if (const CSprite* s = spriteArgs(args, self, &frame))
    s->DrawStretched(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Colour(args, 6),
                     Single(args, 7));
}

BUILTIN(F_DrawSpritePart) {
  int32_t frame;
  const CSprite* s = spriteArgs(args, self, &frame);
  // The null test must come first, since refuseKind reads the sprite's kind. Each refusal has
  // already been reported when the draw is skipped. The scale is fixed at 1 in both directions.
  if (s && !refuseKind(s, "draw_sprite_part"))
    s->DrawPart(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
                Single(args, 7), 1, 1, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpritePartExt) {
  int32_t frame;
  const CSprite* s = spriteArgs(args, self, &frame);
  // Scales at 8 and 9 replace the fixed 1, 1 of the plain form, followed by the colour and alpha.
  if (s && !refuseKind(s, "draw_sprite_part_ext"))
    s->DrawPart(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
                Single(args, 7), Single(args, 8), Single(args, 9), Colour(args, 10), Single(args, 11));
}

BUILTIN(F_DrawSpriteGeneral) {
  int32_t frame;
  const CSprite* s = spriteArgs(args, self, &frame);
  // Reads up to index 15: four separate colours at 11 to 14, then the alpha. They are passed to
  // the sprite one by one, whereas the background version collects them in an array.
  if (s && !refuseKind(s, "draw_sprite_general"))
    s->DrawGeneral(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
                   Single(args, 7), Single(args, 8), Single(args, 9), Single(args, 10), Colour(args, 11),
                   Colour(args, 12), Colour(args, 13), Colour(args, 14), Single(args, 15));
}

BUILTIN(F_DrawSpriteTiled) {
  int32_t frame;
  // The room's size is read at the time of the call and passed after the 0, 0 origin. Without a
  // room the extent is 0 by 0.
  if (const CSprite* s = spriteArgs(args, self, &frame))
    s->DrawTiled(frame, Single(args, 2), Single(args, 3), 1, 1, true, true, 0, 0, roomWidth(), roomHeight(), kWhite,
                 GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSpriteTiledExt) {
  int32_t frame;
  // Scale, colour and alpha come from the script here, while the extent is still that of the
  // current room.
  if (const CSprite* s = spriteArgs(args, self, &frame))
    s->DrawTiled(frame, Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), true, true, 0, 0,
                 roomWidth(), roomHeight(), Colour(args, 6), Single(args, 7));
}

BUILTIN(F_DrawBackground) {
  // With no sub-image argument, the position is at indices 1 and 2. The missing-background error
  // has already been shown by backgroundArg when this is skipped.
  if (const CBackground* b = backgroundArg(args)) b->DrawSimple(Single(args, 1), Single(args, 2));
}

BUILTIN(F_DrawBackgroundExt) {
  if (const CBackground* b = backgroundArg(args))
    b->Draw(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Colour(args, 6),
            Single(args, 7));
}

BUILTIN(F_DrawBackgroundStretched) {
  // White and the current draw alpha fill the places of the colour and alpha that the _ext form
  // reads from 5 and 6.
  if (const CBackground* b = backgroundArg(args))
    b->DrawStretched(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawBackgroundStretchedExt) {
  if (const CBackground* b = backgroundArg(args))
    b->DrawStretched(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Colour(args, 5),
                     Single(args, 6));
}

BUILTIN(F_DrawBackgroundPart) {
  // There is no check of the kind here as there is for sprites; a background that exists is drawn.
  // The scale is fixed at 1.
  if (const CBackground* b = backgroundArg(args))
    b->DrawPart(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
                1, 1, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawBackgroundPartExt) {
  if (const CBackground* b = backgroundArg(args))
    b->DrawPart(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
                Single(args, 7), Single(args, 8), Colour(args, 9), Single(args, 10));
}

BUILTIN(F_DrawBackgroundGeneral) {
  if (const CBackground* b = backgroundArg(args)) {
    // DrawGeneral takes the four colours as one array, in the order the script gave them at 10 to
    // 13. The array is local, so it lasts just for this call.
    const uint32_t colours[4] = {Colour(args, 10), Colour(args, 11), Colour(args, 12), Colour(args, 13)};
    b->DrawGeneral(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5),
                   Single(args, 6), Single(args, 7), Single(args, 8), Single(args, 9), colours, Single(args, 14));
  }
}

BUILTIN(F_DrawBackgroundTiled) {
  // Same room-sized extent as the tiled sprite, at scale 1 with white and the current draw alpha.
  if (const CBackground* b = backgroundArg(args))
    b->DrawTiled(Single(args, 1), Single(args, 2), 1, 1, true, true, 0, 0, roomWidth(), roomHeight(), kWhite,
                 GR_Draw_GetAlpha());
}

BUILTIN(F_DrawBackgroundTiledExt) {
  // The script sets the scale at 3 and 4, the colour at 5 and the alpha at 6. The room's size
  // remains the extent.
  if (const CBackground* b = backgroundArg(args))
    b->DrawTiled(Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), true, true, 0, 0, roomWidth(),
                 roomHeight(), Colour(args, 5), Single(args, 6));
}
