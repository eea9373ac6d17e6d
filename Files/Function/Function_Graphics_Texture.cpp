// Texture built-ins: they take texture ids only; a page-entry value names no id.
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"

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

GRAPHICS_BUILTIN(F_TextureExists) { Value_SetReal(&result, GR_Texture_Exists(textureId(args, 0)) ? 1.0 : 0.0); }
GRAPHICS_BUILTIN(F_TextureGetWidth) { Value_SetReal(&result, GR_Texture_GetWidth(textureId(args, 0))); }
GRAPHICS_BUILTIN(F_TextureGetHeight) { Value_SetReal(&result, GR_Texture_GetHeight(textureId(args, 0))); }
GRAPHICS_BUILTIN(F_TexturePreload) { GR_Texture_Preload(textureId(args, 0)); }
GRAPHICS_BUILTIN(F_TextureSetPriority) { GR_Texture_SetPriority(textureId(args, 0), Int(args, 1)); }
