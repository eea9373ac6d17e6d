// Image decoders on arbitrary bytes: the first byte picks PNG, JPEG, GIF, BMP or a texture made from the
// data (a "RAW " block when it starts so), the rest is the data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Files/Stream.h"
#include "engine/core/Platform/MemoryManager.h"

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
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  size_t length = size - 1;
  int32_t w = 0, h = 0;
  switch (data[0] % 5) {
    case 0:
      PNG_Load(body, length, &w, &h);
      PNG_Free();
      break;
    case 1: MEM_FREE(JPEG_Decode(body, length, &w, &h)); break;
    case 2: MEM_FREE(GIF_Decode(body, length, &w, &h)); break;
    case 4:
      GR_Texture_CreateFromImage(body, length, 0, 0);
      GR_Texture_FreeAll();
      break;
    default: {
      CStream stream(static_cast<int32_t>(length));
      if (length) std::memcpy(stream.GetData(), body, length);
      TBitmap* bitmap = TBitmap_New();
      bitmap->LoadFromStream(&stream);
      TBitmap_Free(bitmap);
      break;
    }
  }
  return 0;
}
