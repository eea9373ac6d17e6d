// The assets library's part of the hooks: sprites, backgrounds and fonts by name, a background's size and
// the sprites' part in instances.
#include "engine/assets/Background/Background_Access.h"
#include "engine/assets/Background/Background_Room.h"
#include "engine/assets/Font/Font_Access.h"
#include "engine/assets/Sprite/Sprite_Access.h"
#include "engine/assets/Sprite/Sprite_Collision.h"
#include "support/TestHooks.h"

void TestHooks_assets(STestHooks* h) {
  TestHooks_render(h);
  h->finders[kFindSprite] = Sprite_Find;
  h->finders[kFindBackground] = Background_Find;
  h->finders[kFindFont] = Font_Find;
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
