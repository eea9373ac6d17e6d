// Vector blobs on arbitrary bytes: parsed into a sprite (bitmap items decoded), then every frame drawn
// into the draw sink, so that any index the parser let through is used.
#include <cstddef>
#include <cstdint>

#include "engine/core/Base/Console.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/assets/Sprite/Sprite_Class.h"

namespace {
class SilentConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char*, ...) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentConsole silent;
  DebugConsole = &silent;
  {
    CSprite sprite;
    if (sprite.LoadVector(data, size, 1, 1)) {
      for (int32_t f = 0; f < sprite.frameCount && f < 8; ++f)
        sprite.DrawVector(f, 1, 1, 10, 10, 2, -1, 30, 0xFFFFFF, 1);
      GR_DrawSink_Flush();
    }
  }
  GR_Texture_FreeAll();
  return 0;
}
