// What the runtime and the world call of the graphic assets at start-up and shut-down.
#pragma once
#include "engine/assets/Background/Background_Table.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Sprite/Sprite_Table.h"

