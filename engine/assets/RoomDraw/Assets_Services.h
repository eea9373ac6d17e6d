// What the runtime and the world call of the graphic assets at start-up and shut-down.
#pragma once

void Sprite_Shutdown();
void Background_Shutdown();
void Font_Shutdown();
void GR_Text_FreeDefaultFont();
void Particle_ClearAll();
void Particle_CreateShapeTextures();
void Particle_Shutdown();
