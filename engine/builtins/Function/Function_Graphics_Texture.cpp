// Texture built-ins: the texture queries take texture ids only (a page-entry value names no id); the
// resources' texture values and coordinates; the texture sampling switches.
#include <cmath>

#include "engine/assets/Background/Background_Room.h"
#include "engine/assets/Background/Background_Class.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/world/Object/Instance.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

using namespace gfxargs;

namespace {

// The texture id of the argument: numbers and pointer payloads convert as the runtime's "number or
// pointer" reader does; a page-entry value gives -1; another kind reports the reader's error.
int32_t textureId(const SValue* args, int32_t i) {
  STextureRef ref = GR_TextureValue_Resolve(&args[i]);
  switch (ref.kind) {
    case ETextureRef::Id: return ref.id;
    case ETextureRef::Bad:
      if (Value_Kind(&args[i]) != KIND_PTR) return Value_ArgPtrOrInt(args, i);
      return -1;
    default: return -1;
  }
}

}  // namespace

BUILTIN(F_TextureExists) { Value_SetReal(&result, GR_Texture_Exists(textureId(args, 0)) ? 1.0 : 0.0); }
BUILTIN(F_TextureGetWidth) { Value_SetReal(&result, GR_Texture_GetWidth(textureId(args, 0))); }
BUILTIN(F_TextureGetHeight) { Value_SetReal(&result, GR_Texture_GetHeight(textureId(args, 0))); }
BUILTIN(F_TexturePreload) { GR_Texture_Preload(textureId(args, 0)); }
BUILTIN(F_TextureSetPriority) { GR_Texture_SetPriority(textureId(args, 0), Int(args, 1)); }

// The texture values and texture coordinates of sprites, backgrounds and fonts.
namespace {

// A page entry the table hands out stands for itself; otherwise the resource's texture id.
void setTextureValue(SValue& result, const TPageEntry* entry, int32_t id) {
  if (entry && GR_TPage_Handle(entry)) {
    GR_TextureValue_SetEntry(&result, entry);
  } else {
    GR_TextureValue_SetId(&result, id);
  }
}

// The sprite of the first argument and the frame of the second (rounded; negative: the calling
// instance's image_index floored); null after the error when it names no sprite.
const CSprite* spriteFrame(const SValue* args, CInstance* self, int32_t* frame) {
  const CSprite* s = Sprite_Get(Int(args, 0));
  if (!s) {
    Error_ShowRuntime("Trying to get texture from non-existing sprite.", false);
    return nullptr;
  }
  int32_t f = Int(args, 1);
  if (f < 0 && self) f = Convert_RealToInt32(std::floor(self->image_index));
  *frame = f;
  return s;
}

const CBackground* backgroundOf(const SValue* args) {
  const CBackground* b = Background_Get(Int(args, 0));
  if (!b) Error_ShowRuntime("Trying to get texture from non-existing background.", false);
  return b;
}

const CFontKS* fontOf(const SValue* args) {
  const CFontKS* f = Font_Get(Int(args, 0));
  if (!f) Error_ShowRuntime("trying to get texture from non-existing font", false);
  return f;
}

void setUVs(SValue& result, const SValue& texture) {
  double uvs[4];
  GR_TextureValue_UVs(&texture, uvs);
  Value_SetRealArray(&result, 4, uvs);
}

}  // namespace

BUILTIN(F_SpriteGetTexture) {
  int32_t frame = 0;
  const CSprite* s = spriteFrame(args, self, &frame);
  if (!s) return;
  if (s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_SKELETON) {
    Error_ShowRuntime(s->kind == SPRITE_KIND_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                                    : "sprite_get_texture: not supported for skeleton based sprites",
                      false);
    GR_TextureValue_SetId(&result, -1);
    return;
  }
  setTextureValue(result, s->GetFrameEntry(frame), s->GetFrameTextureId(frame));
}

BUILTIN(F_BackgroundGetTexture) {
  if (const CBackground* b = backgroundOf(args)) setTextureValue(result, b->entry, b->texture);
}

BUILTIN(F_FontGetTexture) {
  if (const CFontKS* f = fontOf(args)) setTextureValue(result, f->GetPageEntry(), f->GetTexture());
}

BUILTIN(F_SpriteGetUVs) {
  int32_t frame = 0;
  const CSprite* s = spriteFrame(args, self, &frame);
  if (!s) return;
  if (s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_SKELETON) {
    Error_ShowRuntime("sprite_get_uvs: not supported for vector sprites", false);
    return;
  }
  SValue texture{};
  setTextureValue(texture, s->GetFrameEntry(frame), s->GetFrameTextureId(frame));
  setUVs(result, texture);
}

BUILTIN(F_BackgroundGetUVs) {
  const CBackground* b = backgroundOf(args);
  if (!b) return;
  SValue texture{};
  setTextureValue(texture, b->entry, b->texture);
  setUVs(result, texture);
}

BUILTIN(F_FontGetUVs) {
  const CFontKS* f = fontOf(args);
  if (!f) return;
  SValue texture{};
  setTextureValue(texture, f->GetPageEntry(), f->GetTexture());
  setUVs(result, texture);
}

BUILTIN(F_TextureSetInterpolation) { GR_Texture_SetInterpolation(Flag(args, 0)); }
BUILTIN(F_TextureSetInterpolationExt) { GR_Texture_SetInterpolationExt(Int(args, 0), Flag(args, 1)); }
BUILTIN(F_TextureSetBlending) { GR_Texture_SetBlending(Flag(args, 0)); }
BUILTIN(F_TextureSetRepeat) { GR_Texture_SetRepeat(Flag(args, 0)); }
BUILTIN(F_TextureSetRepeatExt) { GR_Texture_SetRepeatExt(Int(args, 0), Flag(args, 1)); }
