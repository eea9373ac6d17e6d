// The assets library's part of the hooks: the sprites, backgrounds and fonts that names find, a background's size and
// the sprites' part in instances.
#include "engine/assets/Background/Background_Room.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/assets/Sprite/Sprite_Collision.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "support/TestHooks.h"

void TestHooks_assets(STestHooks* h) {
  TestHooks_render(h);
  h->kinds[kFindSprite] = {Sprite_Count, [](int32_t i) { return Sprite_Exists(i) ? Sprite_GetName(i) : nullptr; },
                           false};
  h->kinds[kFindBackground] = {
      Background_Count, [](int32_t i) { return Background_Exists(i) ? Background_GetName(i) : nullptr; }, false};
  h->kinds[kFindFont] = {Font_Count, [](int32_t i) { return Font_Exists(i) ? Font_GetName(i) : nullptr; }, false};
  h->world.backgroundSize = [](int32_t index, int32_t* width, int32_t* height) {
    const CBackground* b = Background_Exists(index) ? Background_Get(index) : nullptr;
    if (!b) return false;
    *width = b->GetWidth();
    *height = b->GetHeight();
    return true;
  };
  h->world.sprites = Sprite_InstanceHooks();
  TestHooks_InstallRender(h);
}
